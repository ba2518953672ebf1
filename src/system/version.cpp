/*
 * Orders dotted versions by splitting them at the dots and comparing integers from the left, so
 * 3.10 ranks above 3.9.
 */
#include "system/version.h"

#include <QList>
#include <QStringList>

#include <algorithm>

namespace vx {

namespace {

QList<qint64> parts(const QString &text)
{
    QList<qint64> result;
    for (const QString &part : text.split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 value = part.toLongLong(&ok);
        // "2-beta" fails to parse as a whole and becomes 0; an empty text yields the single part
        // 0.
        result << (ok ? value : 0);
    }
    return result;
}

} // namespace

Version::Version(const QString &version)
    : _version(version.trimmed())
{
}

int Version::compareTo(const Version &other) const
{
    const auto mine = parts(_version);
    const auto theirs = parts(other._version);
    const auto count = std::max(mine.size(), theirs.size());
    // Runs to the longer length, so "3.1" against "3.1.0" compares 0 with 0 last and returns 0.
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 a = i < mine.size() ? mine[i] : 0;
        const qint64 b = i < theirs.size() ? theirs[i] : 0;
        if (a < b)
            return -1;
        if (a > b)
            return 1;
    }
    return 0;
}

} // namespace vx
