/*
 * Fills the package details from fixed names and build macros that must expand to string literals.
 */
#include "system/package_info.h"

namespace vx {

PackageInfo PackageInfo::current()
{
    return { QStringLiteral("Vantrelux"), QStringLiteral("vantrelux"), QStringLiteral(VX_VERSION),
             QStringLiteral(VX_BUILD_NUMBER) };
}

} // namespace vx
