#pragma once

namespace vx {

// Registers every long-lived service with its dependencies, in dependency order. Called once.
void initModules();

} // namespace vx
