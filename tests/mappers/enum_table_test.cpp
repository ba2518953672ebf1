/*
 * Checks the name table that VX_ENUM builds, both at compile time through static_assert and at run
 * time. SampleEnum is declared once, and the names, values and lookups tested here come from that
 * declaration.
 */
#include "mappers/enum_table.h"

#include <gtest/gtest.h>

namespace vx {

VX_ENUM(SampleEnum, FIRST, secondValue, THIRD_ONE)

namespace {

// These stop the build, not a test run, when they break; they also require the three functions to
// stay usable in constant expressions.
static_assert(enumCount<SampleEnum>() == 3);
static_assert(enumName(SampleEnum::secondValue) == "secondValue");
static_assert(enumFromName<SampleEnum>(std::string_view("THIRD_ONE")) == SampleEnum::THIRD_ONE);

TEST(EnumTable, NamesAndValuesInDeclarationOrder)
{
    const auto names = enumNames<SampleEnum>();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "FIRST");
    EXPECT_EQ(names[1], "secondValue");
    EXPECT_EQ(names[2], "THIRD_ONE");
    const auto values = enumValues<SampleEnum>();
    EXPECT_EQ(values[2], SampleEnum::THIRD_ONE);
    EXPECT_EQ(enumText(SampleEnum::FIRST), QStringLiteral("FIRST"));
    EXPECT_EQ(EnumTraits<SampleEnum>::typeName, "SampleEnum");
}

// `exact` is what enumFromName gives for `text` and `wire` what enumFromWireName gives; nullopt
// means no match.
struct LookupCase
{
    const char *text;
    std::optional<SampleEnum> exact;
    std::optional<SampleEnum> wire;
};

TEST(EnumTable, LookupsCompareWholeNamesExactly)
{
    const LookupCase cases[] = {
        { "FIRST", SampleEnum::FIRST, SampleEnum::FIRST },
        { "secondValue", SampleEnum::secondValue, SampleEnum::secondValue },
        { "first", std::nullopt, std::nullopt },
        { "SECOND_VALUE", std::nullopt, std::nullopt },
        { "FIRST ", std::nullopt, std::nullopt },
        { " FIRST", std::nullopt, std::nullopt },
        { "FIRS", std::nullopt, std::nullopt },
        { "", std::nullopt, std::nullopt },
        { "SampleEnum.FIRST", std::nullopt, SampleEnum::FIRST },
        { "a.b.THIRD_ONE", std::nullopt, SampleEnum::THIRD_ONE },
        { "FIRST.", std::nullopt, std::nullopt },
    };
    // The wire lookup takes what follows the last dot: "a.b.THIRD_ONE" matches, while "FIRST."
    // leaves an empty name and matches nothing.
    for (const LookupCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(enumFromName<SampleEnum>(std::string_view(c.text)), c.exact);
        EXPECT_EQ(enumFromName<SampleEnum>(QStringView(QString::fromLatin1(c.text))), c.exact);
        EXPECT_EQ(enumFromWireName<SampleEnum>(c.text), c.wire);
    }
}

} // namespace
} // namespace vx
