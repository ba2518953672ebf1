/*
 * Splits the last path segment at its last dot, so archive.tar.gz gives archive.tar and .gz.
 */
#include "model/path_extension.h"

namespace vx {

namespace {

QStringView lastSegment(QStringView path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

QString pathExtension(QStringView path)
{
    const QStringView segment = lastSegment(path);
    const qsizetype dot = segment.lastIndexOf(u'.');
    // Covers both no dot (-1) and a leading one (0): .profile has no extension, and pathBaseName
    // returns it whole.
    if (dot <= 0) {
        return {};
    }
    return segment.mid(dot).toString();
}

QString pathBaseName(QStringView path)
{
    const QStringView segment = lastSegment(path);
    const qsizetype dot = segment.lastIndexOf(u'.');
    return (dot <= 0 ? segment : segment.left(dot)).toString();
}

} // namespace vx
