// The settings tree and its English titles, as the build embeds them.

#include <QFile>
#include <QSet>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace vx {
namespace {

using Json = nlohmann::ordered_json;

Json readAsset(const char *path)
{
    QFile file(QStringLiteral(":/") + QLatin1String(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return Json::parse(file.readAll().toStdString());
}

// The start-up builds the settings slice from the tree and the screens rely on its shape: a
// fault here shows up as a missing or broken settings row, not as an error.
TEST(SettingsTree, ItemsAreWellFormed)
{
    const Json tree = readAsset("assets/settings/settings.json");
    const Json titles = readAsset("assets/settings/settings_en.json");
    ASSERT_TRUE(tree.is_object());
    const QSet<QString> types = { "NODE",  "CHECK", "SELECT", "LINK",  "ACTION",
                                  "SLIDE", "TEXT",  "RADIO",  "COLOR", "LIST" };
    for (const char *required : { "advancedSettings", "language", "theme", "primaryColor",
                                  "backupSchedule", "showTrayIcon", "minimizeOnClosing",
                                  "invisibleMode", "_lastUsedSmiles", "currentPersonalId" })
        EXPECT_TRUE(tree.contains(required)) << required;
    for (const auto &[key, item] : tree.items()) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(item.is_object());
        ASSERT_TRUE(item.contains("value"));
        EXPECT_TRUE(
            types.contains(QString::fromStdString(item["type"].get<std::string>()).toUpper()));
        if (item.contains("parentKey")) {
            EXPECT_TRUE(tree.contains(item["parentKey"].get<std::string>()));
        }
        if (item.contains("dependsOnKey")) {
            EXPECT_TRUE(tree.contains(item["dependsOnKey"].get<std::string>()));
        }
        if (item.contains("backgroundColor")) {
            const std::string colour = item["backgroundColor"].get<std::string>();
            EXPECT_EQ(colour.size(), 6u);
            EXPECT_EQ(colour.find_first_not_of("0123456789abcdefABCDEF"), std::string::npos);
        }
        const std::string type = item["type"].get<std::string>();
        if (type == "select" || type == "radio") {
            ASSERT_TRUE(titles.contains(key));
            EXPECT_EQ(item["keys"].size(), titles[key]["keys"].size());
            // The default is one of the options (none: chosen at start, as for the language).
            if (!item["value"].is_null()) {
                EXPECT_NE(std::find(item["keys"].begin(), item["keys"].end(), item["value"]),
                          item["keys"].end());
            }
        }
        // Private items are never shown, so they need no title; every other one does.
        if (key[0] != '_' && key != "currentPersonalId" && key != "accessCode"
            && key != "parentControlCode") {
            EXPECT_TRUE(titles.contains(key) && titles[key].contains("title"));
        }
    }
    for (const auto &[key, title] : titles.items())
        EXPECT_TRUE(tree.contains(key)) << key << " has a title but no item";
}

} // namespace
} // namespace vx
