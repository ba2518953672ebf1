#include "actions/common/highlight_actions.h"
#include "actions/startup/startup_values.h"

#include <gtest/gtest.h>

namespace vx::test {

namespace {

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

    QStringList keys;
    for (const auto &[key, value] : items)
        keys << key;
    EXPECT_EQ(
        keys,
        (QStringList { "advancedSettings", "language", "theme", "currentPersonalId", "odd" }));
    EXPECT_EQ(item(items, "theme").value, 1);
    EXPECT_EQ(item(items, "theme").header, QStringLiteral("Theme"));
    EXPECT_EQ(item(items, "theme").keys, (QStringList { "-1", "0", "1" }));
    EXPECT_EQ(item(items, "language").value, "de");
    EXPECT_EQ(item(items, "language").type, ItemType::SELECT);
    EXPECT_EQ(item(items, "language").valuesTitles, (QStringList { "English", "Deutsch" }));
    EXPECT_EQ(item(items, "currentPersonalId").value, "pid-7");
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
    const SettingsItems items = buildSettingsItems(kTree, Json(), kTitles, "fr", std::nullopt);
    EXPECT_EQ(item(items, "currentPersonalId").value, "");
}

TEST(StartupValues, HighlightsSkipSeenIds)
{
    const Json row = Json::parse(R"({"drawer/faq": "1.0.0", "settings/faq": "9.9.9",
                                     "news/a": "3.2.1", "news/b": "3.0.0"})");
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
    ASSERT_EQ(packs.size(), 2);
    EXPECT_EQ(packs[0].second.leadSticker, QStringLiteral("s1"));
    EXPECT_EQ(packs[0].second.stickers, (QStringList { "s1", "s2" }));
    EXPECT_FALSE(packs[1].second.leadSticker);
    EXPECT_TRUE(stickerPacksFromRow(Json()).isEmpty());
}

} // namespace vx::test
