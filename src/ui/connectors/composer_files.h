#pragma once

#include "model/dto/file_data.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

namespace vx {

// One file offered to the composer: picked, dropped or pasted.
struct FileInfo
{
    QString path;
    // As shown to the user.
    QString name;
    qint64 size = 0;

    bool operator==(const FileInfo &other) const = default;
};

// The platform's file chooser for any kind of file, which the program binds.
class FileChooser
{
public:
    virtual ~FileChooser() = default;
    // The files the user chose, in the chooser's order; empty when cancelled.
    virtual QCoro::Task<QStringList> chooseFiles() = 0;
};

// The local files of the paths (name: the last path segment, size read from the file).
QList<FileInfo> fileInfosOf(const QStringList &paths);

// What a paste attaches: the clipboard's file list when its first entry is an existing file;
// without a file list, its image, written as JPEG to "images/<version-1 UUID>.jpg" under
// `cacheDir`; none when the paste is text (no files, no image, or a list whose first entry is no
// file). Throws FileSystemException when the image cannot be written.
std::optional<QList<FileInfo>> filesOfPaste(const QMimeData &data, const QString &cacheDir);

// How an offered file is attached.
enum class AttachKind {
    // Sent as it is.
    File,
    // Copied into the cache as a video.
    Video,
    // Prepared as a picture (at most 1920 on its longer side).
    Image,
    // A picture that cannot be shown: sent as a plain file, with a notice.
    UnsupportedImage,
};
AttachKind attachKindOf(const FileInfo &file);

// Where a picture of MIME type `mimeType` is prepared: "images/<version-1 UUID><ext>" under the
// cache, the extension that of the type when it is a kept one (.jpg otherwise).
QString imageTargetPath(const QString &cacheDir, const QString &mimeType);

// The picture shrunk so that its longer side is at most 1920 (an animated one, or one within
// the limit, copied unchanged) to `target`, with its thumbnail. Throws on failure.
QCoro::Task<FileData> prepareImage(QString source, QString target);
// The video copied to "video/<version-1 UUID><its extension>" under the cache. Throws on failure.
QCoro::Task<FileData> prepareVideo(QString source, QString cacheDir);

} // namespace vx
