/*
 * Gives tests a context holder with directories of their own and small encoded images, so that
 * they can write real files and then compare what is left on disk.
 */
#pragma once

#include "app_context/app_context_holder.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>

namespace vx::test {

// A context holder whose directories lie in a temporary folder: root/data and root/data/cache.
struct ContextDirs
{
    // Declared before the context, so the folder is removed only after the context is gone.
    QTemporaryDir root;
    AppContextHolder context { Version(QStringLiteral("1.0.0")), QStringLiteral("1"),
                               QStringLiteral("vantrelux"), QStringLiteral("device") };

    ContextDirs()
    {
        const QString data = root.filePath(QStringLiteral("data"));
        const QString cache = data + QStringLiteral("/cache");
        // Creates the data and cache folders on the way, but not the downloads folder.
        QDir().mkpath(cache + QStringLiteral("/images/avatars"));
        context.setSystemPaths({ .downloadsPath = root.filePath(QStringLiteral("downloads")),
                                 .databasePath = data,
                                 .cachePath = cache,
                                 .avatarsPath = cache + QStringLiteral("/images/avatars") });
    }

    QString cache() const { return context.systemPaths().cachePath; }

    // Every file under the root, relative to it.
    QStringList files() const
    {
        QStringList found;
        // Hidden files are included so that a leftover temporary file does not go unnoticed.
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(QDir(root.path()).relativeFilePath(it.next()));
        // QDirIterator promises no order, so the list is sorted to be comparable.
        found.sort();
        return found;
    }
};

// Encodes a plain one-coloured image in memory; `format` is a name known to QImage, such as "PNG".
inline QByteArray imageBytes(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace vx::test
