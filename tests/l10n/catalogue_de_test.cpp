/*
 * Checks the German catalogue in two ways, against quoted samples and by rules that sweep over its
 * texts. The sample tests fill templates through textOf and compare the result with a literal. The
 * sweeps walk the catalogue with forEachText and see templates whose markers, such as {1} and {2},
 * are still unfilled; for comparison the English text is filled with its own markers, so that
 * template meets template. A key sent through keyNamed must be known there, since the result is
 * dereferenced directly. germanCharacterRules stands outside the unnamed namespace, so other files
 * can call it as well.
 */
#include "catalogue_fixture.h"

#include "l10n/locale.h"
#include "l10n/plural.h"
#include "l10n/s.h"

#include <QRegularExpression>
#include <set>

#include <string>

namespace vx::l10n::test {
namespace {

const char *const kLocale = "de";

struct TextCase
{
    const char *key;
    QStringList args;
    const char *expected;
};

// A row carries the four keys of its family, so choosePlural makes the pick and the expected text
// proves it. For stickers, 3 must give "Stickers" and 5 "Sticker", so these counts have to land on
// different keys.
struct CountCase
{
    // The family: singular, ending 0, ending 1, ending 2.
    std::string one, many, endsInOne, few;
    qint64 n;
    const char *expected;
};

// Gives the markers that a template of this key holds, numbered from 1: two arguments yield {1}
// and {2}, none yields an empty list. The key must be one that keyNamed knows.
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
        // Markers passed as arguments put themselves back, so "{1}%" can equal "{1}%"; with sample
        // values no template would match.
        if (text == englishText(*keyNamed(key), markersFor(key)))
            keys.insert(key);
    });
    return keys;
}

TEST_F(CatalogueTest, GermanTextsKeepTheirExactForm)
{
    const TextCase cases[] = {
        { "userKickMemberChat", { "Anna", "Ben" }, "Anna hat Ben aus dem Chat entfernt" },
        { "inviteUserToChat", { "Anna", "Ben" }, "Anna wurde von Ben zum Chat eingeladen" },
        { "indexOfAmount", { "3", "12" }, "3 von 12" },
        { "typingOne", { "Anna" }, "Anna schreibt" },
        { "typingTwo", { "Anna", "Ben" }, "Anna und Ben schreiben" },
        { "typingFew", { "Anna", "Ben", "2" }, "Anna, Ben und noch 2 schreiben" },
        { "percents", { "42" }, "42%" },
        { "percents", { "0" }, "0%" },
        { "fileIsTooLarge", { "100" }, "Die Datei sollte kleiner als 100 MB sein" },
        { "releaseDate", {}, "29. Juli 2024" },
        { "iAcceptLabel", {}, "Ich stimme zu" },
        { "appTitle", {}, "Vantrelux" },
        { "addContactHint", {}, "Vantrelux ID" },
        { "member", {}, "Teilnehmer" },
        { "membersFromFive", {}, "Teilnehmer" },
        // The caller puts the inviter's name right after another text.
        { "groupChatInviteMessage", { "Anna" }, " Anna hat Dich in den Gruppenchat eingeladen" },
        // The version number follows directly.
        { "version", {}, "Version: " },
        { "registerTitle", {}, "Gib einen Benutzernamen ein, um Dich zu\u00A0registrieren" },
        // Sent to the caller, who is spoken to in lower case.
        { "busyMessageText", {}, "Ich bin gerade beschäftigt, ich rufe dich später an" },
    };
    // toStdString gives UTF-8, so the narrow literals of the table must be UTF-8 too, or umlauts
    // and the no-break space would differ.
    for (const TextCase &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args).toStdString(), c.expected) << c.key;
}

TEST_F(CatalogueTest, GermanCountedTextsFitTheirCount)
{
    // 21 and 111 are the telling counts: both end in 1, yet German wants the plural, as in "vor 21
    // Minuten".
    const CountCase cases[] = {
        { "afterHour1", "afterHours0", "afterHours1", "afterHours2", 1, "1 Stunde" },
        { "afterHour1", "afterHours0", "afterHours1", "afterHours2", 12, "12 Stunden" },
        { "afterHour1", "afterHours0", "afterHours1", "afterHours2", 21, "21 Stunden" },
        { "afterHour1", "afterHours0", "afterHours1", "afterHours2", 3, "3 Stunden" },
        { "afterDay1", "afterDays0", "afterDays1", "afterDays2", 1, "1 Tag" },
        { "afterDay1", "afterDays0", "afterDays1", "afterDays2", 5, "5 Tagen" },
        { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2", 1, "1 Woche" },
        { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2", 22, "22 Wochen" },
        { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2", 1, "vor 1 Minute" },
        { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2", 2, "vor 2 Minuten" },
        { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2", 11, "vor 11 Minuten" },
        { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2", 21, "vor 21 Minuten" },
        { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2", 111, "vor 111 Minuten" },
        { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2", 1,
          "1 Sticker im Set" },
        { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2", 5,
          "5 Sticker im Set" },
        { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2", 3,
          "3 Stickers im Set" },
    };
    for (const CountCase &c : cases) {
        const std::string &key = choosePlural(c.n, c.one, c.many, c.endsInOne, c.few);
        EXPECT_EQ(textOf(kLocale, key.c_str(), { QString::number(c.n) }).toStdString(), c.expected)
            << key << " " << c.n;
    }
    // A call's members are one word whatever their number.
    for (const qint64 n : { 1, 2, 5, 21 }) {
        // A copy and not a reference, because the four strings are temporaries that are gone when
        // the statement ends. Naming std::string gives the literals, arrays of different lengths,
        // one common type.
        const std::string key = choosePlural<std::string>(n, "member", "membersFromFive",
                                                          "membersOne", "membersBeforeFive");
        EXPECT_EQ(textOf(kLocale, key.c_str()).toStdString(), "Teilnehmer") << n;
    }
}

TEST_F(CatalogueTest, GermanTemplatesUseEveryArgumentOnceInOrder)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        const QStringList markers = markersFor(key);
        // Starts at -1 so that a marker at index 0 passes. In "{1} hat {2} aus dem Chat entfernt"
        // the markers stand at 0 and 8, each past the one before. A missing marker is found at -1
        // and fails both checks.
        qsizetype last = -1;
        for (const QString &marker : markers) {
            EXPECT_EQ(text.count(marker), 1) << key << " " << marker.toStdString();
            EXPECT_GT(text.indexOf(marker), last) << key << " " << marker.toStdString();
            last = text.indexOf(marker);
        }
    });
}

// Beyond these, a text equal to English would be one left untranslated.
TEST_F(CatalogueTest, GermanTextsEqualToEnglishAreTheKnownOnes)
{
    const std::set<std::string> expected {
        "addContactHint",
        "appTitle",
        "bluetooth",
        "colorsTitleStandard",
        "contactListChats",
        "drawerChannels",
        "drawerFaq",
        "gifs",
        "groupChatStatusModerator",
        "mediaMessageMarkLinkChannel",
        "mediaMessageMarkSticker",
        "mediaMessageMarkVideo",
        "online",
        "percents",
        "postContent",
        "profileTabTitleLinks",
        "profileTabTitleMedia",
        "smiles",
        "stickers",
        "timeUnitMinute",
        "vxId",
        // The same word in German, or the product's or maker's name with a value.
        "appVersion",
        "haldercot",
        "informationButton",
        "videoButton",
    };
    // Equality works both ways: a text that becomes equal to English fails until it is listed, and
    // a listed one fails once its wording differs.
    EXPECT_EQ(keysEqualToEnglish(), expected);
}

TEST_F(CatalogueTest, GermanNamesTheProductWhereEnglishDoes)
{
    // A letter straight after the name marks an inflected or joined form: "Vantreluxs" fails,
    // while "Vantrelux ID" passes because a blank follows.
    const QRegularExpression inflected(QStringLiteral("Vantrelux\\p{L}"));
    forEachText(kLocale, [&](const char *key, const QString &text) {
        const bool english
            = englishText(*keyNamed(key), markersFor(key)).contains(QStringLiteral("Vantrelux"));
        // "Ich stimme zu" leaves the name out, so this key expects none, whatever the English text
        // says.
        const bool expected = english && qstrcmp(key, "iAcceptLabel") != 0;
        EXPECT_EQ(text.contains(QStringLiteral("Vantrelux")), expected) << key;
        EXPECT_FALSE(text.contains(inflected)) << key;
    });
}

// Latin letters with umlauts and ß; the user is spoken to informally, with capitalised
// pronouns except in the busy reply, which goes to someone else.
TEST_F(CatalogueTest, GermanLettersAndFormOfAddress)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        germanCharacterRules(catalogueText(key, text));
    });
}

TEST_F(CatalogueTest, GermanCatalogueIsReusedAfterAnotherLanguage)
{
    S::load(Locale(QStringLiteral("de"), QString()));
    // Kept for its address: finding the same one after the round trip shows that no second German
    // catalogue has taken its place.
    const Catalogue *first = findExact(QStringLiteral("de"));
    const QString before = S::userKickMemberChat("Anna", "Ben");
    S::load(Locale(QStringLiteral("cs"), QString()));
    // Proves that the switch took effect; without it the checks below would pass even if the later
    // loads did nothing.
    EXPECT_NE(S::userKickMemberChat("Anna", "Ben"), before);
    S::load(Locale(QStringLiteral("de"), QString()));
    EXPECT_EQ(findExact(QStringLiteral("de")), first);
    EXPECT_EQ(S::userKickMemberChat("Anna", "Ben"), before);
    // The check above would hold even if both loads gave the same wrong text, so the wording is
    // pinned here.
    EXPECT_EQ(before, QStringLiteral("Anna hat Ben aus dem Chat entfernt"));
}

} // namespace

void germanCharacterRules(const CheckedText &t)
{
    // The doubled negation reads as "a letter, but none of these": "é" is caught, "ü" passes, and
    // digits, blanks and punctuation pass because they are no letters.
    static const QRegularExpression foreignLetter(QStringLiteral("[^\\P{L}A-Za-zÄÖÜäöüß]"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    // Case matters here: "sie" passes, but "Sie" is refused even at the start of a sentence, where
    // it could mean "they".
    static const QRegularExpression formal(
        QStringLiteral("\\b(Sie|Ihnen|Ihr|Ihre|Ihren|Ihrem|Ihrer|Ihres)\\b"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression lowerInformal(QStringLiteral("\\b(du|dich|dir|dein\\w*)\\b"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    EXPECT_FALSE(t.text.contains(foreignLetter)) << t.key;
    EXPECT_FALSE(t.text.contains(formal)) << t.key;
    // Holds in both directions: the busy reply must keep its small "dich", and any other text with
    // such a word fails.
    EXPECT_EQ(t.text.contains(lowerInformal), qstrcmp(t.key, "busyMessageText") == 0) << t.key;
}

} // namespace vx::l10n::test
