/*
 * Keeps chat background pictures as JPEG files, with path giving write and remove the same file
 * name for the same chat.
 */
#include "context/chat_backgrounds.h"

#include "utils/file_name_sanitizer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSaveFile>

namespace vx::chat_backgrounds {

QString path(const QString &directory, const std::optional<QString> &chatId)
{
    const QString name = chatId ? QStringLiteral("chatBackground_") + sanitizeFileName(*chatId)
                                : QStringLiteral("chatBackground");
    return QDir(directory).filePath(name + QStringLiteral(".jpg"));
}

bool write(const QString &directory, const std::optional<QString> &chatId, const QByteArray &bytes)
{
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return false;
    // QSaveFile collects the data in a temporary file and replaces the old picture only in commit,
    // so a failed open or encoding returns with that picture untouched.
    QSaveFile file(path(directory, chatId));
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "JPG", 90))
        return false;
    return file.commit();
}

bool remove(const QString &directory, const std::optional<QString> &chatId)
{
    const QString file = path(directory, chatId);
    return !QFile::exists(file) || QFile::remove(file);
}

} // namespace vx::chat_backgrounds
