/*
 * Holds the Bulgarian catalogue to its agreed wording, plural forms, argument order, product name,
 * letters and polite address. Fixed tables are read with textOf, the count table first letting
 * choosePlural pick the key. The remaining tests visit the catalogue through forEachText, with
 * markers in place of arguments, and set each text against its English template. Script and
 * address are judged by bulgarianCharacterRules, defined after the tests. Some texts are
 * deliberately left in English, and they are listed by key so that others stand out.
 */
#include "catalogue_fixture.h"

#include "l10n/plural.h"

#include <QRegularExpression>
#include <QSet>

#include <set>

#include <string>

namespace vx::l10n::test {
namespace {

const char *const kLocale = "bg";

struct TextCase
{
    const char *key;
    QStringList args;
    const char *expected;
};

// The count n is used twice: it selects one of the four keys and then fills {1} in the text found.
struct CountCase
{
    // The family: singular, ending 0, ending 1, ending 2.
    std::string one, many, endsInOne, few;
    qint64 n;
    const char *expected;
};

QStringList markersFor(const char *key)
{
    QStringList markers;
    for (int n = 1; n <= kKeys[static_cast<std::size_t>(*keyNamed(key))].args; ++n)
        markers << QStringLiteral("{%1}").arg(n);
    return markers;
}

// Both sides carry markers instead of values, so a text such as appVersion, a name followed by an
// argument, can be compared with English without inventing a version.
std::set<std::string> keysEqualToEnglish()
{
    std::set<std::string> keys;
    forEachText(kLocale, [&](const char *key, const QString &text) {
        if (text == englishText(*keyNamed(key), markersFor(key)))
            keys.insert(key);
    });
    return keys;
}

TEST_F(CatalogueTest, BulgarianTextsKeepTheirExactForm)
{
    // The order of the names depends on the key: in inviteUserToChat the first person is the one
    // invited and the second the inviter, while in userKickMemberChat the first is the one who
    // acts. Swapping them keeps the sentence valid but reverses its meaning.
    const TextCase cases[] = {
        { "typingFew", { "Ana", "Ivan", "4" }, "Ana, Ivan и 4 други пишат" },
        { "typingTwo", { "Ana", "Ivan" }, "Ana и Ivan пишат" },
        { "typingOne", { "Ana" }, "Ana пише" },
        { "indexOfAmount", { "3", "10" }, "3 от 10" },
        { "inviteUserToChat", { "Ana", "Ivan" }, "Ana е поканен в чата от Ivan" },
        { "userKickMemberChat", { "Ana", "Ivan" }, "Ana изгони Ivan от чата" },
        { "percents", { "42" }, "42%" },
        { "shareId", {}, "Share ID" },
        { "vantreluxIdLabel", {}, "Vantrelux ID:" },
        { "releaseDate", {}, "29.July.2024" },
        { "upsupportedDevice",
          {},
          "Unable to obtain push notifications token. Restart the application or phone and "
          "try again" },
        { "sipCallMobileAndLandline",
          {},
          "Можете да се обаждате на мобилни и стационарни телефони" },
        { "appTitle", {}, "Vantrelux" },
        { "addContactHint", {}, "Vantrelux ID" },
        // The caller puts the inviter's name right after another text.
        { "groupChatInviteMessage", { "Ana" }, " Ana ви покани в груповия чат" },
        // The version number follows directly.
        { "version", {}, "Версия " },
        { "registerTitle", {}, "Въведете потребителско име, за да се\u00A0регистрирате" },
        { "busyMessageText", {}, "Зает съм, ще ви се обадя по-късно" },
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args).toStdString(), c.expected) << c.key;
}

// Every count above 1 takes the plural or, for masculine things, the count form.
TEST_F(CatalogueTest, BulgarianCountedTextsFitTheirCount)
{
    // The minute rows use 1, 2, 5 and 21 to reach the four keys of a family. The last three must
    // all read "минути", although they come from different entries, so changing one entry alone is
    // noticed.
    const CountCase cases[] = {
        { "afterDay1", "afterDays0", "afterDays1", "afterDays2", 1, "1 ден" },
        { "afterDay1", "afterDays0", "afterDays1", "afterDays2", 21, "21 дни" },
        { "afterHour1", "afterHours0", "afterHours1", "afterHours2", 1, "1 час" },
        { "afterHour1", "afterHours0", "afterHours1", "afterHours2", 2, "2 часа" },
        { "afterHour1", "afterHours0", "afterHours1", "afterHours2", 15, "15 часа" },
        { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2", 1, "1 седмица" },
        { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2", 3, "3 седмици" },
        { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2", 1, "преди 1 минута" },
        { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2", 2, "преди 2 минути" },
        { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2", 5, "преди 5 минути" },
        { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2", 21, "преди 21 минути" },
        { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2", 1,
          "1 стикер в пакета" },
        { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2", 3,
          "3 стикера в пакета" },
        { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2", 12,
          "12 стикера в пакета" },
        { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2", 21,
          "21 стикера в пакета" },
    };
    for (const CountCase &c : cases) {
        // The reference is good for the whole loop body, as the strings passed in belong to the
        // table row.
        const std::string &key = choosePlural(c.n, c.one, c.many, c.endsInOne, c.few);
        EXPECT_EQ(textOf(kLocale, key.c_str(), { QString::number(c.n) }).toStdString(), c.expected)
            << key << " " << c.n;
    }
    // A call shows the count, a blank and the word.
    const struct
    {
        qint64 n;
        const char *shown;
    } members[] = { { 1, "1 член" }, { 2, "2 членове" }, { 5, "5 членове" } };
    for (const auto &m : members) {
        // The literals become temporary strings that end with this statement, so the result is
        // kept as a copy and not as a reference.
        const std::string key = choosePlural<std::string>(m.n, "member", "membersFromFive",
                                                          "membersOne", "membersBeforeFive");
        // The member texts take no argument, so the number is put in front here: 2, a blank and
        // "членове" give "2 членове".
        EXPECT_EQ((QString::number(m.n) + u' ' + textOf(kLocale, key.c_str())).toStdString(),
                  m.shown);
    }
}

TEST_F(CatalogueTest, BulgarianTemplatesUseEveryArgumentOnceInOrder)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        // A missing marker gives index -1, which fails both checks and resets the bound, so the
        // next marker is not blamed for it.
        qsizetype last = -1;
        for (const QString &marker : markersFor(key)) {
            EXPECT_EQ(text.count(marker), 1) << key << " " << marker.toStdString();
            EXPECT_GT(text.indexOf(marker), last) << key << " " << marker.toStdString();
            last = text.indexOf(marker);
        }
    });
}

// Beyond these, a text equal to English would be one left untranslated.
TEST_F(CatalogueTest, BulgarianTextsEqualToEnglishAreTheKnownOnes)
{
    const std::set<std::string> expected {
        "addContactHint",
        "appTitle",
        "bluetooth",
        "drawerFaq",
        "gifs",
        "percents",
        "releaseDate",
        "shareId",
        "upsupportedDevice",
        "vantreluxIdLabel",
        "vxId",
        // The product's or maker's name alone or with a value.
        "appVersion",
        "drawerVantreluxId",
        "haldercot",
    };
    EXPECT_EQ(keysEqualToEnglish(), expected);
}

TEST_F(CatalogueTest, BulgarianNamesTheProductInLatinWhereEnglishDoes)
{
    // A letter straight after the name means an ending was attached. The contains check below
    // can't see that, since an inflected form still includes the bare name; "Vantrelux ID" has a
    // blank there and passes.
    const QRegularExpression inflected(QStringLiteral("Vantrelux\\p{L}"));
    forEachText(kLocale, [&](const char *key, const QString &text) {
        const bool english
            = englishText(*keyNamed(key), markersFor(key)).contains(QStringLiteral("Vantrelux"));
        // This one text speaks of calls to mobiles and landlines without the product's name, as
        // its row in the exact table shows. The comparison is for equality, so adding the name
        // there would fail as well.
        const bool expected = english && qstrcmp(key, "sipCallMobileAndLandline") != 0;
        EXPECT_EQ(text.contains(QStringLiteral("Vantrelux")), expected) << key;
        EXPECT_FALSE(text.contains(inflected)) << key;
    });
}

// Cyrillic letters, Latin only for names and abbreviations; the user is addressed in the
// polite plural.
TEST_F(CatalogueTest, BulgarianLettersAndFormOfAddress)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        bulgarianCharacterRules(catalogueText(key, text));
    });
}

} // namespace

// Defined outside the unnamed namespace, because the test above already calls it through a
// declaration from the included header.
void bulgarianCharacterRules(const CheckedText &t)
{
    const auto options = QRegularExpression::UseUnicodePropertiesOption;
    static const QRegularExpression foreignLetter(
        QStringLiteral("[^\\P{L}\\p{Cyrillic}\\p{Latin}]"), options);
    static const QRegularExpression latinWord(QStringLiteral("\\p{Latin}+"), options);
    // The word boundaries keep "стикер" from matching through the "ти" inside it. They work for
    // Cyrillic only because of the Unicode option: without it these letters are not word
    // characters and a boundary would not be found between "ти" and a blank.
    static const QRegularExpression informal(
        QStringLiteral("\\b(ти|теб|тебе|твой|твоя|твоят|твое|твоето|твои|твоите)\\b"),
        options | QRegularExpression::CaseInsensitiveOption);
    // Names and abbreviations allowed in any text, with exact case. "Share" is not among them;
    // shareId passes only because it equals the English text.
    static const QSet<QString> names { "Vantrelux", "Haldercot", "ID",  "VX", "QR",
                                       "SMS",       "MB",        "REC", "IP" };
    // Both checks come before the return, so they apply to texts kept in English as well.
    EXPECT_FALSE(t.text.contains(foreignLetter)) << t.key;
    EXPECT_FALSE(t.text.contains(informal)) << t.key;
    // A text equal to English keeps its English words.
    if (t.text == t.english)
        return;
    // Works on a copy, so the single letters added for one key do not become allowed in other
    // texts.
    QSet<QString> allowed = names;
    if (qstrcmp(t.key, "personalIdDescription") == 0)
        allowed << "a"
                << "z"; // "(a-z)"
    for (const QRegularExpressionMatch &m : latinWord.globalMatch(t.text))
        EXPECT_TRUE(allowed.contains(m.captured())) << t.key << " " << m.captured().toStdString();
}

} // namespace vx::l10n::test
