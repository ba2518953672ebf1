/*
 * Checks the Mongolian texts of the catalogue: exact wording, sentences joined from two entries,
 * counted texts and the characters used. Table rows are looked up through textOf for "mn" and
 * compared in the escaped form that visible produces. Counted texts pass through choosePlural, and
 * a fixed text gets its number put in front. The character rules cut each text into runs of Latin
 * letters and accept a run only if it is a listed word; other letters must be Cyrillic. Three
 * texts kept in English skip that part but still obey the layout rules.
 */
#include "catalogue_fixture.h"

#include "l10n/plural.h"

#include <string>

namespace vx::l10n::test {
namespace {

constexpr const char *kLocale = "mn";

// Failure output that shows invisible characters and so tells a no-break space from a blank.
std::string visible(const QString &text)
{
    // The result is plain UTF-8 with escapes in it, meant for comparing and printing only; it is
    // not turned back into a QString.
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
    // The key is a plain pointer, filled from string literals in the tables below. For fixed texts
    // args stays empty.
    const char *key;
    QStringList args;
    QString expected;
};

void expectExact(const Exact &c)
{
    // The key is added to the message because the two texts alone do not tell which row of the
    // table failed.
    EXPECT_EQ(visible(textOf(kLocale, c.key, c.args)), visible(c.expected)) << c.key;
}

TEST_F(CatalogueTest, MongolianTextsAreExact)
{
    // The unit in fileIsTooLarge is written as U+041C and U+0412 because these Cyrillic capitals
    // look the same as Latin M and B, and a wrong letter could not be seen in the source. In the
    // same way saveAs spells out U+2026, which is one character, while the other rows use three
    // separate dots.
    const Exact cases[] = {
        // The one three-argument template keeps every argument.
        { "typingFew",
          { "Болд", "Сараа", "2" },
          QStringLiteral("Болд, Сараа болон 2 бичиж байна") },
        { "typingTwo", { "Болд", "Сараа" }, QStringLiteral("Болд болон Сараа бичиж байна") },
        { "typingOne", { "Болд" }, QStringLiteral("Болд бичиж байна") },
        { "inviteUserToChat",
          { "Болд", "Сараа" },
          QStringLiteral("Болд-ийг Сараа ярилцлаганд урьлаа") },
        { "userKickMemberChat",
          { "Болд", "Сараа" },
          QStringLiteral("Болд Сараа-ийг ярианаас хаслаа") },
        { "indexOfAmount", { "2", "5" }, QStringLiteral("2 5-с") },
        { "wizardSteps", { "1", "3" }, QStringLiteral("Алхам 1 3-ээс.") },
        // The argument straight after the question mark, or after one space.
        { "confirmDeleteContact",
          { "Болд" },
          QStringLiteral("Энэ хүнийг жагсаалтаас устгахыг хүсэж байна уу?Болд") },
        { "confirmDeleteGroup",
          { "Найзууд" },
          QStringLiteral("Энэ бүлгэмийг устгахыг хүсэж байна уу?Найзууд") },
        { "confirmLeaveGroup",
          { "Найзууд" },
          QStringLiteral("Энэ бүлгэмээс гарахыг хүсэж байна уу?Найзууд") },
        { "confirmDeleteChat",
          { "Болд" },
          QStringLiteral("Энэ хүнтэй харилцсан зурвасуудыг устгахыг хүсэж байна уу? Болд") },
        { "pinnedMessageInList", { "3" }, QStringLiteral("Чухал зурвас (нийт:3)") },
        // The unit in Cyrillic capitals, not the Latin MB.
        { "fileIsTooLarge",
          { "100" },
          QStringLiteral("Хавсаргаж буй мэдээ нь 100 \u041C\u0412-ээс бага байх ёстой") },
        // Ellipses: the one-character one, leading dots, and a space before the dots.
        { "saveAs", {}, QStringLiteral("\u2026. гэж хадгалах") },
        { "callConnecting", {}, QStringLiteral("...холбогдож байна") },
        { "deleteAfter", {}, QStringLiteral("...дараа устгана") },
        { "videoCallFrom", {}, QStringLiteral("...дүрст дуудлага хийж байна") },
        { "sendTo", {}, QStringLiteral("Илгээх ...") },
        { "shareTo", {}, QStringLiteral("Хуваалцах...") },
        { "loading", {}, QStringLiteral("Ачааж байна...") },
        { "callReconnecting", {}, QStringLiteral("Дахин холбогдож байна...") },
        { "waitVideoProcessing", {}, QStringLiteral("Бичлэг хийж байна...") },
        { "more", { "4" }, QStringLiteral("4 өөр...") },
        { "deleteChannelConfirmation", {}, QStringLiteral("ТИЙМ") },
        // Texts the same as English.
        { "compression", {}, QStringLiteral("Compression") },
        { "upsupportedDevice",
          {},
          QStringLiteral("Unable to obtain push notifications token. Restart the application or "
                         "phone and try again") },
        { "releaseDate", {}, QStringLiteral("29.July.2024") },
        { "appVersion", { "2.4.1" }, QStringLiteral("Vantrelux 2.4.1") },
        { "percents", { "40" }, QStringLiteral("40%") },
        { "haldercot", { "Labs" }, QStringLiteral("Haldercot Labs") },
        { "bluetooth", {}, QStringLiteral("Bluetooth-блютуут") },
    };
    for (const Exact &c : cases)
        expectExact(c);
}

// Texts the interface builds from two entries of the catalogue.
TEST_F(CatalogueTest, MongolianJoinedTextsReadWell)
{
    // Button names are put in with quotation marks around them, so "create" arrives as "Үүсгэх"
    // with its marks. The microphone entry goes in bare and unchanged, which means its small
    // initial has to suit the middle of a sentence.
    const auto quoted = [](const char *key) {
        return '"' + textOf(kLocale, key) + '"';
    };
    const Exact cases[] = {
        { "deleteChannelGuide",
          { textOf(kLocale, "deleteChannelConfirmation") },
          QStringLiteral("Устгахыг баталгаажуулахын тулд ТИЙМ энд бичээд УСТГАХ DELETE товчийг "
                         "дарна уу") },
        { "pressToCreateChannel",
          { quoted("create") },
          QStringLiteral("Өөрийн сувгийг нээхийн тулд \"Үүсгэх\" дарна уу") },
        { "permissionDenied",
          { textOf(kLocale, "microphone") },
          QStringLiteral("Тохиргоо дээр микрофон хэсэгт нэвтрэхийг зөвшөөрөх") },
    };
    for (const Exact &c : cases)
        expectExact(c);
}

struct Family
{
    // One declaration for four keys; their order is also the order of the arguments in counted and
    // of the initialisers in the test below.
    std::string one, many, endsInOne, few;
};

// The text shown for n: a template family gets n as its argument, the member family (fixed
// texts) follows n and a blank.
QString counted(const Family &f, qint64 n)
{
    // Only the key is chosen here. Whether the number still has to be written in front is decided
    // afterwards, from the argument count of that key.
    const std::string &key = choosePlural(n, f.one, f.many, f.endsInOne, f.few);
    const QString number = QString::number(n);
    const std::optional<Key> k = keyNamed(key.c_str());
    // Traced for 5 members: the chosen key takes no arguments, so the result is "5", a blank and
    // "Гишүүд". For 2 days the key takes one argument, and the template places the 2 itself.
    if (k && kKeys[static_cast<std::size_t>(*k)].args == 0)
        return number + ' ' + textOf(kLocale, key.c_str());
    return textOf(kLocale, key.c_str(), { number });
}

// Mongolian nouns barely change after a number: most families are one text.
TEST_F(CatalogueTest, MongolianCountFamilies)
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
        // Refers to one of the families above rather than copying its four strings into each row.
        const Family &family;
        qint64 n;
        QString expected;
    };
    // Unlike in Latvian, 21 gets no singular: the days give "1 өдөр" but "21 өдрүүд", the same
    // word as for 2 and 11. Weeks, minutes and stickers read the same for each number tried, and
    // those rows would catch a key of the family that differs.
    const Case cases[] = {
        { days, 1, QStringLiteral("1 өдөр") },
        { days, 2, QStringLiteral("2 өдрүүд") },
        { days, 11, QStringLiteral("11 өдрүүд") },
        { days, 21, QStringLiteral("21 өдрүүд") },
        { hours, 1, QStringLiteral("1 цаг") },
        { hours, 12, QStringLiteral("12 цагууд") },
        { hours, 22, QStringLiteral("22 цагууд") },
        { weeks, 1, QStringLiteral("1 долоо хоног") },
        { weeks, 3, QStringLiteral("3 долоо хоног") },
        { weeks, 0, QStringLiteral("0 долоо хоног") },
        { minutes, 1, QStringLiteral("1 минутын өмнө") },
        { minutes, 3, QStringLiteral("3 минутын өмнө") },
        { minutes, 11, QStringLiteral("11 минутын өмнө") },
        { stickers, 0, QStringLiteral("0 зурагт мэдээний багц") },
        { stickers, 1, QStringLiteral("1 зурагт мэдээний багц") },
        { stickers, 21, QStringLiteral("21 зурагт мэдээний багц") },
        { members, 2, QStringLiteral("2 Гишүүд") },
        { members, 5, QStringLiteral("5 Гишүүд") },
        { members, 21, QStringLiteral("21 Гишүүд") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(visible(counted(c.family, c.n)), visible(c.expected))
            << c.family.one << " " << c.n;
    // The table has no members row for 1. This line makes sure that the word for a single member
    // is not the same as the one for numbers ending in 1.
    EXPECT_NE(textOf(kLocale, "member"), textOf(kLocale, "membersOne"));
}

// Layout rules for every text: no line breaks or doubled spaces, fixed texts without blank edges.
// Letters are Cyrillic; Latin stands only in the product and maker names, abbreviations and the
// few texts kept in English.
void mongolianCharacters(const CheckedText &checked)
{
    // These texts leave the function before their letters are looked at. Their wording is pinned
    // by the exact test instead, so a change there still fails.
    static const QStringList englishKeys = { "compression", "upsupportedDevice", "releaseDate" };
    // Compared as whole words and with case: "Bluetooth" passes, "bluetooth" would not. A new
    // abbreviation in any text has to be added here.
    static const QStringList latinWords
        = { "Vantrelux", "Haldercot", "ID", "QR",        "VX", "SMS",
            "REC",       "DELETE",    "IP", "Bluetooth", "a",  "z" };
    const char *key = checked.key;
    const QString &text = checked.text;
    const bool fixed = checked.args == 0;
    EXPECT_FALSE(text.contains('\n')) << key;
    EXPECT_FALSE(text.contains(QStringLiteral("  "))) << key;
    if (fixed) {
        EXPECT_FALSE(text.startsWith(' ') || text.endsWith(' ')) << key;
    }
    // Placed after the layout checks, so that English texts are still tested for line breaks,
    // doubled spaces and blank edges.
    if (englishKeys.contains(QLatin1String(key)))
        return;
    // Collects the current run of Latin letters; it is empty whenever the last character was not
    // one.
    QString latin;
    // Called at each character that is not a Latin letter, so it often finds nothing collected.
    // The empty run has to be skipped because it is not in latinWords and would fail.
    const auto endWord = [&] {
        if (!latin.isEmpty()) {
            EXPECT_TRUE(latinWords.contains(latin)) << key << " " << visible(latin);
        }
        latin.clear();
    };
    for (const QChar c : text) {
        // Traced on "Bluetooth-блютуут": the first nine letters are collected, the hyphen closes
        // the run and has it checked, and the rest is tested as Cyrillic. A unit written in Latin
        // as MB would form a run that is not listed, and fail.
        if (c.isLetter() && c.script() == QChar::Script_Latin) {
            latin += c;
            continue;
        }
        endWord();
        // Latin letters have already left through the continue above, so what fails here is a
        // letter of a third script.
        if (c.isLetter()) {
            EXPECT_EQ(c.script(), QChar::Script_Cyrillic) << key << " " << visible(c);
        }
    }
    // The loop closes a run only when another character follows. Without this call a Latin word at
    // the very end of a text would go unchecked.
    endWord();
}

TEST_F(CatalogueTest, MongolianCharacterRules)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        mongolianCharacters(catalogueText(key, text));
    });
}

} // namespace

// Gives the rules external linkage; mongolianCharacters itself is visible in this source file
// only.
void mongolianCharacterRules(const CheckedText &t)
{
    mongolianCharacters(t);
}

} // namespace vx::l10n::test
