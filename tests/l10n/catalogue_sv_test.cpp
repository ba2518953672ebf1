/*
 * Holds the Swedish texts of the catalogue to exact wording, to readable sentences when one entry
 * is put into another, to the right noun form after a number and to Latin letters. Table rows go
 * through expectExact, which fills the text with textOf and compares both sides after visible has
 * escaped them. For counts, choosePlural picks the key and counted decides whether the number is
 * an argument or stands before the text. The character rule lives in swedishCharacters, which the
 * test over forEachText and the externally linked swedishCharacterRules both call.
 */
#include "catalogue_fixture.h"

#include "l10n/plural.h"

#include <string>

namespace vx::l10n::test {
namespace {

constexpr const char *kLocale = "sv";

// Failure output that shows invisible characters and so tells a no-break space from a blank.
std::string visible(const QString &text)
{
    std::string out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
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
    // EXPECT_EQ does not end the test on a mismatch, so one run reports each wrong row of a table,
    // and the key names the row.
    EXPECT_EQ(visible(textOf(kLocale, c.key, c.args)), visible(c.expected)) << c.key;
}

TEST_F(CatalogueTest, SwedishTextsAreExact)
{
    // Some rows pin what the character rule would let through: upsupportedDevice is an English
    // sentence in Latin letters, and swedishCharacters does not look at the line breaks of
    // donationDescription. lastBackupFound gets an argument that has braces itself and must come
    // out unchanged.
    const Exact cases[] = {
        { "typingFew", { "Anna", "Erik", "2" }, QStringLiteral("Anna, Erik och 2 fler skriver") },
        { "typingTwo", { "Anna", "Erik" }, QStringLiteral("Anna och Erik skriver") },
        { "inviteUserToChat",
          { "Anna, Olle", "Erik" },
          QStringLiteral("Anna, Olle har bjudits in till chatten av Erik") },
        { "indexOfAmount", { "2", "5" }, QStringLiteral("2 av 5") },
        { "percents", { "40" }, QStringLiteral("40%") },
        { "closeIn", { "5" }, QStringLiteral("Stängs om: 5 sek") },
        { "phoneSendAgainTimer", { "30" }, QStringLiteral("Skicka igen om 30 sek.") },
        // Three lines, the first two ending in a blank before the break.
        { "donationDescription",
          {},
          QStringLiteral("Tack för att du använder Vantrelux Messenger. \nVantrelux är gratis, "
                         "men vi uppskattar alla donationer som går till att förbättra "
                         "produkten. \nDu kan stödja vår personal med en kopp kaffe.") },
        { "upsupportedDevice",
          {},
          QStringLiteral("Unable to obtain push notifications token. Restart the application or "
                         "phone and try again") },
        { "releaseDate", {}, QStringLiteral("29.July.2024") },
        // A blank before the hyphen, in both texts.
        { "phoneSmsCode", {}, QStringLiteral("SMS -kod") },
        { "phoneApproveInfo",
          { "+46 70 123" },
          QStringLiteral("Ange SMS -koden som skickades till +46 70 123") },
        { "timeUnitDay", {}, QStringLiteral("Dagar") },
        { "timeUnitHour", {}, QStringLiteral("Tim") },
        { "timeUnitMinute", {}, QStringLiteral("min") },
        { "timeUnitSecond", {}, QStringLiteral("sek") },
        { "deleteChannelConfirmation", {}, QStringLiteral("JA") },
        { "appVersion", { "2.4.1" }, QStringLiteral("Vantrelux 2.4.1") },
        { "haldercot", { "Labs" }, QStringLiteral("Haldercot Labs") },
        // Status texts that must say what they mean.
        { "callConnecting", {}, QStringLiteral("Ansluter...") },
        { "typing", {}, QStringLiteral("skriver") },
        { "lastBackupFound", { "{X}" }, QStringLiteral("Hittade säkerhetskopia från: {X}") },
        { "pinnedMessageInList", { "3" }, QStringLiteral("Fäst meddelande (totalt: 3)") },
        { "deleteLocallyWarnNoBackup",
          {},
          QStringLiteral("Varning! Du kan inte återvända till Vantrelux med detta användar-ID "
                         "utan en sparad säkerhetskopia. Det rekommenderas att du skapar en "
                         "säkerhetskopia för säkerhets skull") },
    };
    for (const Exact &c : cases)
        expectExact(c);
}

// Texts the interface builds from two entries of the catalogue.
TEST_F(CatalogueTest, SwedishJoinedTextsReadWell)
{
    // The quotes round a button or tab name come in with the argument; if the sentence had its own
    // as well, they would appear twice.
    const auto quoted = [](const char *key) {
        return '"' + textOf(kLocale, key) + '"';
    };
    const Exact cases[] = {
        { "deleteChannelGuide",
          { textOf(kLocale, "deleteChannelConfirmation") },
          QStringLiteral("För att bekräfta borttagningen, skriv in JA i posten nedan och tryck på "
                         "RADERA") },
        { "pressToCreateChannel",
          { quoted("create") },
          QStringLiteral("Tryck på knappen \"Skapa\" för att skapa en egen kanal") },
        { "pressToSeeAll",
          { quoted("channelListAll") },
          QStringLiteral("Gå till fliken \"Alla\" och se om något intresserar dig") },
        { "pressToSeeMy",
          { quoted("channelListMy") },
          QStringLiteral("Gå till fliken \"Mina\" för att skapa din egen kanal") },
        { "permissionDenied",
          { textOf(kLocale, "camera") },
          QStringLiteral("Tillåta åtkomst till kamera i användningsinställningarna") },
    };
    for (const Exact &c : cases)
        expectExact(c);
}

// The member order is the argument order of choosePlural: the form for 1, the general plural, the
// form for 21 and the like, the form for 2 and the like.
struct Family
{
    std::string one, many, endsInOne, few;
};

// The text shown for n: a template family gets n as its argument, the member family (fixed
// texts) follows n and a blank.
QString counted(const Family &f, qint64 n)
{
    // key is a reference that is read until the end of the function; f keeps the four strings
    // alive for that long.
    const std::string &key = choosePlural(n, f.one, f.many, f.endsInOne, f.few);
    const QString number = QString::number(n);
    const std::optional<Key> k = keyNamed(key.c_str());
    // The minute texts show why templates take n as an argument: in för 3 minuter sedan the number
    // stands inside the text, where a prefix could not put it. The member texts have no place for
    // it, so 5 is written before Deltagare.
    if (k && kKeys[static_cast<std::size_t>(*k)].args == 0)
        return number + ' ' + textOf(kLocale, key.c_str());
    return textOf(kLocale, key.c_str(), { number });
}

// Swedish has the singular for 1 alone; 0, 21 and every other number take the plural.
TEST_F(CatalogueTest, SwedishCountsAgreeWithTheirNoun)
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
        // A reference, so the families above must be declared before the table and outlive it. Its
        // first key in the failure message tells which noun went wrong.
        const Family &family;
        qint64 n;
        QString expected;
    };
    // 1 and 21 must reach different keys, as 1 dag and 21 dagar differ, though Russian has the
    // same noun for both. The endsInOne entry, such as afterDays1, therefore has to hold the
    // plural in Swedish.
    const Case cases[] = {
        { days, 1, QStringLiteral("1 dag") },
        { days, 2, QStringLiteral("2 dagar") },
        { days, 5, QStringLiteral("5 dagar") },
        { days, 21, QStringLiteral("21 dagar") },
        { hours, 1, QStringLiteral("1 timme") },
        { hours, 12, QStringLiteral("12 timmar") },
        { hours, 21, QStringLiteral("21 timmar") },
        { weeks, 1, QStringLiteral("1 vecka") },
        { weeks, 3, QStringLiteral("3 veckor") },
        { weeks, 31, QStringLiteral("31 veckor") },
        { minutes, 1, QStringLiteral("för 1 minut sedan") },
        { minutes, 3, QStringLiteral("för 3 minuter sedan") },
        { minutes, 11, QStringLiteral("för 11 minuter sedan") },
        { minutes, 21, QStringLiteral("för 21 minuter sedan") },
        { stickers, 0, QStringLiteral("0 dekaler i set") },
        { stickers, 1, QStringLiteral("1 dekal i set") },
        { stickers, 5, QStringLiteral("5 dekaler i set") },
        { stickers, 21, QStringLiteral("21 dekaler i set") },
        { stickers, 22, QStringLiteral("22 dekaler i set") },
        { members, 2, QStringLiteral("2 Deltagare") },
        { members, 5, QStringLiteral("5 Deltagare") },
        { members, 21, QStringLiteral("21 Deltagare") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(visible(counted(c.family, c.n)), visible(c.expected))
            << c.family.one << " " << c.n;
}

// Every letter of the catalogue is of the Latin script.
void swedishCharacters(const CheckedText &checked)
{
    const char *key = checked.key;
    const QString &text = checked.text;
    // Digits, blanks, punctuation and the braces of a place such as {1} are skipped. å, ä and ö
    // belong to the Latin script and pass, while a Cyrillic look-alike of a or o fails.
    for (const QChar c : text) {
        if (c.isLetter()) {
            EXPECT_EQ(c.script(), QChar::Script_Latin) << key << " " << visible(c);
        }
    }
}

TEST_F(CatalogueTest, SwedishCharacterRules)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        swedishCharacters(catalogueText(key, text));
    });
}

} // namespace

// Lets other code put a single text through the same check. The args of t are not read, so key and
// text are what matters.
void swedishCharacterRules(const CheckedText &t)
{
    swedishCharacters(t);
}

} // namespace vx::l10n::test
