/*
 * Checks helpers that look up enum values, toggle and replace elements, flatten variant lists,
 * compare byte arrays and turn UUID text into numbers. Several tests walk a local table of cases
 * with inputs beside expected results, so a new edge case is one more row. The toggle and replace
 * tests look at their input again after the call, because these helpers must return a changed
 * copy. Replacements are checked through id:content texts, as elements with the same id compare
 * equal whatever they contain.
 */
#include "utils/value_utils.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx {
namespace {

enum class Status { STATIC, PENDING, SENT, RECEIVED, READ };
// The values enumFromString may return; statusName supplies the text that a given name is matched
// against.
constexpr Status kStatuses[] { Status::STATIC, Status::PENDING, Status::SENT, Status::RECEIVED,
                               Status::READ };

QString statusName(Status status)
{
    switch (status) {
    case Status::STATIC:
        return QStringLiteral("STATIC");
    case Status::PENDING:
        return QStringLiteral("PENDING");
    case Status::SENT:
        return QStringLiteral("SENT");
    case Status::RECEIVED:
        return QStringLiteral("RECEIVED");
    case Status::READ:
        return QStringLiteral("READ");
    }
    // Reached only by a value outside the enumerators. Without a default label, compilers can warn
    // when a new enumerator has no case.
    return {};
}

// Equal by id, as the store's message states are; the content tells versions apart.
struct Message
{
    QString id;
    QString content;
    bool operator==(const Message &other) const { return id == other.id; }
};

// Gives texts such as "2:edited" in the set's own order, so one list comparison covers ids,
// contents and positions. Comparing messages directly would miss a changed content.
QStringList contents(const OrderedSet<Message> &set)
{
    QStringList out;
    for (const Message &m : set)
        out << m.id + QLatin1Char(':') + m.content;
    return out;
}

TEST(ValueUtils, EnumFromString)
{
    struct Case
    {
        std::optional<QString> name;
        std::optional<Status> def;
        std::optional<Status> expected;
    };
    // Matching is exact: "read" differs in case and "READ " by a trailing blank, so neither is
    // found. A miss gives the default, or nothing when there is no default, and a missing name
    // counts as a miss. A match wins over the default: "STATIC" with default SENT gives STATIC.
    const Case cases[] {
        { QStringLiteral("READ"), std::nullopt, Status::READ },
        { QStringLiteral("STATIC"), Status::SENT, Status::STATIC },
        { QStringLiteral("read"), std::nullopt, std::nullopt },
        { QStringLiteral("read"), Status::PENDING, Status::PENDING },
        { std::nullopt, std::nullopt, std::nullopt },
        { std::nullopt, Status::SENT, Status::SENT },
        { QString(), std::nullopt, std::nullopt },
        { QStringLiteral("READ "), std::nullopt, std::nullopt },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(enumFromString(c.name, kStatuses, statusName, c.def), c.expected)
            << c.name.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST(ValueUtils, ToggleItem)
{
    struct Case
    {
        QStringList list;
        QString item;
        QStringList expected;
    };
    // An item already present is removed at each place it occurs, so toggling "a" in a, b, a
    // leaves b. An absent item goes to the end.
    const Case cases[] {
        { { "a", "b", "a" }, "a", { "b" } },
        { { "a", "b" }, "c", { "a", "b", "c" } },
        { {}, "a", { "a" } },
        { { "a" }, "a", {} },
    };
    for (const Case &c : cases) {
        const QStringList before = c.list;
        EXPECT_EQ(toggleItem(c.list, c.item), c.expected) << c.item.toStdString();
        EXPECT_EQ(c.list, before);
    }
    // The helper also takes a std::vector. Adding 3 keeps both 1s, so existing duplicates are not
    // merged when an item is appended.
    const std::vector<int> numbers { 1, 2, 1 };
    EXPECT_EQ(toggleItem(numbers, 1), (std::vector<int> { 2 }));
    EXPECT_EQ(toggleItem(numbers, 3), (std::vector<int> { 1, 2, 1, 3 }));
}

TEST(ValueUtils, OrderedSetKeepsFirstInsertionOrderAndUniqueness)
{
    // The second "b" is dropped and the first keeps its place, so the order is b, a and not a, b.
    OrderedSet<QString> set { "b", "a", "b" };
    EXPECT_EQ(set.values(), (QStringList { "b", "a" }));
    // insert tells whether the element was new. The refused "a" keeps its position, and "c" then
    // lands behind it.
    EXPECT_FALSE(set.insert("a"));
    EXPECT_TRUE(set.insert("c"));
    EXPECT_EQ(set.values(), (QStringList { "b", "a", "c" }));
    EXPECT_EQ(OrderedSet<QString>::fromList({ "x", "y", "x" }).values(),
              (QStringList { "x", "y" }));
    // Equality depends on order as well as on the elements held.
    EXPECT_NE((OrderedSet<QString> { "a", "b" }), (OrderedSet<QString> { "b", "a" }));
}

TEST(ValueUtils, ToggleSetItemsInOrder)
{
    struct Case
    {
        OrderedSet<QString> set;
        QStringList items;
        QStringList expected;
    };
    // Items are toggled one after another on the running result. From a, b the item b is removed
    // and c is then appended, which gives a, c. A repeated item therefore cancels itself.
    const Case cases[] {
        { { "a", "b" }, { "b", "c" }, { "a", "c" } },
        { { "a" }, { "b", "b" }, { "a" } }, // added, then removed again
        { { "a", "b" }, {}, { "a", "b" } },
        { {}, { "c", "a" }, { "c", "a" } },
    };
    for (const Case &c : cases) {
        const OrderedSet<QString> before = c.set;
        EXPECT_EQ(toggleSetItems(c.set, c.items).values(), c.expected);
        EXPECT_EQ(c.set, before);
    }
    const OrderedSet<QString> set { "a", "b" };
    EXPECT_EQ(toggleSetItem(set, QStringLiteral("a")).values(), QStringList { "b" });
    EXPECT_EQ(toggleSetItem(set, QStringLiteral("c")).values(), (QStringList { "a", "b", "c" }));
    EXPECT_EQ(set.values(), (QStringList { "a", "b" }));
}

TEST(ValueUtils, ReplaceItem)
{
    const OrderedSet<Message> set { { "1", "one" }, { "2", "two" }, { "3", "three" } };
    // The element to replace is found by its id, 2, and the new version takes over its position
    // instead of moving to the end.
    const OrderedSet<Message> replaced = replaceItem(set, Message { "2", "edited" });
    EXPECT_EQ(contents(replaced), (QStringList { "1:one", "2:edited", "3:three" }));
    EXPECT_EQ(contents(set), (QStringList { "1:one", "2:two", "3:three" }));
    // No item, or one whose id is not in the set, leaves the contents as they were; nothing is
    // inserted.
    EXPECT_EQ(contents(replaceItem(set, std::nullopt)), contents(set));
    EXPECT_EQ(contents(replaceItem(set, Message { "9", "absent" })), contents(set));
}

TEST(ValueUtils, ReplaceItemsKeepsSizeAndOrder)
{
    const OrderedSet<Message> set { { "1", "one" }, { "2", "two" }, { "3", "three" } };
    struct Case
    {
        const char *name;
        QList<Message> newer;
        QStringList expected;
    };
    // The order of the newer list has no effect: 3 before 1 still gives 1:a, 2:two, 3:c. Ids
    // unknown to the set are skipped, which is why the size stays at three in each case.
    const Case cases[] {
        { "none", {}, { "1:one", "2:two", "3:three" } },
        { "some, in another order", { { "3", "c" }, { "1", "a" } }, { "1:a", "2:two", "3:c" } },
        { "unknown ones are not added",
          { { "4", "d" }, { "2", "b" } },
          { "1:one", "2:b", "3:three" } },
        { "all",
          { { "1", "a" }, { "2", "b" }, { "3", "c" }, { "5", "e" } },
          { "1:a", "2:b", "3:c" } },
    };
    for (const Case &c : cases) {
        const OrderedSet<Message> result = replaceItems(set, c.newer);
        EXPECT_EQ(result.size(), set.size()) << c.name;
        EXPECT_EQ(contents(result), c.expected) << c.name;
    }
    EXPECT_EQ(contents(set), (QStringList { "1:one", "2:two", "3:three" }));
}

TEST(ValueUtils, RecursivelySpread)
{
    const QVariantList nested { 1, QVariantList { 2, QVariantList { 3, 4 } }, 5 };
    EXPECT_EQ(recursivelySpread(nested), (QVariantList { 1, 2, 3, 4, 5 }));
    EXPECT_EQ(recursivelySpread({}), QVariantList {});
    // An empty inner list adds nothing, a QStringList is spread like a variant list, and a plain
    // string stays one element.
    EXPECT_EQ(recursivelySpread({ QVariantList {}, QStringLiteral("x"), QStringList { "y", "z" } }),
              (QVariantList { QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z") }));
}

TEST(ValueUtils, EqualsUint8List)
{
    // Nine bytes leave one byte after the last whole word, whether words have 4 or 8 bytes.
    // Changing index 8 thus tests the tail, while index 3 of the sixteen bytes lies inside the
    // first word.
    const QByteArray nine("123456789");
    QByteArray nineChanged = nine;
    nineChanged[8] = 'x';
    QByteArray sixteen(16, 'a');
    QByteArray sixteenChanged = sixteen;
    sixteenChanged[3] = 'b';
    struct Case
    {
        const char *name;
        std::optional<QByteArray> a;
        std::optional<QByteArray> b;
        bool equal;
    };
    // Absent and empty are different: none equals none, and a null QByteArray equals an empty one,
    // but none does not equal an empty list.
    const Case cases[] {
        { "none and none", std::nullopt, std::nullopt, true },
        { "two empty lists", QByteArray(), QByteArray(""), true },
        { "same storage", nine, nine, true },
        { "equal copies", nine, QByteArray("123456789"), true },
        { "last byte after the words differs", nine, nineChanged, false },
        { "a byte inside a word differs", sixteen, sixteenChanged, false },
        { "lengths differ", nine, QByteArray("12345678"), false },
        { "list and none", nine, std::nullopt, false },
        { "none and empty list", std::nullopt, QByteArray(), false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(equalsUint8List(c.a, c.b), c.equal) << c.name;
}

TEST(ValueUtils, UuidToInt)
{
    struct Case
    {
        const char *uuid;
        quint64 expected;
    };
    // The third group becomes the top 16 bits, the second the next 16 and the first the low 32, so
    // 01234567-89ab-1def gives 0x1def89ab01234567. The last two groups do not enter the number.
    // Malformed text gives 0, including a group with a leading plus sign, which number parsers
    // often accept.
    const Case cases[] {
        { "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee", 0xccccbbbbaaaaaaaaULL },
        { "01234567-89ab-1def-8000-00aabbccddee", 0x1def89ab01234567ULL },
        { "FFFFFFFF-FFFF-FFFF-0000-000000000000", 0xffffffffffffffffULL },
        { "not a uuid", 0 },
        { "0123456x-89ab-1def-8000-00aabbccddee", 0 },
        { "+1234567-89ab-1def-8000-00aabbccddee", 0 },
        { "", 0 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(uuidToInt(QString::fromLatin1(c.uuid)), c.expected) << c.uuid;

    // Version-1 UUIDs made later give greater numbers, though their first group is smaller.
    EXPECT_LT(uuidToInt(QStringLiteral("ffffffff-0001-11ee-8000-000000000000")),
              uuidToInt(QStringLiteral("00000000-0002-11ee-8000-000000000000")));
}

} // namespace
} // namespace vx
