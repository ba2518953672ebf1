/*
 * Asks whether the logger factory is ready before fetching it; until then Qt's own output takes
 * the message, with the levels below error all sent as warnings.
 */
#include "system/common_log.h"

#include "modules/service_registry.h"
#include "system/logger_factory.h"

#include <QDebug>

namespace vx {

void logCommon(LogLevel level, const QString &message)
{
    auto &registry = ServiceRegistry::instance();
    if (registry.isReady<LoggerFactory>()) {
        registry.get<LoggerFactory>()->getLogger(Module::COMMON)->log(level, message);
        return;
    }
    if (level >= LogLevel::error)
        qCritical().noquote() << message;
    else
        qWarning().noquote() << message;
}

} // namespace vx
