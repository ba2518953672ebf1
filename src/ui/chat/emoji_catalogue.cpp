/*
 * Serves the emoji picker's tabs from the built-in categories and from one list of recent emoji
 * shared by all instances. The list is loaded on first use, and choose() changes it in memory and
 * then writes it back to the preferences.
 */
#include "ui/chat/emoji_catalogue.h"

#include "actions/lock/preferences.h"
#include "services/services.h"
#include "ui/chat/emoji_data.h"

#include <optional>

namespace vx {

namespace {

// Read from the preferences store once, then kept here for every picker of the run.
std::optional<QStringList> &storedRecent()
{
    // No value means not read yet; an empty list means read and nothing found.
    static std::optional<QStringList> recent;
    return recent;
}

QStringList &recentEmoji()
{
    std::optional<QStringList> &recent = storedRecent();
    if (!recent) {
        // Set before the read, so a missing store or value isn't asked for again until
        // clearRecent(). Empty, repeated and surplus stored entries are dropped below.
        recent.emplace();
        if (const auto preferences = optionalService<Preferences>())
            if (const std::optional<QVariant> value
                = preferences->value(EmojiCatalogue::recentKey()))
                for (const QString &emoji : value->toStringList())
                    if (!emoji.isEmpty() && !recent->contains(emoji)
                        && recent->size() < EmojiCatalogue::kRecentLimit)
                        recent->append(emoji);
    }
    return *recent;
}

} // namespace

EmojiCatalogue::EmojiCatalogue(QObject *parent)
    : QObject(parent)
{
}

QStringList EmojiCatalogue::categoryIcons() const
{
    QStringList icons { QString::fromUtf8("\xF0\x9F\x95\x98") };
    for (const EmojiCategoryData &category : emojiCategories())
        icons << QString::fromUtf8(category.emoji[0]);
    return icons;
}

QStringList EmojiCatalogue::recent() const
{
    return recentEmoji();
}

QStringList EmojiCatalogue::emojiOf(int category) const
{
    if (category == 0)
        return recentEmoji();
    // Category 0 is the recent tab, so the data is shifted by one: 1 is the first entry of the
    // array and 8 its last, while 9 gives an empty list.
    const auto &categories = emojiCategories();
    if (category < 0 || category > int(categories.size()))
        return {};
    const EmojiCategoryData &data = categories[size_t(category - 1)];
    QStringList list;
    list.reserve(data.count);
    for (int i = 0; i < data.count; ++i)
        list << QString::fromUtf8(data.emoji[i]);
    return list;
}

void EmojiCatalogue::choose(const QString &emoji)
{
    if (emoji.isEmpty())
        return;
    QStringList &recent = recentEmoji();
    // Removing it first keeps each emoji once: choosing C in A, B, C gives C, A, B.
    recent.removeAll(emoji);
    recent.prepend(emoji);
    while (recent.size() > kRecentLimit)
        recent.removeLast();
    // Without a preferences store the new order still holds in memory.
    if (const auto preferences = optionalService<Preferences>())
        preferences->setValue(recentKey(), recent);
    Q_EMIT recentChanged();
}

void EmojiCatalogue::clearRecent()
{
    storedRecent().reset();
}

} // namespace vx
