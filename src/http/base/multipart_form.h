#pragma once

#include "http/base/one_shot_body.h"
#include "utils/exception.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace vx {

VX_DECLARE_EXCEPTION(UploadFileException, Exception)

// A file part of an upload: the name sent as its file name, and the file on disk.
struct UploadFile
{
    QString name;
    QString path;
};

// The bytes of an upload's in-memory files, written to a directory of their own under
// <cache>/"httptmp" so that uploads running at the same time never share a file. The
// directory goes when this does, whatever the upload's outcome.
class UploadTempFiles
{
public:
    // Throws UploadFileException when a file cannot be written.
    UploadTempFiles(const QString &cacheDirectory,
                    const QList<QPair<QString, QByteArray>> &binaryFiles);
    ~UploadTempFiles();
    UploadTempFiles(const UploadTempFiles &) = delete;
    UploadTempFiles &operator=(const UploadTempFiles &) = delete;

    // One per entry, in order, named after its entry.
    const QList<UploadFile> &files() const { return _files; }
    const QString &directory() const { return _directory; }

private:
    QString _directory;
    QList<UploadFile> _files;
};

// A multipart/form-data body: one part per field, then one per file under `groupKey`
// ("application/octet-stream"), each file opened now from disk and read as the body is sent.
// Throws UploadFileException when a file cannot be opened.
HttpBody buildMultipart(const QList<QPair<QString, QString>> &fields,
                        const QList<UploadFile> &files, const QString &groupKey);

// The Content-Disposition value of a form part. Quotes and line breaks in the names are
// percent-encoded so that a name cannot end its header or add one.
QByteArray formDataDisposition(const QString &name, const QString *fileName = nullptr);

} // namespace vx
