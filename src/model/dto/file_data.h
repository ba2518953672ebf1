#pragma once

#include "model/wire_enums.h"
#include "utils/exception.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vx {

VX_DECLARE_EXCEPTION(FileReadException, Exception)

// A local file the user picked for sending.
class FileData
{
public:
    FileData(QString name, QString file, MediaType mediaType)
        : name(std::move(name))
        , file(std::move(file))
        , mediaType(mediaType)
    {
    }

    // The file's bytes, read on first use and kept (later changes to the file are not seen).
    // Throws FileReadException when the file cannot be read; a later call tries again.
    const QByteArray &data() const;
    // "thumb/<base name><ext>" beside the file, where <ext> is ".jpg" for a video and the
    // extension of `name` otherwise. Worked out once; the file need not exist.
    const QString &thumbnail() const;
    // The file's last path segment without its extension.
    QString id() const;

    // The name as shown and sent.
    QString name;
    // Path of the file on disk.
    QString file;
    MediaType mediaType;

private:
    mutable std::optional<QByteArray> _data;
    mutable std::optional<QString> _thumbnail;
};

} // namespace vx
