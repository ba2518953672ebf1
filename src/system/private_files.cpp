#include "system/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vx {

bool makePrivatePath(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !makePrivatePath(parent))
        return false;
    // Another writer may have made it meanwhile.
    return QDir().mkdir(clean, kPrivateFolderMode) || QFileInfo(clean).isDir();
}

QString writePrivateFile(const QString &path, const QByteArray &bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!makePrivatePath(folder))
        return QStringLiteral("Cannot create the folder ") + folder;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Before a byte is written, so that the file is never readable by others.
    if (!file.setPermissions(kPrivateFileMode))
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}

} // namespace vx
