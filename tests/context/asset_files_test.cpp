/*
 * Checks how JSON assets are read: the manifest with its key order, single objects, and settings
 * titles laid over the English ones. The cases separate three kinds of bad input, namely a missing
 * file, broken JSON and JSON of the wrong type, because the loaders answer them differently.
 */
#include "context/asset_files.h"
#include "test_util.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// Lists the keys in the order the object holds them; ordered_json keeps insertion order, where
// plain nlohmann::json would sort them.
QStringList keys(const nlohmann::ordered_json &object)
{
    QStringList result;
    for (const auto &[key, value] : object.items())
        result.append(QString::fromStdString(key));
    return result;
}

TEST(AssetManifest, KeepsTheOrderOfItsKeys)
{
    // Sorted keys would put "assets/smiles/10.png" before "assets/smiles/2.png".
    EXPECT_EQ(loadAssetManifest(QStringLiteral("fixtures/repeated_manifest.json")),
              (QStringList {
                  QStringLiteral("assets/smiles/10.png"), QStringLiteral("assets/smiles/2.png"),
                  QStringLiteral("assets/smilesque/3.png"), QStringLiteral("assets/smiles/10.gif"),
                  QStringLiteral("assets/smiles/3.png") }));
}

TEST(AssetManifest, UnreadableManifestIsNone)
{
    // A missing file, an array and plain text all give nullopt here, so a caller cannot tell them
    // apart.
    for (const char *path : { "fixtures/missing.json", "fixtures/array_manifest.json",
                              "fixtures/text_manifest.json" }) {
        EXPECT_EQ(loadAssetManifest(QString::fromLatin1(path)), std::nullopt) << path;
    }
}

TEST(JsonAsset, ObjectOrEmptyAndMissingFails)
{
    const auto titles
        = test::await(loadJsonAsset(QStringLiteral("assets/settings/settings_en.json")));
    EXPECT_EQ(titles.value("theme", ""), "Theme");
    EXPECT_EQ(test::await(loadJsonAsset(QStringLiteral("fixtures/array.json"))),
              nlohmann::ordered_json::object())
        << "an array is no map";
    EXPECT_EQ(test::await(loadJsonAsset(QStringLiteral("assets/settings/settings_fr.json"))),
              nlohmann::ordered_json::object())
        << "cut-off JSON";
    // Unlike damaged content, which gives an empty object, a missing file throws.
    EXPECT_THROW(test::await(loadJsonAsset(QStringLiteral("assets/settings/none.json"))),
                 AssetNotFoundException);
}

TEST(SettingsTitles, LanguageOverEnglish)
{
    EXPECT_EQ(getSettingsPath(QStringLiteral("de")),
              QStringLiteral("assets/settings/settings_de.json"));

    struct Case
    {
        const char *language;
        QStringList keys;
        std::string languageTitle;
        std::string themeTitle;
    };
    const QStringList english { QStringLiteral("language"), QStringLiteral("theme"),
                                QStringLiteral("lockDuration") };
    // In both Russian cases the language title is replaced while the theme title stays English, so
    // titles are merged key by key. German adds one key that English lacks, which makes four, with
    // the new one last.
    const Case cases[] = {
        { "en", english, "Language", "Theme" },
        // English order first, then the language's own keys.
        { "de", english + QStringList { QStringLiteral("holidayDecoration") }, "Sprache",
          "Design" },
        { "ru_d", english, "Язык", "Theme" },
        { "ru", english, "Язык", "Theme" },
        // A damaged file and a missing one leave the English titles.
        { "fr", english, "Language", "Theme" },
        { "sv", english, "Language", "Theme" },
    };
    for (const Case &c : cases) {
        const auto titles = test::await(loadSettingsTitles(QString::fromLatin1(c.language)));
        // Compared as lists, so a wrong order fails as well as a missing key.
        EXPECT_EQ(keys(titles), c.keys) << c.language;
        EXPECT_EQ(titles.value("language", ""), c.languageTitle) << c.language;
        EXPECT_EQ(titles.value("theme", ""), c.themeTitle) << c.language;
    }
}

} // namespace
} // namespace vx
