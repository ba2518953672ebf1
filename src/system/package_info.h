#pragma once

#include <QString>

namespace vx {

// What the installed package says of itself.
struct PackageInfo
{
    QString appName; // "Vantrelux"
    QString packageName; // "vantrelux"
    QString version; // "3.2.0"
    QString buildNumber; // may be empty

    static PackageInfo current();
};

} // namespace vx
