/*
 * Builds multipart upload bodies whose file contents are streamed from disk. Files that exist only
 * in memory are first written out by UploadTempFiles, and its files() can then be handed to
 * buildMultipart. That function opens every path at once but leaves the reading to the body, so
 * the UploadTempFiles object has to be alive at least until buildMultipart has returned.
 */
#include "http/base/multipart_form.h"

#include "system/private_files.h"
#include "utils/file_name_sanitizer.h"
#include "utils/uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace vx {

namespace {

// As browsers do: only what could end the quoted text or the header is encoded.
QByteArray quotedName(const QString &name)
{
    // The name a"b comes out as "a%22b", with the outer quotes added last so that they are not
    // encoded themselves.
    QByteArray bytes = name.toUtf8();
    bytes.replace('"', "%22");
    bytes.replace('\r', "%0D");
    bytes.replace('\n', "%0A");
    return '"' + bytes + '"';
}

} // namespace

QByteArray formDataDisposition(const QString &name, const QString *fileName)
{
    QByteArray value = "form-data; name=" + quotedName(name);
    // A null pointer leaves filename out, as for a plain field; a pointer to an empty name still
    // writes an empty filename.
    if (fileName)
        value += "; filename=" + quotedName(*fileName);
    return value;
}

UploadTempFiles::UploadTempFiles(const QString &cacheDirectory,
                                 const QList<QPair<QString, QByteArray>> &binaryFiles)
{
    // _directory stays empty here, which tells the destructor that there is nothing to remove.
    if (binaryFiles.isEmpty())
        return;
    _directory = cacheDirectory + QStringLiteral("/httptmp/") + uuidV1();
    // Copies of the user's pictures: the owner's alone, as every cached file.
    if (!makePrivatePath(_directory))
        throw UploadFileException(QStringLiteral("Cannot create ") + _directory);
    for (const auto &[name, bytes] : binaryFiles) {
        // If three names all sanitise to a, the files become a, a-1 and a-2.
        QString fileName = sanitizeFileName(name);
        // Two names may sanitise alike.
        for (int n = 1; QFileInfo::exists(_directory + QLatin1Char('/') + fileName); ++n)
            fileName = sanitizeFileName(name) + QLatin1Char('-') + QString::number(n);
        const QString path = _directory + QLatin1Char('/') + fileName;
        QFile file(path);
        // NewOnly refuses a file that already exists. The flush brings a late write error, such as
        // a full disk, out here, where it can still be reported.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFileMode)
            || file.write(bytes) != bytes.size() || !file.flush()) {
            // close() resets the error, so its text is taken first. The destructor does not run
            // for a constructor that throws, so the directory has to be removed here.
            const QString error = file.errorString();
            file.close();
            QDir(_directory).removeRecursively();
            throw UploadFileException(QStringLiteral("Cannot write ") + path + QStringLiteral(": ")
                                      + error);
        }
        // The entry keeps the name as given, for the server; only the path uses the sanitised one.
        _files.append(UploadFile { name, path });
    }
}

UploadTempFiles::~UploadTempFiles()
{
    if (!_directory.isEmpty())
        QDir(_directory).removeRecursively();
}

HttpBody buildMultipart(const QList<QPair<QString, QString>> &fields,
                        const QList<UploadFile> &files, const QString &groupKey)
{
    const QByteArray boundary = "vx-" + uuidV1().remove(QLatin1Char('-')).toLatin1();
    auto body = std::make_unique<OneShotBody>();
    for (const auto &[name, value] : fields) {
        body->appendBytes("--" + boundary + "\r\nContent-Disposition: " + formDataDisposition(name)
                          + "\r\n\r\n" + value.toUtf8() + "\r\n");
    }
    for (const UploadFile &file : files) {
        auto device = std::make_unique<QFile>(file.path);
        if (!device->open(QIODevice::ReadOnly)) {
            throw UploadFileException(QStringLiteral("Cannot read ") + file.path
                                      + QStringLiteral(": ") + device->errorString());
        }
        body->appendBytes("--" + boundary
                          + "\r\nContent-Disposition: " + formDataDisposition(groupKey, &file.name)
                          + "\r\nContent-Type: application/octet-stream\r\n\r\n");
        body->appendFile(std::move(device));
        // This line break belongs to the delimiter that follows, not to the file's content.
        body->appendBytes("\r\n");
    }
    body->appendBytes("--" + boundary + "--\r\n");
    // The header must name the same boundary as the body, so both are returned together.
    return HttpBody { std::move(body), "multipart/form-data; boundary=" + boundary };
}

} // namespace vx
