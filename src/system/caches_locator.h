#pragma once

#include "utils/exception.h"

#include <QString>

namespace vx {

VX_DECLARE_EXCEPTION(LocatorException, Exception)

// Finds the per-user application data directory, the program's own directory in it and the
// cache directory.
class CachesLocator
{
public:
    // The per-user application data directory of this operating system; it must exist.
    static QString getAppDataPath();
    // getAppDataPath()/"Vantrelux", created (without parents, owner-only) when missing.
    static QString findOrCreateAppData();
    // On Linux findOrCreateAppData()/"cache"; elsewhere the temporary directory's "Vantrelux".
    // Not created here.
    static QString getCacheDirectory();
    // The operating system's name as the paths and log files use it: "linux", "windows", "macos".
    static QString operatingSystem();
};

} // namespace vx
