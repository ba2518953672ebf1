/*
 * Accepts a file name only if sanitising would not change it; otherwise logs the refusal and
 * returns none, which callers must handle.
 */
#include "utils/network_file_name.h"

#include "system/common_log.h"
#include "utils/file_name_sanitizer.h"

namespace vx {

std::optional<QString> acceptedFileName(const QString &name)
{
    if (sanitizeFileName(name) == name)
        return name;
    logCommon(LogLevel::error,
              QStringLiteral("Refused the file name \"")
                  + QString::fromLatin1(name.toUtf8().toPercentEncoding()) + QStringLiteral("\""));
    return std::nullopt;
}

} // namespace vx
