/*
 * Pins the order and lookup rules of a column map, the storage type a column value takes from the
 * C++ value it is built from, the JSON text a model makes of its map, and a button's optional
 * handlers. The map carries the values, and SampleRow passes such a map through toMap to toString,
 * so the text test rests on both. The tests share no state.
 */
#include "model/abstract_model.h"
#include "model/button_entity.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(ColumnMap, KeepsInsertionOrderAndReplacesInPlace)
{
    ColumnMap map { { "b", 1 }, { "a", "x" }, { "c", nullptr } };
    // The new value changes the column from text to real, yet it stays second; the expected order
    // below is b, a, c, d.
    map.set(QStringLiteral("a"), 2.5);
    // The length is given because the data starts with a zero byte, which would otherwise end it.
    map.set(QStringLiteral("d"), QByteArray("\0\xff", 2));
    EXPECT_EQ(map.columns(), QStringList({ "b", "a", "c", "d" }));
    EXPECT_EQ(map.value(u"a"), ColumnValue(2.5));
    EXPECT_TRUE(map.contains(u"c"));
    // value() gives null both for a stored null and for an absent column; contains() or find()
    // tells them apart.
    EXPECT_TRUE(map.value(u"c").isNull());
    EXPECT_FALSE(map.contains(u"z"));
    EXPECT_TRUE(map.value(u"z").isNull());
    EXPECT_EQ(map.find(u"z"), nullptr);
    EXPECT_TRUE(map.remove(u"b"));
    EXPECT_FALSE(map.remove(u"b"));
    EXPECT_EQ(map.columns(), QStringList({ "a", "c", "d" }));
}

TEST(ColumnValue, KeepsItsStorageType)
{
    const qsizetype size = 3;
    // The shift by 40 needs more than 32 bits, so that row fails if integers are narrowed on the
    // way in.
    const struct
    {
        ColumnValue value;
        ColumnValue::Type type;
        const char *text;
    } cases[] = {
        { ColumnValue(), ColumnValue::Type::Null, "null" },
        { ColumnValue(7), ColumnValue::Type::Integer, "7" },
        { ColumnValue(size), ColumnValue::Type::Integer, "3" },
        { ColumnValue(qint64(1) << 40), ColumnValue::Type::Integer, "1099511627776" },
        { ColumnValue(0.5), ColumnValue::Type::Real, "0.5" },
        { ColumnValue("t"), ColumnValue::Type::Text, "t" },
        { ColumnValue(QByteArray("b")), ColumnValue::Type::Bytes, "b" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.value.type(), c.type) << c.text;
        EXPECT_EQ(c.value.textForm(), c.text);
    }
    EXPECT_NE(ColumnValue(1), ColumnValue(1.0)) << "an integer is no real";
    EXPECT_NE(ColumnValue("1"), ColumnValue(1));
}

class SampleRow : public AbstractModel
{
public:
    ColumnMap toMap() const override
    {
        return { { "id", "r1" },
                 { "n", 1 },
                 { "r", 0.5 },
                 { "none", nullptr },
                 { "blob", QByteArray("\x01\xff", 2) } };
    }
    QString getId() const override { return QStringLiteral("r1"); }
};

TEST(AbstractModel, TextFormIsTheIndentedJsonOfTheMap)
{
    // Members follow the order of the map, and bytes become an array of numbers: 01 FF is written
    // as 1 and 255.
    EXPECT_EQ(
        SampleRow().toString(),
        "{\n \"id\": \"r1\",\n \"n\": 1,\n \"r\": 0.5,\n \"none\": null,\n \"blob\": [\n  1,\n"
        "  255\n ]\n}");
}

TEST(ButtonEntity, LongPressWithoutHandlerDoesNothing)
{
    int taps = 0;
    const ButtonEntity button { .asset = QStringLiteral("assets/icons/copy_20.svg"),
                                .tapHandler = [&] {
                                    ++taps;
                                } };
    button.tap();
    // A missing long-press handler must not fall back to the tap handler, so the count stays at 1.
    button.longTap();
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(button.title);

    int longTaps = 0;
    const ButtonEntity both { .title = QStringLiteral("Copy"),
                              .tapHandler = [] {},
                              .longTapHandler =
                                  [&] {
                                      ++longTaps;
                                  } };
    both.longTap();
    EXPECT_EQ(longTaps, 1);
}

} // namespace
} // namespace vx
