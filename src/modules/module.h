#pragma once

#include <QString>

#include <array>

namespace vx {

// Logger modules; each writes its own log file.
enum class Module { COMMON, MESSAGE_PROCESSOR, HTTP, DB, STATE, CALLS, WS, SOUND };

inline constexpr std::array kAllModules { Module::COMMON, Module::MESSAGE_PROCESSOR,
                                          Module::HTTP,   Module::DB,
                                          Module::STATE,  Module::CALLS,
                                          Module::WS,     Module::SOUND };

// The value's name, e.g. "WS".
QString moduleName(Module module);
// "Module." followed by the name, e.g. "Module.WS".
QString toString(Module module);

} // namespace vx
