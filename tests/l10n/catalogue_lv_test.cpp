/*
 * Checks the Latvian texts of the catalogue in three ways: exact wording for chosen keys,
 * agreement of counted nouns with their number, and character rules run over the texts that
 * forEachText delivers. Expected texts sit in tables and are compared with what textOf returns for
 * "lv"; both sides are escaped by visible first, so a wrong kind of space shows up in a failure.
 * Counted texts first go through choosePlural, which picks the key for the number. The character
 * rules work on unfilled texts and live in one function, shared by the test here and a wrapper
 * with external linkage.
 */
#include "catalogue_fixture.h"

#include "l10n/plural.h"

#include <string>

namespace vx::l10n::test {
namespace {

// Kept in the unnamed namespace like the helpers below, because the tests of other locales declare
// the same names in vx::l10n::test, Family even with other member types.
constexpr const char *kLocale = "lv";

// Failure output that shows invisible characters and so tells a no-break space from a blank.
std::string visible(const QString &text)
{
    std::string out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A real backslash is doubled, so that a text holding one before "u00a0" does not read
        // like an escaped no-break space.
        if (u == u'\\')
            out += "\\\\";
        else if (u < 0x20 || u == 0x00A0 || (u >= 0x2000 && u <= 0x200F) || u == 0x202F
                 || u == 0xFEFF)
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0')).toStdString();
        else
            out += QString(c).toStdString();
    }
    return out;
}

struct Exact
{
    const char *key;
    QStringList args;
    QString expected;
};

void expectExact(const Exact &c)
{
    // Both sides are escaped, so the comparison and the failure output use the same form. EXPECT
    // rather than ASSERT lets the remaining rows run after a mismatch.
    EXPECT_EQ(visible(textOf(kLocale, c.key, c.args)), visible(c.expected)) << c.key;
}

TEST_F(CatalogueTest, LatvianTextsAreExact)
{
    // Arguments fill the places of a text by position, and "Anna, Pēteris" is a single argument
    // with a comma inside. Both typingFew rows expect the same result because the Latvian text has
    // no place for the third argument: "3" and "{3}" vanish alike.
    const Exact cases[] = {
        // Argument order: inviteUserToChat names the inviter first, typingFew drops the count.
        { "inviteUserToChat",
          { "Anna, Pēteris", "Jānis" },
          QStringLiteral("Jānis uzaicināja Anna, Pēteris čatā") },
        { "typingFew", { "Anna", "Jānis", "3" }, QStringLiteral("Anna, Jānis un citi raksta") },
        { "typingFew", { "Anna", "Jānis", "{3}" }, QStringLiteral("Anna, Jānis un citi raksta") },
        { "typingTwo", { "Anna", "Jānis" }, QStringLiteral("Anna un Jānis raksta") },
        { "typingOne", { "Anna" }, QStringLiteral("Anna raksta") },
        { "indexOfAmount", { "2", "5" }, QStringLiteral("2 no 5") },
        { "userKickMemberChat", { "Anna", "Jānis" }, QStringLiteral("Anna noņēma Jānis no čata") },
        { "wizardSteps", { "1", "3" }, QStringLiteral("1. darbība no 3:") },
        // No-break spaces: the week forms and personalIdTitle only.
        { "afterWeek1", { "1" }, QStringLiteral("1\u00A0nedēļa") },
        { "afterWeeks0", { "5" }, QStringLiteral("5\u00A0nedēļas") },
        { "afterWeeks2", { "3" }, QStringLiteral("3\u00A0nedēļas") },
        { "afterDays0", { "5" }, QStringLiteral("5 dienas") },
        { "personalIdTitle", {}, QStringLiteral("Mainīt Vantrelux\u00A0ID") },
        // Edges and units.
        { "groupChatInviteMessage",
          { "Anna" },
          QStringLiteral("Anna uzaicināja jūs grupas čatā ") },
        { "percents", { "40" }, QStringLiteral("40%") },
        { "fileIsTooLarge",
          { "100" },
          QStringLiteral("Izvelētam failam jābūt ne lielākam par 100 MB") },
        { "closeIn", { "5" }, QStringLiteral("Aizvērt pēc: 5 sek") },
        { "phoneSendAgainTimer", { "30" }, QStringLiteral("Nosūtiet vēlreiz 30 sek.") },
        { "phoneApproveResend", { "30" }, QStringLiteral("Atkārtoti nosūtīt pieejams 30 s") },
        { "timeUnitDay", {}, QStringLiteral("d.") },
        { "timeUnitHour", {}, QStringLiteral("st.") },
        { "timeUnitMinute", {}, QStringLiteral("min") },
        { "timeUnitSecond", {}, QStringLiteral("sek.") },
        { "deleteChannelConfirmation", {}, QStringLiteral("JĀ") },
        // English kept inside the catalogue.
        { "upsupportedDevice",
          {},
          QStringLiteral("Unable to obtain push notifications token. Restart the application or "
                         "phone and try again") },
        { "shareTo", {}, QStringLiteral("Share in ...") },
        { "descriptionWithMaxLength", { "180" }, QStringLiteral("Apraksts (180 symbols)") },
        { "scanQR", {}, QStringLiteral("Noskenēt ID QR-code") },
        { "shareQR", {}, QStringLiteral("Dalīties ar ID caur QR-Code") },
        { "appVersion", { "2.4.1" }, QStringLiteral("Vantrelux 2.4.1") },
        { "haldercot", { "Labs" }, QStringLiteral("Haldercot Labs") },
        { "releaseDate", {}, QStringLiteral("29.July.2024") },
        // The tray entry keeps the preposition at its end.
        { "trayQuit", {}, QStringLiteral("Iziet no") },
    };
    for (const Exact &c : cases)
        expectExact(c);
}

// Texts the interface builds from two entries of the catalogue.
TEST_F(CatalogueTest, LatvianJoinedTextsReadWell)
{
    // The quotation marks come from the argument, not from the template: "create" gives Izveidot,
    // which goes in as "Izveidot" with its marks. A template that brought its own marks would
    // double them and fail the row. The confirmation word in the first row goes in bare, since the
    // reader has to type it.
    const auto quoted = [](const char *key) {
        return '"' + textOf(kLocale, key) + '"';
    };
    const Exact cases[] = {
        { "deleteChannelGuide",
          { textOf(kLocale, "deleteChannelConfirmation") },
          QStringLiteral("Lai apstiprinātu dzēšanu, ievadiet JĀ tālāk esošajā ierakstā un "
                         "nospiediet DELETE") },
        { "pressToCreateChannel",
          { quoted("create") },
          QStringLiteral("Nospiediet pogu \"Izveidot\", lai izveidotu savu kanālu") },
        { "pressToSeeAll",
          { quoted("channelListAll") },
          QStringLiteral("Pārejiet uz cilni \"Visi\" lai redzētu kas jūs varētu interesēt") },
        { "pressToSeeMy",
          { quoted("channelListMy") },
          QStringLiteral("Pārejiet uz cilni \"Mani\", lai izveidotu savu kanālu") },
    };
    for (const Exact &c : cases)
        expectExact(c);
}

// The members stand in the order in which choosePlural takes them. The families below are filled
// by position, so two swapped keys would compile and yield the wrong text.
struct Family
{
    std::string one, many, endsInOne, few;
};

// The text shown for n: a template family gets n as its argument, the member family (fixed
// texts) follows n and a blank.
QString counted(const Family &f, qint64 n)
{
    // The four strings belong to f, which outlives this call, so key can be held by reference up
    // to the last textOf.
    const std::string &key = choosePlural(n, f.one, f.many, f.endsInOne, f.few);
    const QString number = QString::number(n);
    // The result is tested before it is used as an index into kKeys. A name that matches no key
    // therefore skips the lookup and goes on to the template path below.
    const std::optional<Key> k = keyNamed(key.c_str());
    if (k && kKeys[static_cast<std::size_t>(*k)].args == 0)
        return number + ' ' + textOf(kLocale, key.c_str());
    // Here the template itself decides what stands between number and noun. That is how 5 weeks
    // get a no-break space while "5 dienas" has a plain one.
    return textOf(kLocale, key.c_str(), { number });
}

// A number ending in 1 (but not 11) takes the singular in Latvian, every other number the plural.
TEST_F(CatalogueTest, LatvianCountsAgreeWithTheirNoun)
{
    const Family days { "afterDay1", "afterDays0", "afterDays1", "afterDays2" };
    const Family hours { "afterHour1", "afterHours0", "afterHours1", "afterHours2" };
    const Family weeks { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2" };
    const Family minutes { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2" };
    const Family stickers { "stickerInPack1", "stickersInPack0", "stickersInPack1",
                            "stickersInPack2" };
    const Family members { "member", "membersFromFive", "membersOne", "membersBeforeFive" };
    struct Case
    {
        // A reference, so the families must be declared before the table and live as long as it
        // does.
        const Family &family;
        qint64 n;
        QString expected;
    };
    // The rows to watch are 11, 21 and 31: 21 and 31 end in 1 and take the singular (21 diena, 31
    // stunda), while 11 takes the plural (11 dienas). Zero is plural too.
    const Case cases[] = {
        { days, 1, QStringLiteral("1 diena") },
        { days, 0, QStringLiteral("0 dienas") },
        { days, 11, QStringLiteral("11 dienas") },
        { days, 21, QStringLiteral("21 diena") },
        { days, 22, QStringLiteral("22 dienas") },
        { days, 25, QStringLiteral("25 dienas") },
        { hours, 1, QStringLiteral("1 stunda") },
        { hours, 12, QStringLiteral("12 stundas") },
        { hours, 31, QStringLiteral("31 stunda") },
        { hours, 3, QStringLiteral("3 stundas") },
        { weeks, 1, QStringLiteral("1\u00A0nedēļa") },
        { weeks, 21, QStringLiteral("21\u00A0nedēļa") },
        { weeks, 2, QStringLiteral("2\u00A0nedēļas") },
        { weeks, 5, QStringLiteral("5\u00A0nedēļas") },
        { minutes, 1, QStringLiteral("1 minūti atpakaļ") },
        { minutes, 3, QStringLiteral("3 minūtes atpakaļ") },
        { minutes, 11, QStringLiteral("11 minūtes atpakaļ") },
        { minutes, 21, QStringLiteral("21 minūti atpakaļ") },
        { stickers, 0, QStringLiteral("0 uzlīmes komplektā") },
        { stickers, 1, QStringLiteral("1 uzlīme komplektā") },
        { stickers, 21, QStringLiteral("21 uzlīme komplektā") },
        { stickers, 24, QStringLiteral("24 uzlīmes komplektā") },
        { members, 2, QStringLiteral("2 Dalībnieki") },
        { members, 5, QStringLiteral("5 Dalībnieki") },
        { members, 21, QStringLiteral("21 Dalībnieks") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(visible(counted(c.family, c.n)), visible(c.expected))
            << c.family.one << " " << c.n;
}

// Layout rules for every text: no line breaks or doubled blanks, fixed texts without blank edges,
// no-break spaces only where they belong, and letters of the Latin script.
void latvianCharacters(const CheckedText &checked)
{
    // Built once, although the function runs again for each text.
    static const QStringList nbspKeys
        = { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2", "personalIdTitle" };
    const char *key = checked.key;
    const QString &text = checked.text;
    const bool fixed = checked.args == 0;
    EXPECT_FALSE(text.contains('\n')) << key;
    EXPECT_FALSE(text.contains(QStringLiteral("  "))) << key;
    // Templates are left out because one of them needs its blank: groupChatInviteMessage ends in a
    // space after "čatā", as the exact test expects.
    if (fixed) {
        EXPECT_FALSE(text.startsWith(' ') || text.endsWith(' ')) << key;
    }
    // Works in both directions: a listed key that loses its no-break space fails just like an
    // unlisted key that gains one. A new text with U+00A0 has to be added to nbspKeys.
    EXPECT_EQ(text.contains(QChar(0x00A0)), nbspKeys.contains(QLatin1String(key))) << key;
    for (const QChar c : text) {
        // Digits, blanks, punctuation and the braces of a placeholder belong to no single script
        // and would fail the comparison, so only letters are tested. Letters with marks such as ā
        // or ņ count as Latin.
        if (c.isLetter()) {
            EXPECT_EQ(c.script(), QChar::Script_Latin) << key << " " << visible(c);
        }
    }
}

TEST_F(CatalogueTest, LatvianCharacterRules)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        latvianCharacters(catalogueText(key, text));
    });
}

} // namespace

// Stands outside the unnamed namespace and so can be linked from another source file, which can
// run the same rules on a CheckedText of its own.
void latvianCharacterRules(const CheckedText &t)
{
    latvianCharacters(t);
}

} // namespace vx::l10n::test
