/*
 * Pins how a contact is read from a row and written back, how its two JSON documents are decoded
 * and edited, how contacts sort, how colours are picked and how a chat becomes a contact. Most row
 * tests start from contactRow() and change one column. The options and info fields hold JSON as
 * text: getters decode it, setters decode, change and write it again, so the tests compare exact
 * text, including the order of keys. Sorting reads the pin from those options, and a group contact
 * carries its member lists in info.
 */
#include "model/contact_color.h"
#include "model/dto/chat_do.h"
#include "model/dto/contact_do.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace vx {
namespace {

// Holds all ten columns a contact writes. The round-trip test compares toMap() with this row, so a
// column added to the contact has to be added here as well.
ColumnMap contactRow()
{
    return ColumnMap { { "serverId", "s1" },
                       { "personalId", "p1" },
                       { "alias", "Ann" },
                       { "type", "PERSON" },
                       { "color", "4288190800" },
                       { "avatar", QByteArray("\x01\x02", 2) },
                       { "options", R"({"isMuted":true})" },
                       { "info", R"({"avatarId":"a1"})" },
                       { "lastActivityTime", 50 },
                       { "lastVisitTime", 40 } };
}

// Works on a fresh copy, so cases do not affect one another. Passing nullptr stores a null in the
// column; it does not remove the column.
ColumnMap contactRowWith(const QString &column, ColumnValue value)
{
    ColumnMap row = contactRow();
    row.set(column, std::move(value));
    return row;
}

bool isPaletteColorText(const QString &text)
{
    bool ok = false;
    // Colours are decimal texts of unsigned 32-bit values, too large for a signed int when the top
    // byte is FF. Testing ok keeps a text that is no number from passing as 0.
    const quint32 value = text.toUInt(&ok);
    return ok
        && std::find(kContactColors.begin(), kContactColors.end(), value) != kContactColors.end();
}

struct ContactMapCase
{
    const char *name;
    ColumnMap row;
    // Null: the read must fail.
    std::function<void(const ContactDO &)> check;
};

class ContactFromMap : public testing::TestWithParam<ContactMapCase>
{
};

TEST_P(ContactFromMap, ReadsOrFails)
{
    const ContactMapCase &c = GetParam();
    // An empty std::function tests false, so a case with nullptr as its check takes this branch
    // and expects the exception.
    if (!c.check) {
        EXPECT_THROW(ContactDO::fromMap(c.row), RowMappingException);
        return;
    }
    c.check(ContactDO::fromMap(c.row));
}

// Column types must match without conversion: the text "50" is refused as a time and the number
// 1.5 as an alias. The server id is the one column shown to be required; without it the read
// fails.
const ContactMapCase kContactCases[] = {
    { "FullRow", contactRow(),
      [](const ContactDO &c) {
          EXPECT_EQ(c.serverId, "s1");
          EXPECT_EQ(c.personalId, "p1");
          EXPECT_EQ(c.alias, "Ann");
          EXPECT_EQ(c.type, "PERSON");
          EXPECT_EQ(c.color, "4288190800");
          EXPECT_EQ(c.avatar, QByteArray("\x01\x02", 2));
          EXPECT_EQ(c.lastActivityTime, 50);
          EXPECT_EQ(c.lastVisitTime, 40);
          EXPECT_EQ(c.getId(), "s1");
      } },
    { "WithoutAvatarColumn",
      [] {
          ColumnMap row = contactRow();
          // Takes the column out altogether, which contactRowWith cannot do; an absent column and
          // a null one are separate cases.
          row.remove(u"avatar");
          return row;
      }(),
      [](const ContactDO &c) {
          EXPECT_FALSE(c.avatar);
      } },
    { "MissingColorIsDrawnFromThePalette",
      [] {
          ColumnMap row = contactRow();
          row.remove(u"color");
          return row;
      }(),
      [](const ContactDO &c) {
          EXPECT_TRUE(isPaletteColorText(c.color)) << c.color.toStdString();
      } },
    { "NullColorIsDrawnFromThePalette", contactRowWith("color", nullptr),
      [](const ContactDO &c) {
          // The draw is random, so the test can ask only whether the colour belongs to the
          // palette, not which one it is.
          EXPECT_TRUE(isPaletteColorText(c.color));
      } },
    { "OnlyServerId", ColumnMap { { "serverId", "s1" } },
      [](const ContactDO &c) {
          EXPECT_FALSE(c.type);
          EXPECT_FALSE(c.options);
          EXPECT_FALSE(c.lastActivityTime);
      } },
    { "ServerIdMissing", ColumnMap { { "alias", "a" } }, nullptr },
    { "ServerIdNotText", contactRowWith("serverId", 1), nullptr },
    { "AvatarAsText", contactRowWith("avatar", "png"), nullptr },
    { "ActivityAsText", contactRowWith("lastActivityTime", "50"), nullptr },
    { "AliasAsNumber", contactRowWith("alias", 1.5), nullptr },
};

// The case name becomes part of the test name, where googletest accepts letters, digits and
// underscores, so names in the table have no spaces and must be unique.
INSTANTIATE_TEST_SUITE_P(Rows, ContactFromMap, testing::ValuesIn(kContactCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ContactRow, ToMapGivesTheTenColumnsUnchanged)
{
    EXPECT_EQ(ContactDO::fromMap(contactRow()).toMap(), contactRow());
    ContactDO bare;
    bare.serverId = QStringLiteral("s");
    const ColumnMap map = bare.toMap();
    // Unset fields are still written, as null columns, so the number of columns does not depend on
    // what is filled in.
    EXPECT_EQ(map.size(), 10);
    EXPECT_TRUE(map.value(u"lastVisitTime").isNull());
}

TEST(ContactRow, TypeTests)
{
    struct TypeCase
    {
        const char *type;
        bool group, temporary, personInvite, archived;
    };
    // The comparison is exact and case-sensitive: "group" matches nothing, and GROUP_ARCHIVED
    // counts as archived but not as a group.
    const TypeCase cases[] = {
        { "GROUP", true, false, false, false },
        { "TEMPORARY", false, true, false, false },
        { "INVITE_SENT", false, false, true, false },
        { "INVITE_RECEIVED", false, false, true, false },
        { "GROUP_ARCHIVED", false, false, false, true },
        { "INVITE_GROUP_ARCHIVED", false, false, false, true },
        { "PERSON", false, false, false, false },
        { "group", false, false, false, false },
    };
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(c.type);
        ContactDO contact;
        contact.type = QString::fromLatin1(c.type);
        EXPECT_EQ(contact.isGroup(), c.group);
        EXPECT_EQ(contact.isTemporary(), c.temporary);
        EXPECT_EQ(contact.isPersonInvite(), c.personInvite);
        EXPECT_EQ(contact.isGroupArchivedExtended(), c.archived);
    }
    // A contact without a type has to answer false and not read the empty optional.
    EXPECT_FALSE(ContactDO().isGroup());
}

TEST(ContactDocuments, DecodeEveryTimeAndReadCorruptTextAsEmpty)
{
    // Covers no text, a null string, broken JSON, and valid JSON that is not an object. All of
    // them decode to an empty object, so callers can look up keys without checking first.
    const std::optional<QString> texts[] = { std::nullopt, QString(), QStringLiteral("{bad"),
                                             QStringLiteral("[1]"), QStringLiteral("\"text\"") };
    for (const auto &text : texts) {
        ContactDO contact;
        contact.options = text;
        contact.info = text;
        EXPECT_EQ(contact.getOptions(), Json::object());
        EXPECT_EQ(contact.getInfo(), Json::object());
    }
    ContactDO contact;
    contact.options = QStringLiteral(R"({"a": 1})");
    Json copy = contact.getOptions();
    copy["a"] = 2;
    EXPECT_EQ(contact.getOptions()["a"], 1) << "the decoded map is the caller's own";
}

TEST(ContactDocuments, TypedValuesWithDefaults)
{
    // Hides the file-level type of the same name inside this test.
    struct ContactMapCase
    {
        std::optional<QString> options;
        std::optional<bool> muted;
    };
    // A key that holds JSON null counts as missing and gives the default, just like an absent
    // document.
    const ContactMapCase cases[] = {
        { QStringLiteral(""), false },
        { std::nullopt, false },
        { QStringLiteral(R"({"isMuted": null})"), false },
        { QStringLiteral(R"({"isMuted": true})"), true },
        { QStringLiteral("{\n \"isMuted\": false\n}"), false },
    };
    for (const ContactMapCase &c : cases) {
        ContactDO contact;
        contact.options = c.options;
        EXPECT_EQ(contact.getOptionsOrDefault<bool>(QStringLiteral("isMuted"), false), c.muted)
            << c.options.value_or("none").toStdString();
    }
    ContactDO contact;
    contact.options = QStringLiteral(R"({"mark": -1, "key": "k", "isMuted": "yes"})");
    contact.info = QStringLiteral(R"({"members": ["a", "b"]})");
    EXPECT_EQ(contact.getOptionsOrDefault<qint64>(QStringLiteral("mark")), -1);
    EXPECT_EQ(contact.getOptionsOrDefault<QString>(QStringLiteral("key")), "k");
    // With no default passed, a missing key gives an empty optional.
    EXPECT_FALSE(contact.getOptionsOrDefault<QString>(QStringLiteral("publicKey")));
    EXPECT_EQ(contact.getInfoOrDefault<QStringList>(QStringLiteral("members")),
              QStringList({ "a", "b" }));
    EXPECT_EQ(contact.getOptionsOrDefault<Json>(QStringLiteral("mark")), Json(-1));
    // The default stands in for a missing or null value, not for one of the wrong kind: "yes" is
    // no bool, so the read throws.
    EXPECT_THROW(contact.getOptionsOrDefault<bool>(QStringLiteral("isMuted"), false),
                 JsonMappingException);
}

TEST(ContactDocuments, SetOneKeyOrTheWholeDocument)
{
    ContactDO contact;
    contact.setOption(QStringLiteral("isMuted"), true);
    EXPECT_EQ(contact.options, R"({"isMuted":true})");
    contact.setOption(QStringLiteral("key"), QStringLiteral("k").toStdString());
    // Setting an existing key keeps its place: isMuted stays before key although it was written
    // last.
    contact.setOption(QStringLiteral("isMuted"), false);
    EXPECT_EQ(contact.options, R"({"isMuted":false,"key":"k"})");
    // nullptr stores a JSON null under the key; it does not remove the key.
    contact.setInfoItem(QStringLiteral("admin"), nullptr);
    EXPECT_EQ(contact.info, R"({"admin":null})");
    contact.setInfo(Json::parse(R"({"avatarId": "a"})"));
    EXPECT_EQ(contact.info, R"({"avatarId":"a"})");

    contact.options = QStringLiteral("corrupt");
    // Corrupt text decodes to an empty object, so the write succeeds and the old text is gone,
    // leaving the new key alone.
    contact.setOption(QStringLiteral("mark"), 0);
    EXPECT_EQ(contact.options, R"({"mark":0})");

    contact.setOptions(Json::parse(R"({"customAlias": true, "isPined": true})"));
    // Called without a key, it removes customAlias and leaves the other options in place.
    contact.removeOption();
    EXPECT_EQ(contact.options, R"({"isPined":true})");
}

TEST(ContactDocuments, ArrayItemsOfTheInfo)
{
    ContactDO contact;
    contact.info = QStringLiteral(R"({"members": ["b", "c"], "admin": "b"})");
    // Adds at the end what the array does not hold yet. From b, c and the items a, b, a, the b is
    // already there and the second a is a repeat, giving b, c, a. The admin key is untouched.
    contact.addArrayItemsToInfo(QStringLiteral("members"),
                                { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a") });
    EXPECT_EQ(contact.info, R"({"members":["b","c","a"],"admin":"b"})");

    // A missing array is created by the first addition.
    contact.addArrayItemsToInfo(QStringLiteral("invites"), { QStringLiteral("x") });
    EXPECT_EQ(contact.getInfo()["invites"], Json::parse(R"(["x"])"));

    // An item that is not in the array, such as z, is ignored; the rest keep their order, so b, c,
    // a becomes c, a.
    contact.removeArrayItemsFromInfo(QStringLiteral("members"),
                                     { QStringLiteral("b"), QStringLiteral("z") });
    EXPECT_EQ(contact.getInfo()["members"], Json::parse(R"(["c", "a"])"));

    // Removing from a missing key leaves an empty array stored under it.
    contact.removeArrayItemsFromInfo(QStringLiteral("moderators"), { QStringLiteral("b") });
    EXPECT_EQ(contact.getInfo()["moderators"], Json::array());
}

ContactDO entry(std::optional<bool> pinned, std::optional<qint64> activity, const char *id)
{
    ContactDO contact;
    contact.serverId = QString::fromLatin1(id);
    // Without a pin value the options stay unset, while false writes the key. Both must sort as
    // unpinned, and the ordering test uses both.
    if (pinned) {
        contact.setOption(QStringLiteral("isPined"), *pinned);
    }
    contact.lastActivityTime = activity;
    return contact;
}

TEST(ContactOrdering, PinnedFirstThenMostRecent)
{
    std::vector<ContactDO> contacts { entry(std::nullopt, 9, "unpinned9"),
                                      entry(true, 5, "pinned5"),
                                      entry(false, std::nullopt, "noTime"),
                                      entry(true, 1, "pinned1"),
                                      entry(true, 9, "pinned9"),
                                      entry(false, 3, "unpinned3") };
    // A negative result puts the first contact ahead. The pin is compared before the time, so
    // pinned1 comes before unpinned9 despite its older activity.
    std::stable_sort(contacts.begin(), contacts.end(),
                     [](const ContactDO &a, const ContactDO &b) { return a.compareTo(b) < 0; });
    QStringList order;
    for (const ContactDO &c : contacts) {
        order.append(c.serverId);
    }
    EXPECT_EQ(order,
              QStringList({ "pinned9", "pinned5", "pinned1", "unpinned9", "unpinned3", "noTime" }));

    EXPECT_EQ(entry(true, 1, "a").compareTo(entry(std::nullopt, 9, "b")), -1);
    EXPECT_EQ(entry(false, 9, "a").compareTo(entry(true, 1, "b")), 1);
    // A missing time counts as 0 and a missing pin as false, so these two are equal, and a stable
    // sort keeps their given order.
    EXPECT_EQ(entry(false, 0, "a").compareTo(entry(std::nullopt, std::nullopt, "b")), 0);
}

TEST(ContactColors, SeededColorsAreFixedAndRandomOnesSkipTheLast)
{
    EXPECT_EQ(randomContactColor(QStringLiteral("user-1")),
              randomContactColor(QStringLiteral("user-1")));
    // Fixed across processes: pinned values of the hash, not just equality within one run.
    EXPECT_EQ(randomContactColor(QString()), kContactColors[2166136261u % 51]);
    EXPECT_EQ(randomContactColor(QStringLiteral("a")), kContactColors[0xE40C292Cu % 51]);
    // A check by repetition: a colour drawn with a chance of 1 in 51 would stay unseen through 500
    // draws about once in 20000 runs.
    for (int i = 0; i < 500; ++i) {
        EXPECT_NE(randomContactColor(), 0xFFA54E4Eu);
    }
    EXPECT_EQ(contactColorText(0xFF981950u), "4288158032");
}

TEST(ChatRecord, ToMapAndTextForm)
{
    ChatDO chat;
    chat.serverId = QStringLiteral("g1");
    chat.admin = QStringLiteral("a");
    chat.alias = QStringLiteral("Group");
    chat.createDate = QDateTime::fromMSecsSinceEpoch(7);
    chat.members = { QStringLiteral("a"), QStringLiteral("b") };
    // The server id is written as chatId and the date as milliseconds since the epoch. Empty lists
    // and the missing avatar still appear, as [] and null.
    EXPECT_EQ(json::text(chat.toMap(), JsonTextForm::Compact),
              R"({"chatId":"g1","admin":"a","alias":"Group","createDate":7,"moderators":[],)"
              R"("members":["a","b"],"invites":[],"avatar":null})");
    // toString uses the default text form, not the compact one compared above.
    EXPECT_EQ(chat.toString(), json::text(chat.toMap()));
    EXPECT_EQ(chat.getId(), "g1");
}

TEST(ChatRecord, ToContactBuildsTheGroupRow)
{
    ChatDO chat;
    chat.serverId = QStringLiteral("g1");
    chat.admin = QStringLiteral("a");
    chat.alias = QStringLiteral("Group");
    chat.members = { QStringLiteral("a") };
    chat.avatarRefId = QStringLiteral("av");
    chat.avatar = QByteArray("img");
    // The image goes to the avatar column, while its reference id goes into info as avatarId, next
    // to the admin and the three lists.
    const ContactDO contact = chat.toContact();
    EXPECT_EQ(contact.serverId, "g1");
    EXPECT_EQ(contact.alias, "Group");
    EXPECT_EQ(contact.type, "GROUP");
    EXPECT_TRUE(isPaletteColorText(contact.color));
    EXPECT_EQ(contact.avatar, QByteArray("img"));
    EXPECT_EQ(contact.info,
              R"({"invites":[],"moderators":[],"members":["a"],"admin":"a","avatarId":"av"})");
    // A chat has no source for these fields, so they stay unset and do not become empty texts or
    // zero.
    EXPECT_FALSE(contact.options);
    EXPECT_FALSE(contact.personalId);
    EXPECT_FALSE(contact.lastActivityTime);

    // Extra entries are applied last: admin changes from a to b in its old place, and the new key
    // note goes to the end.
    const ContactDO extra = chat.toContact(Json::parse(R"({"admin": "b", "note": 1})"));
    EXPECT_EQ(
        extra.info,
        R"({"invites":[],"moderators":[],"members":["a"],"admin":"b","avatarId":"av","note":1})");
}

} // namespace
} // namespace vx
