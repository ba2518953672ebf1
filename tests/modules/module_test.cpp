/*
 * Pins the order and spelling of the module names: kAllModules must match a literal list index by
 * index, so adding, dropping or reordering a module fails here.
 */
#include "modules/module.h"

#include <gtest/gtest.h>

namespace vx {

TEST(Module, NamesInDeclarationOrder)
{
    const char *expected[]
        = { "COMMON", "MESSAGE_PROCESSOR", "HTTP", "DB", "STATE", "CALLS", "WS", "SOUND" };
    ASSERT_EQ(kAllModules.size(), std::size(expected));
    for (std::size_t i = 0; i < kAllModules.size(); ++i)
        EXPECT_EQ(moduleName(kAllModules[i]), QString::fromLatin1(expected[i]));
    EXPECT_EQ(toString(Module::WS), QStringLiteral("Module.WS"));
}

} // namespace vx
