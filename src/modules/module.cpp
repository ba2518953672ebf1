/*
 * Turns a Module value into text through one switch; toString puts its prefix before that name.
 */
#include "modules/module.h"

namespace vx {

QString moduleName(Module module)
{
    switch (module) {
    case Module::COMMON:
        return QStringLiteral("COMMON");
    case Module::MESSAGE_PROCESSOR:
        return QStringLiteral("MESSAGE_PROCESSOR");
    case Module::HTTP:
        return QStringLiteral("HTTP");
    case Module::DB:
        return QStringLiteral("DB");
    case Module::STATE:
        return QStringLiteral("STATE");
    case Module::CALLS:
        return QStringLiteral("CALLS");
    case Module::WS:
        return QStringLiteral("WS");
    case Module::SOUND:
        return QStringLiteral("SOUND");
    }
    // Reached just by a value outside the enum, such as a cast integer; toString then gives
    // "Module." alone.
    return {};
}

QString toString(Module module)
{
    return QStringLiteral("Module.") + moduleName(module);
}

} // namespace vx
