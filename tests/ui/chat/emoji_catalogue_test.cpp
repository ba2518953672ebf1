// The picker's recent emoji: newest first, no repeats, at most 28, and still there after a
// restart (read back from the preferences store).
#include "ui/chat/emoji_catalogue.h"

#include "modules/service_registry.h"

#include "recording_services.h"

#include <gtest/gtest.h>

namespace vx::test {
namespace {

TEST(EmojiCatalogue, RecentEmojiAreKeptInThePreferences)
{
    const auto preferences = std::make_shared<FakePreferences>();
    ServiceRegistry::instance().registerSingleton<Preferences>(preferences);
    EmojiCatalogue::clearRecent();
    {
        EmojiCatalogue picker;
        EXPECT_TRUE(picker.recent().isEmpty());
        for (const char *emoji : { "😀", "🎉", "😀", "" })
            picker.choose(QString::fromUtf8(emoji));
        EXPECT_EQ(picker.recent(), QStringList({ "😀", "🎉" }));
        EXPECT_EQ(picker.emojiOf(0), picker.recent());
    }
    EXPECT_EQ(preferences->values.value(EmojiCatalogue::recentKey()).toStringList(),
              QStringList({ "😀", "🎉" }));

    // A restart reads them back; a stored list that is too long or repeats itself is cut.
    QStringList stored;
    for (int i = 0; i < 40; ++i)
        stored << QString(QChar(0x2600 + i)) << QString(QChar(0x2600 + i));
    preferences->values[EmojiCatalogue::recentKey()] = stored;
    EmojiCatalogue::clearRecent();
    EmojiCatalogue picker;
    ASSERT_EQ(picker.recent().size(), EmojiCatalogue::kRecentLimit);
    EXPECT_EQ(picker.recent().front(), QString(QChar(0x2600)));
    EXPECT_EQ(picker.recent().back(), QString(QChar(0x2600 + EmojiCatalogue::kRecentLimit - 1)));

    ServiceRegistry::instance().reset();
    EmojiCatalogue::clearRecent();
}

} // namespace
} // namespace vx::test
