/*
 * Checks the functions that turn stored rows into start-up values: settings items, the settings
 * language, highlight ids and sticker packs. They take parsed JSON and plain arguments and return
 * their result, so no store, database or fixture is needed. For settings, the language is worked
 * out first and then handed to buildSettingsItems together with the tree, the stored row and the
 * titles. Most of the cases concern input that is absent, of the wrong type or outside the allowed
 * keys.
 */
#include "actions/common/highlight_actions.h"
#include "actions/startup/startup_values.h"

#include <gtest/gtest.h>

namespace vx::test {

namespace {

// "odd" is valid JSON with an unknown type, a group id that is text and a colour that is not
// hexadecimal. The order of the entries matters too, since the items are expected in the same
// order.
const Json kTree = Json::parse(R"({
  "advancedSettings": {"type": "node", "value": null, "groupId": 1, "backgroundColor": "4C70AD"},
  "language": {"type": "Select", "value": null, "parentKey": "advancedSettings",
               "keys": ["en", "de"]},
  "theme": {"type": "radio", "value": -1, "keys": [-1, 0, 1]},
  "currentPersonalId": {"type": "text", "value": ""},
  "odd": {"type": "nothing-known", "value": 1, "groupId": "two", "backgroundColor": "zz"}
})");

const Json kTitles = Json::parse(R"({
  "language": {"title": "Language", "keys": ["English", "Deutsch"]},
  "theme": {"header": "Theme", "title": "Theme", "subTitle": "Light or dark"}
})");

// Throws when the key is absent, which fails the test with the key as its message. The reference
// points into `items`, so the caller has to keep that list alive while using it.
const SettingsItemState &item(const SettingsItems &items, const char *key)
{
    for (const auto &[k, value] : items)
        if (k == QLatin1String(key))
            return value;
    throw std::runtime_error(key);
}

} // namespace

TEST(StartupValues, StoredValuesAreLaidOverTheTree)
{
    const Json stored = Json::parse(R"({"theme": 1, "notInTree": true, "language": "de"})");
    const QString language = settingsLanguage(kTree, stored, QStringLiteral("en"));
    EXPECT_EQ(language, QStringLiteral("de"));
    const SettingsItems items
        = buildSettingsItems(kTree, stored, kTitles, language, QStringLiteral("pid-7"));

    // The tree decides which items exist and in what order: "notInTree" is stored but yields no
    // item, and keys without a stored value still appear.
    QStringList keys;
    for (const auto &[key, value] : items)
        keys << key;
    EXPECT_EQ(
        keys,
        (QStringList { "advancedSettings", "language", "theme", "currentPersonalId", "odd" }));
    EXPECT_EQ(item(items, "theme").value, 1);
    EXPECT_EQ(item(items, "theme").header, QStringLiteral("Theme"));
    // Numeric keys are turned into text, although the value itself stays a number.
    EXPECT_EQ(item(items, "theme").keys, (QStringList { "-1", "0", "1" }));
    EXPECT_EQ(item(items, "language").value, "de");
    EXPECT_EQ(item(items, "language").type, ItemType::SELECT);
    EXPECT_EQ(item(items, "language").valuesTitles, (QStringList { "English", "Deutsch" }));
    // Comes from the id passed in; neither the tree nor the stored row holds it.
    EXPECT_EQ(item(items, "currentPersonalId").value, "pid-7");
    // Six hex digits carry no alpha, so the colour is made opaque: "4C70AD" becomes 0xFF4C70AD.
    EXPECT_EQ(item(items, "advancedSettings").color, 0xFF4C70ADu);
    // Members of the wrong shape are left out.
    EXPECT_FALSE(item(items, "odd").type);
    EXPECT_FALSE(item(items, "odd").groupId);
    EXPECT_FALSE(item(items, "odd").color);
    EXPECT_EQ(item(items, "odd").value, 1);
}

TEST(StartupValues, LanguageFallsBackToTheLocale)
{
    struct Case
    {
        const char *name;
        Json stored;
        const char *expected;
    };
    // Only a stored text counts as a language; null and a number are treated like an absent row.
    // "ru_d" is returned as it stands although the tree lists just "en" and "de", so the keys are
    // not consulted at this step.
    const std::vector<Case> cases = {
        { "no row", Json(), "fr" },
        { "stored language", Json::parse(R"({"language": "ru_d"})"), "ru_d" },
        { "stored null", Json::parse(R"({"language": null})"), "fr" },
        { "stored number", Json::parse(R"({"language": 3})"), "fr" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settingsLanguage(kTree, c.stored, QStringLiteral("fr")),
                  QString::fromLatin1(c.expected));
    }
    // With no row and no personal id, the tree's own empty value stays.
    const SettingsItems items = buildSettingsItems(kTree, Json(), kTitles, "fr", std::nullopt);
    EXPECT_EQ(item(items, "currentPersonalId").value, "");
}

TEST(StartupValues, HighlightsSkipSeenIds)
{
    const Json row = Json::parse(R"({"drawer/faq": "1.0.0", "settings/faq": "9.9.9",
                                     "news/a": "3.2.1", "news/b": "3.0.0"})");
    // "news/a" was seen at the current 3.2.1 and is left out. "news/b" was seen at 3.0.0 and comes
    // back, and "news/c" has no entry at all. The fixed ids precede the news, and the two faq ids
    // stay out whatever version they were recorded with.
    EXPECT_EQ(buildHighlightIds(row, { "news/a", "news/b", "news/c" }, "3.2.1"),
              (QStringList { "nativeCamera", "settings/functional",
                             "settings/showChannelMetaContact", "news/b", "news/c" }));
    EXPECT_EQ(buildHighlightIds(Json(), {}, "3.2.1"), fixedHighlightIds());
}

TEST(StartupValues, StickerPacksFromTheRow)
{
    const Json row = Json::parse(R"({"p1": {"leadSticker": "s1", "stickers": ["s1", "s2"]},
                                     "p2": {"stickers": []}, "bad": 5})");
    const auto packs = stickerPacksFromRow(row);
    // "bad" is a number and is skipped, while "p2" is kept although it has neither a lead nor
    // stickers. The size is asserted first because the lines below index into the list.
    ASSERT_EQ(packs.size(), 2);
    EXPECT_EQ(packs[0].second.leadSticker, QStringLiteral("s1"));
    EXPECT_EQ(packs[0].second.stickers, (QStringList { "s1", "s2" }));
    EXPECT_FALSE(packs[1].second.leadSticker);
    EXPECT_TRUE(stickerPacksFromRow(Json()).isEmpty());
}

} // namespace vx::test

namespace vx::test {

// A stored value the item cannot hold: sliders go to the nearest stop, options to the default.
TEST(StartupValues, StoredValuesOutsideTheKeysAreFitted)
{
    const Json tree = Json::parse(R"({
      "lock": {"type": "slide", "value": 300.0, "keys": [-1, 60, 300, 900]},
      "schedule": {"type": "select", "value": "never", "keys": ["never", "day", "pt_BR"]},
      "theme": {"type": "radio", "value": -1, "keys": [-1, 0, 1]},
      "language": {"type": "select", "value": null, "keys": ["en", "ru", "pt_BR"]}
    })");
    struct Case
    {
        const char *name;
        const char *key;
        Json stored;
        Json expected;
    };
    // Worked through: 500 is 200 away from 300 and 400 away from 900, so it goes to 300; 180 is
    // 120 away from both 60 and 300, and the lower one wins. Options are not moved to a neighbour.
    // "day_x" passes because "day" followed by an underscore suffix is accepted, and the text "1"
    // is not read as the number 1.
    const std::vector<Case> cases = {
        { "slider on a stop", "lock", 60, 60.0 },
        { "slider between stops", "lock", 500, 300.0 },
        { "slider tie goes low", "lock", 180, 60.0 },
        { "slider above the last stop", "lock", 5000, 900.0 },
        { "slider below the first stop", "lock", -40, -1.0 },
        { "slider holding a text", "lock", "fast", 300.0 },
        { "option among the keys", "schedule", "day", "day" },
        { "option with a suffix of a key", "schedule", "day_x", "day_x" },
        { "option outside the keys", "schedule", "hourly", "never" },
        { "option of another type", "schedule", 2, "never" },
        { "radio among the keys", "theme", 1, 1 },
        { "radio outside the keys", "theme", 7, -1 },
        { "radio holding a text", "theme", "1", -1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json stored = Json::object();
        stored[c.key] = c.stored;
        const SettingsItems items
            = buildSettingsItems(tree, stored, Json::object(), "en", std::nullopt);
        EXPECT_EQ(item(items, c.key).value, c.expected);
    }
    // Here the language arrives as an argument, with nothing stored. "ru_d" passes as "ru" with a
    // suffix and "pt_BR" is a key in its own right, underscore included. The tree's default is
    // null, so an unknown language ends at "en", the first key.
    const std::vector<std::pair<const char *, const char *>> languages
        = { { "ru_d", "ru_d" }, { "pt_BR", "pt_BR" }, { "xx", "en" } };
    for (const auto &[language, expected] : languages) {
        SCOPED_TRACE(language);
        const SettingsItems items
            = buildSettingsItems(tree, Json::object(), Json::object(), language, std::nullopt);
        EXPECT_EQ(item(items, "language").value, expected);
    }
}

} // namespace vx::test
