/*
 * Derives bytes, thumbnail path and id from a picked file's path and name. The first two are kept
 * in mutable optionals, so a later change of file or name leaves them as they were.
 */
#include "model/dto/file_data.h"

#include "model/path_extension.h"

#include <QFile>
#include <QFileInfo>

namespace vx {

const QByteArray &FileData::data() const
{
    if (!_data) {
        QFile source(file);
        if (!source.open(QIODevice::ReadOnly)) {
            throw FileReadException(
                QStringLiteral("cannot read %1: %2").arg(file, source.errorString()));
        }
        _data = source.readAll();
    }
    return *_data;
}

const QString &FileData::thumbnail() const
{
    if (!_thumbnail) {
        const QString extension
            = mediaType == MediaType::VIDEO ? QStringLiteral(".jpg") : pathExtension(name);
        // Image file /a/x1.png with name cat.jpeg gives /a/thumb/x1.jpeg.
        _thumbnail
            = QFileInfo(file).path() + QStringLiteral("/thumb/") + pathBaseName(file) + extension;
    }
    return *_thumbnail;
}

QString FileData::id() const
{
    return pathBaseName(file);
}

} // namespace vx
