/*
 * Checks how a LocalizationManager turns a message type and its metadata into a translated mark,
 * and which locale it reports. The fixture puts its own catalogue table in place and then calls
 * init before each test, since a manager without init throws StateError. The loaded language is
 * shared state behind S, not part of the manager: a test changes it there and expects the same
 * manager to answer in the new language.
 */
#include "app_context/localization_manager.h"
#include "l10n/catalogue.h"
#include "l10n/s.h"
#include "l10n/text_lookup.h"
#include "utils/exception.h"

#include <gtest/gtest.h>

namespace vx {
namespace l10n {
const CatalogueTable &fixtureCatalogues();
}

namespace {

using Json = nlohmann::ordered_json;

class LocalizationManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table goes in before init, so the manager starts on the fixture's texts and not on a
        // language an earlier test loaded.
        l10n::testing::reset(&l10n::fixtureCatalogues());
        manager.init();
    }
    void TearDown() override { l10n::testing::reset(); }

    LocalizationManager manager;
};

Json files(std::initializer_list<const char *> types)
{
    // An explicit array, because a default Json is null: files({}) has to give an empty list.
    Json list = Json::array();
    for (const char *type : types)
        list.push_back({ { "id", "f" }, { "name", "f.bin" }, { "mediaType", type } });
    return Json { { "mediaFiles", list } };
}

// One file whose media type travels under `key`, as the service and older clients write it.
Json fileWith(const char *key, Json type)
{
    return Json { { "id", "f" }, { "name", "f.bin" }, { key, std::move(type) } };
}

// Takes any Json, so that cases can put a string, null or an object where the list belongs.
Json mediaFiles(Json list)
{
    return Json { { "mediaFiles", std::move(list) } };
}

TEST_F(LocalizationManagerTest, MarksOfMessageTypes)
{
    // Each mark that is not empty ends in a space, ready for text to follow. STICKER has a mark as
    // a message type but none as the type of a media file. A list that arrives as JSON text is
    // parsed first, and malformed metadata gives an empty mark instead of an exception.
    const struct
    {
        const char *type;
        Json metadata;
        const char *mark;
    } cases[] = {
        { "VOICE", nullptr, "Voice message " },
        { "FILE", nullptr, "File " },
        { "STICKER", nullptr, "Sticker " },
        { "LINK_CHANNEL", nullptr, "Channel " },
        { "LINK_CONTACT", nullptr, "Contact " },
        { "TEXT", nullptr, "" },
        { "CALL", nullptr, "" },
        // Only the first file of a media message counts.
        { "MEDIA", files({ "VIDEO", "IMAGE" }), "Video " },
        { "MEDIA", files({ "IMAGE" }), "Image " },
        { "MEDIA", files({ "VOICE" }), "Voice message " },
        { "MEDIA", files({ "FILE" }), "File " },
        { "MEDIA", files({ "STICKER" }), "" },
        { "MEDIA", files({}), "" },
        { "MEDIA", nullptr, "" },
        { "MEDIA", Json { { "other", 1 } }, "" },
        { "MEDIA", Json { { "mediaFiles", files({ "VIDEO" })["mediaFiles"].dump() } }, "Video " },
        { "MEDIA", Json { { "mediaFiles", "not json" } }, "" },
        { "MEDIA", Json { { "mediaFiles", Json::array({ Json { { "mediaType", 3 } } }) } }, "" },
        // The media type is read as the mapper reads it: the alias key, the qualified name.
        { "MEDIA", mediaFiles(Json::array({ fileWith("type", "VIDEO") })), "Video " },
        { "MEDIA", mediaFiles(Json::array({ fileWith("mediaType", "MediaType.VIDEO") })),
          "Video " },
        { "MEDIA", mediaFiles(Json::array({ fileWith("type", "MediaType.IMAGE") })), "Image " },
        { "MEDIA", mediaFiles(Json::array({ fileWith("type", "VOICE"), fileWith("type", "FILE") })),
          "Voice message " },
        { "MEDIA", mediaFiles(Json::array({ fileWith("type", "VIDEO") }).dump()), "Video " },
        { "MEDIA", mediaFiles(Json::array({ fileWith("type", "STICKER") })), "" },
        { "MEDIA", mediaFiles(Json::array({ fileWith("kind", "VIDEO") })), "" },
        { "MEDIA", mediaFiles(nullptr), "" },
        { "MEDIA", mediaFiles(Json::object()), "" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(manager.getMediaMessageMark(QString::fromLatin1(c.type), c.metadata),
                  QString::fromLatin1(c.mark))
            << c.type << " " << c.metadata.dump();
    }
}

TEST_F(LocalizationManagerTest, MarksFollowTheLanguageWithoutNewInit)
{
    // Loads German through S alone; the manager passes only if it looks texts up at each call
    // instead of keeping those it saw in init.
    S::load(l10n::Locale(QStringLiteral("de")));
    EXPECT_EQ(manager.getMediaMessageMark(QStringLiteral("VOICE"), nullptr),
              QStringLiteral("Sprachnachricht "));
    EXPECT_EQ(manager.localization().typingOne("Ann"), QStringLiteral("Ann schreibt"));
    // Keys the language lacks stay English.
    EXPECT_EQ(manager.getMediaMessageMark(QStringLiteral("FILE"), nullptr),
              QStringLiteral("File "));
}

TEST_F(LocalizationManagerTest, UseBeforeInitIsAnError)
{
    // The fixture's manager has already had its init, so a second one is needed; that it still
    // throws shows that readiness belongs to the object, not to the loaded catalogues.
    LocalizationManager fresh;
    EXPECT_THROW(fresh.localization(), StateError);
    EXPECT_THROW(fresh.getMediaMessageMark(QStringLiteral("VOICE"), nullptr), StateError);
}

TEST_F(LocalizationManagerTest, CurrentLocaleOfTheRootView)
{
    EXPECT_EQ(manager.getCurrentLocale(), l10n::Locale(QStringLiteral("en")));
    manager.setRootLocale(l10n::Locale(QStringLiteral("de")));
    EXPECT_EQ(manager.getCurrentLocale(), l10n::Locale(QStringLiteral("de")));
}

} // namespace
} // namespace vx
