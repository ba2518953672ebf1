#include "mappers/enum_table.h"

#include <gtest/gtest.h>

namespace vx {

VX_ENUM(Sample, FIRST, secondValue, THIRD_ONE)

namespace {

static_assert(enumCount<Sample>() == 3);
static_assert(enumName(Sample::secondValue) == "secondValue");
static_assert(enumFromName<Sample>(std::string_view("THIRD_ONE")) == Sample::THIRD_ONE);

TEST(EnumTable, NamesAndValuesInDeclarationOrder)
{
    const auto names = enumNames<Sample>();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "FIRST");
    EXPECT_EQ(names[1], "secondValue");
    EXPECT_EQ(names[2], "THIRD_ONE");
    const auto values = enumValues<Sample>();
    EXPECT_EQ(values[2], Sample::THIRD_ONE);
    EXPECT_EQ(enumText(Sample::FIRST), QStringLiteral("FIRST"));
    EXPECT_EQ(EnumTraits<Sample>::typeName, "Sample");
}

struct LookupCase
{
    const char *text;
    std::optional<Sample> exact;
    std::optional<Sample> wire;
};

TEST(EnumTable, LookupsCompareWholeNamesExactly)
{
    const LookupCase cases[] = {
        { "FIRST", Sample::FIRST, Sample::FIRST },
        { "secondValue", Sample::secondValue, Sample::secondValue },
        { "first", std::nullopt, std::nullopt },
        { "SECOND_VALUE", std::nullopt, std::nullopt },
        { "FIRST ", std::nullopt, std::nullopt },
        { " FIRST", std::nullopt, std::nullopt },
        { "FIRS", std::nullopt, std::nullopt },
        { "", std::nullopt, std::nullopt },
        { "Sample.FIRST", std::nullopt, Sample::FIRST },
        { "a.b.THIRD_ONE", std::nullopt, Sample::THIRD_ONE },
        { "FIRST.", std::nullopt, std::nullopt },
    };
    for (const LookupCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(enumFromName<Sample>(std::string_view(c.text)), c.exact);
        EXPECT_EQ(enumFromName<Sample>(QStringView(QString::fromLatin1(c.text))), c.exact);
        EXPECT_EQ(enumFromWireName<Sample>(c.text), c.wire);
    }
}

} // namespace
} // namespace vx
