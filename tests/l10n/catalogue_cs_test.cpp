/*
 * Checks the Czech catalogue for wording, number forms, argument order, product name, spelling and
 * manner of address. Sample rows go through textOf, and counted ones first through choosePlural to
 * find their key. The sweeping tests use forEachText and markersFor, which keep the markers
 * visible in the text, so that placement and likeness to English can be judged on templates.
 * czechCharacterRules applies the letter and pronoun rules to one text at a time. A separate list
 * of keys guards the past forms written for both sexes.
 */
#include "catalogue_fixture.h"

#include "l10n/plural.h"

#include <QRegularExpression>
#include <set>

#include <string>

namespace vx::l10n::test {
namespace {

const char *const kLocale = "cs";

struct TextCase
{
    const char *key;
    QStringList args;
    const char *expected;
};

struct CountCase
{
    // The family: singular, ending 0, ending 1, ending 2.
    std::string one, many, endsInOne, few;
    qint64 n;
    const char *expected;
};

// Also serves as an argument list: filling a text with its own markers yields the template again,
// whatever number of arguments the key has.
QStringList markersFor(const char *key)
{
    QStringList markers;
    for (int n = 1; n <= kKeys[static_cast<std::size_t>(*keyNamed(key))].args; ++n)
        markers << QStringLiteral("{%1}").arg(n);
    return markers;
}

std::set<std::string> keysEqualToEnglish()
{
    std::set<std::string> keys;
    forEachText(kLocale, [&](const char *key, const QString &text) {
        if (text == englishText(*keyNamed(key), markersFor(key)))
            keys.insert(key);
    });
    return keys;
}

TEST_F(CatalogueTest, CzechTextsKeepTheirExactForm)
{
    // In userKickMemberChat the first name is the one who acts, in inviteUserToChat it is the one
    // invited. The leading blank of groupChatInviteMessage and the trailing one of version are
    // part of the expected text.
    const TextCase cases[] = {
        { "indexOfAmount", { "3", "10" }, "3 z 10" },
        { "userKickMemberChat", { "Anna", "Ben" }, "Anna vyloučil(a) Ben z chatu" },
        { "inviteUserToChat", { "Anna", "Ben" }, "Anna byl pozván uživatelem Ben do chatu" },
        { "typingOne", { "Anna" }, "Anna píše" },
        { "typingTwo", { "Anna", "Ben" }, "Anna a Ben píší na klávesnici" },
        { "typingFew", { "Anna", "Ben", "3" }, "Anna, Ben a 3 další píší na klávesnici" },
        { "percents", { "42" }, "42%" },
        { "releaseDate", {}, "29.July.2024" },
        { "upsupportedDevice",
          {},
          "Unable to obtain push notifications token. Restart the application or phone and "
          "try again" },
        { "appTitle", {}, "Vantrelux" },
        { "addContactHint", {}, "Vantrelux ID" },
        // The caller puts the inviter's name right after another text.
        { "groupChatInviteMessage", { "Anna" }, " Anna Vás pozval(a) do skupinového chatu" },
        // The version number follows directly.
        { "version", {}, "Verze " },
        { "registerTitle", {}, "Zadejte uživatelské jméno pro\u00A0registraci" },
        // Sent to the caller, who is spoken to in lower case.
        { "busyMessageText", {}, "Teď nemůžu, zavolám vám později" },
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args).toStdString(), c.expected) << c.key;
}

// 1 takes the singular, 2 to 4 the nominative plural, 5 and up (21 included) the genitive.
TEST_F(CatalogueTest, CzechCountedTextsFitTheirCount)
{
    // The key depends on how the number ends, not just on its size: 23 reads "Hodiny" like 3,
    // while 12 reads "Hodin". The key for 21 is separate from the one for 5, which shows in the
    // minutes, "minutou" against "minutami"; for days, hours, stickers and members the two hold
    // the same form.
    const CountCase cases[] = {
        { "afterDay1", "afterDays0", "afterDays1", "afterDays2", 1, "1 Den" },
        { "afterDay1", "afterDays0", "afterDays1", "afterDays2", 2, "2 Dny" },
        { "afterDay1", "afterDays0", "afterDays1", "afterDays2", 5, "5 Dnů" },
        { "afterDay1", "afterDays0", "afterDays1", "afterDays2", 21, "21 Dnů" },
        { "afterHour1", "afterHours0", "afterHours1", "afterHours2", 1, "1 Hodina" },
        { "afterHour1", "afterHours0", "afterHours1", "afterHours2", 3, "3 Hodiny" },
        { "afterHour1", "afterHours0", "afterHours1", "afterHours2", 12, "12 Hodin" },
        { "afterHour1", "afterHours0", "afterHours1", "afterHours2", 21, "21 Hodin" },
        { "afterHour1", "afterHours0", "afterHours1", "afterHours2", 23, "23 Hodiny" },
        { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2", 1, "1 Týden" },
        { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2", 2, "2 Týdny" },
        { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2", 5, "5 Týdnů" },
        { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2", 1, "před 1 minutou" },
        { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2", 3, "před 3 minutami" },
        { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2", 5, "před 5 minutami" },
        { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2", 21, "před 21 minutou" },
        { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2", 1,
          "1 nálepka v sadě" },
        { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2", 4,
          "4 nálepky v sadě" },
        { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2", 11,
          "11 nálepek v sadě" },
        { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2", 31,
          "31 nálepek v sadě" },
    };
    for (const CountCase &c : cases) {
        const std::string &key = choosePlural(c.n, c.one, c.many, c.endsInOne, c.few);
        // The row's count goes in as {1}, so 23 with the hour family must come out as "23 Hodiny".
        EXPECT_EQ(textOf(kLocale, key.c_str(), { QString::number(c.n) }).toStdString(), c.expected)
            << key << " " << c.n;
    }
    // A call shows the count, a blank and the word.
    const struct
    {
        qint64 n;
        // The bare word, without the number, since the member texts have no argument to carry it.
        const char *word;
    } members[]
        = { { 1, "Účastník" }, { 3, "Účastníci" }, { 5, "Účastníků" }, { 21, "Účastníků" } };
    for (const auto &m : members) {
        // Kept by value, because the strings made from the four literals are gone once this
        // statement ends.
        const std::string key = choosePlural<std::string>(m.n, "member", "membersFromFive",
                                                          "membersOne", "membersBeforeFive");
        EXPECT_EQ(textOf(kLocale, key.c_str()).toStdString(), m.word) << m.n;
    }
}

TEST_F(CatalogueTest, CzechTemplatesUseEveryArgumentOnceInOrder)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        // One bound runs through all the markers of a text: {2} must stand after {1}, and {3}
        // after {2}. Texts without arguments skip the loop.
        qsizetype last = -1;
        for (const QString &marker : markersFor(key)) {
            EXPECT_EQ(text.count(marker), 1) << key << " " << marker.toStdString();
            EXPECT_GT(text.indexOf(marker), last) << key << " " << marker.toStdString();
            last = text.indexOf(marker);
        }
    });
}

// Beyond these, a text equal to English would be one left untranslated.
TEST_F(CatalogueTest, CzechTextsEqualToEnglishAreTheKnownOnes)
{
    const std::set<std::string> expected {
        "addContactHint",
        "appTitle",
        "bluetooth",
        "colorsTitlePastel",
        "emoji",
        "online",
        "percents",
        "postContent",
        "releaseDate",
        "timeUnitMinute",
        "upsupportedDevice",
        "vxId",
        // The same word in Czech, or the product's or maker's name with a value.
        "appVersion",
        "haldercot",
        "videoButton",
    };
    // A listed key that gets its own Czech wording must be taken off the list, or the sets differ.
    EXPECT_EQ(keysEqualToEnglish(), expected);
}

// Every text that names the product in English names it here, never inflected.
TEST_F(CatalogueTest, CzechNamesTheProductWhereEnglishDoes)
{
    const QRegularExpression inflected(QStringLiteral("Vantrelux\\p{L}"));
    forEachText(kLocale, [&](const char *key, const QString &text) {
        const bool english
            = englishText(*keyNamed(key), markersFor(key)).contains(QStringLiteral("Vantrelux"));
        // Compares two yes-or-no answers, so a name dropped from the Czech text and one added to
        // it both fail. Unlike the pattern below, it would accept a name with an ending.
        EXPECT_EQ(text.contains(QStringLiteral("Vantrelux")), english) << key;
        EXPECT_FALSE(text.contains(inflected)) << key;
    });
}

// Latin letters with háček, čárka and kroužek; the user is addressed in the polite plural
// with capitalised pronouns, except in the busy reply, which goes to someone else.
TEST_F(CatalogueTest, CzechLettersAndFormOfAddress)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        czechCharacterRules(catalogueText(key, text));
    });
}

// Past forms that depend on the acting person's sex carry both endings.
TEST_F(CatalogueTest, CzechPastFormsCarryBothEndings)
{
    // Listed by hand, so a new text with such a past form is covered only once its key is added
    // here. "vyloučil(a)" stands for both "vyloučil" and "vyloučila".
    const char *keys[] = {
        "userKickMemberChat",  "userKickYouChat",        "userLeftChat",
        "userJoinChat",        "userBecameModerator",    "userBecameOwner",
        "rejectInviteToChat",  "groupChatInviteMessage", "justWroteInChat",
        "youAddedModerator",   "youKickMemberChat",      "youKickedModerator",
        "youInviteUserToChat", "youDelegatedOwner",      "youLeftChat",
        "youJoinedChat",       "youBecameModerator",     "youBecameOwner",
        "youAcceptedInvite",   "outgoingInviteMessage",  "incomingInviteMessage",
        "joinChannelMessage",
    };
    for (const char *key : keys) {
        EXPECT_TRUE(textOf(kLocale, key, markersFor(key)).contains(QStringLiteral("(a)"))) << key;
    }
}

} // namespace

// There is no early return for texts equal to English: their plain letters are within the allowed
// set, so the same rules fit them.
void czechCharacterRules(const CheckedText &t)
{
    const auto options = QRegularExpression::UseUnicodePropertiesOption;
    // The letters are spelled out instead of admitting all Latin ones, so an "ľ" or "ö" from
    // another language fails. Both cases must be listed, as this pattern respects case.
    static const QRegularExpression foreignLetter(
        QStringLiteral("[^\\P{L}A-Za-záčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ]"), options);
    // The Unicode option makes "ě" a word character. Without it there would be no boundary between
    // "tě" and a following blank, and the word would be missed.
    static const QRegularExpression informal(
        QStringLiteral("\\b(ty|tebe|tobě|tě|ti|tebou|tvůj|tvoje|tvá|tvé|tvého|tvým|tvou|tvoji)\\b"),
        options | QRegularExpression::CaseInsensitiveOption);
    // Case matters here, unlike in the pattern above: "vám" matches, while "Vás" in
    // groupChatInviteMessage does not.
    static const QRegularExpression lowerPolite(
        QStringLiteral("\\b(vy|vás|vám|vámi|váš|vaše|vašeho|vašemu|vaši|vašich|vašim|vaší)\\b"),
        options);
    EXPECT_FALSE(t.text.contains(foreignLetter)) << t.key;
    EXPECT_FALSE(t.text.contains(informal)) << t.key;
    // Works in both directions: other texts must not hold a lower-case polite pronoun, and
    // busyMessageText must hold one, which it does in "zavolám vám později". Capitalising it there
    // would fail.
    EXPECT_EQ(t.text.contains(lowerPolite), qstrcmp(t.key, "busyMessageText") == 0) << t.key;
}

} // namespace vx::l10n::test
