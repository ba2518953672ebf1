#pragma once

namespace vx {
int runApplication(int argc, char **argv);
}
