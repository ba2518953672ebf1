#pragma once

#include <QString>

namespace vx {

// A dotted version text ("3.1.0") ordered part by part as integers.
class Version
{
public:
    Version() = default;
    explicit Version(const QString &version);

    const QString &version() const { return _version; }

    // -1, 0 or 1. A missing part counts as 0 and a part that is not a number compares as 0:
    // versions arrive from other clients' message metadata and must never throw.
    int compareTo(const Version &other) const;
    bool operator>(const Version &other) const { return compareTo(other) == 1; }
    bool operator==(const Version &other) const { return _version == other._version; }

private:
    QString _version;
};

} // namespace vx
