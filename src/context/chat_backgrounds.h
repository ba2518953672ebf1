#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vx::chat_backgrounds {

// The background picture of every chat ("chatBackground.jpg") or of one chat
// ("chatBackground_<chat id>.jpg", the id made a safe file name) in `directory`, the database
// directory.
QString path(const QString &directory, const std::optional<QString> &chatId = std::nullopt);

// Replaces the picture with the image `bytes` hold, written as JPEG; false when they are no
// image or the file cannot be written (the old picture then stays).
bool write(const QString &directory, const std::optional<QString> &chatId, const QByteArray &bytes);
// Deletes the picture; true when none is left.
bool remove(const QString &directory, const std::optional<QString> &chatId);

} // namespace vx::chat_backgrounds
