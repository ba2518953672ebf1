// The settings titles of every language, as the build packages them, beside the English ones
// and the catalogue of the same language.

#include "catalogue_fixture.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vx::l10n::test {
namespace {

using Json = nlohmann::ordered_json;

Json titlesOf(const QString &locale)
{
    QFile file(QStringLiteral(":/assets/settings/settings_%1.json").arg(locale));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no settings titles for " << locale.toStdString();
        return Json();
    }
    const QByteArray bytes = file.readAll();
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
}

// Appends to `faults` every path where `actual` lacks a key of `english` or has one more, a list
// of another length, or a value of another kind.
void compareShape(const Json &actual, const Json &english, const std::string &path,
                  std::vector<std::string> &faults)
{
    if (actual.type() != english.type()) {
        faults.push_back(path + ": " + actual.type_name() + " for " + english.type_name());
        return;
    }
    if (english.is_object()) {
        for (const auto &[key, value] : english.items()) {
            if (!actual.contains(key))
                faults.push_back(path + "/" + key + " missing");
            else
                compareShape(actual[key], value, path + "/" + key, faults);
        }
        for (const auto &[key, value] : actual.items()) {
            if (!english.contains(key))
                faults.push_back(path + "/" + key + " not in English");
        }
    } else if (english.is_array()) {
        if (actual.size() != english.size()) {
            faults.push_back(path + ": " + std::to_string(actual.size()) + " entries for "
                             + std::to_string(english.size()));
            return;
        }
        for (std::size_t i = 0; i < english.size(); ++i)
            compareShape(actual[i], english[i], path + "/" + std::to_string(i), faults);
    } else if (english.is_string() && actual.get<std::string>().empty()) {
        faults.push_back(path + " empty");
    }
}

// One shown text of a title file: where it stands ("theme/keys/1") and its text.
struct Title
{
    std::string path;
    QString text;
};

void collectTitles(const Json &node, const std::string &path, std::vector<Title> &titles)
{
    if (node.is_string()) {
        titles.push_back({ path, QString::fromStdString(node.get<std::string>()) });
    } else if (node.is_object()) {
        for (const auto &[key, value] : node.items())
            collectTitles(value, path.empty() ? key : path + "/" + key, titles);
    } else if (node.is_array()) {
        for (std::size_t i = 0; i < node.size(); ++i)
            collectTitles(node[i], path + "/" + std::to_string(i), titles);
    }
}

QString englishAt(const Json &english, const std::string &path)
{
    const Json::json_pointer pointer("/" + path);
    return english.contains(pointer)
        ? QString::fromStdString(english.at(pointer).get<std::string>())
        : QString();
}

TEST_F(CatalogueTest, SettingsTitlesOfEveryLanguageHaveTheEnglishKeysAndLists)
{
    const Json english = titlesOf(QStringLiteral("en"));
    ASSERT_TRUE(english.is_object());
    for (const QString &locale : translatedLocales()) {
        SCOPED_TRACE(locale.toStdString());
        const Json titles = titlesOf(locale);
        ASSERT_TRUE(titles.is_object()) << "not a JSON object";
        std::vector<std::string> faults;
        compareShape(titles, english, "", faults);
        for (const std::string &fault : faults)
            ADD_FAILURE() << fault;
        // Each language is named in itself, the same in every file.
        EXPECT_EQ(titles["language"]["keys"], english["language"]["keys"]);
    }
}

TEST_F(CatalogueTest, SettingsTitlesFollowTheCharacterRulesOfTheirLanguage)
{
    const Json english = titlesOf(QStringLiteral("en"));
    for (const QString &locale : translatedLocales()) {
        SCOPED_TRACE(locale.toStdString());
        const CharacterRules rules = characterRulesOf(locale);
        ASSERT_TRUE(rules);
        std::vector<Title> titles;
        collectTitles(titlesOf(locale), "", titles);
        ASSERT_FALSE(titles.empty());
        for (const Title &title : titles) {
            // The names of the languages are each in its own script.
            if (title.path.rfind("language/keys/", 0) == 0)
                continue;
            rules({ .key = title.path.c_str(),
                    .text = title.text,
                    .english = englishAt(english, title.path) });
        }
    }
}

// A settings title that is also a text of the interface reads the same in both places.
TEST_F(CatalogueTest, SettingsTitlesSharedWithTheInterfaceMatchTheCatalogue)
{
    struct Shared
    {
        const char *path;
        const char *key;
    };
    const Shared shared[] = {
        { "/advancedSettings/title", "drawerSettings" },
        { "/language/title", "language" },
        { "/blackList/title", "blackList" },
        { "/chatsSettings/title", "contactListChats" },
        { "/backupSchedule/keys/0", "never" },
    };
    QStringList locales = translatedLocales();
    locales.prepend(QStringLiteral("en"));
    for (const QString &locale : locales) {
        const Json titles = titlesOf(locale);
        const QByteArray name = locale.toUtf8();
        for (const Shared &s : shared) {
            const Json::json_pointer pointer(s.path);
            ASSERT_TRUE(titles.contains(pointer)) << name.constData() << " " << s.path;
            EXPECT_EQ(titles.at(pointer).get<std::string>(),
                      textOf(name.constData(), s.key).toStdString())
                << name.constData() << " " << s.path;
        }
    }
}

} // namespace
} // namespace vx::l10n::test
