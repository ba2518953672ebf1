/*
 * Keeps the avatar history as plain files, where the name alone decides what belongs to it and how
 * old it is, so no index has to be kept in step.
 */
#include "actions/account/own_avatar_files.h"

#include "system/private_files.h"
#include "utils/clock.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace vx::own_avatar_files {

QStringList all(const QString &folder)
{
    QStringList paths;
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
        { QStringLiteral("avatar*") }, QDir::Files | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo &entry : entries)
        paths.append(entry.filePath());
    return paths;
}

QStringList normalize(const QString &folder)
{
    QStringList paths = all(folder);
    // String order equals age because the millisecond stamps have the same length:
    // avatar1700000000000.jpg comes before avatar1690000000000.jpg. Of four files, takeLast()
    // removes the one with the lowest stamp.
    std::sort(paths.begin(), paths.end(), std::greater<>());
    while (paths.size() > 3)
        QFile::remove(paths.takeLast());
    return paths;
}

QString newFileName(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("avatar%1.jpg").arg(Clock::instance().nowMs()));
}

void removeEqual(const QString &folder, const QByteArray &bytes)
{
    for (const QString &path : all(folder)) {
        QFile file(path);
        // The size is compared first, so only files of equal length are opened and read.
        if (file.size() == bytes.size() && file.open(QIODevice::ReadOnly)
            && file.readAll() == bytes) {
            file.close();
            file.remove();
        }
    }
}

bool write(const QString &path, const QByteArray &bytes)
{
    return writePrivateFile(path, bytes).isEmpty();
}

} // namespace vx::own_avatar_files
