/*
 * Checks the Kyrgyz catalogue texts, including their irregular blanks and letters, which the exact
 * cases pin as they stand. textOf supplies the filled-in texts, and keyFor first picks the key
 * where a count is involved. Two rule functions work on the texts from forEachText: kyrgyzScript
 * sorts letters into Kyrgyz, variant and Latin and compares the finds with lists of permitted
 * keys, and kyrgyzLines looks at line breaks and trailing blanks. kyrgyzCharacterRules offers both
 * to code outside this file. A changed translation may therefore need a new literal and a new list
 * entry.
 */
#include "catalogue_fixture.h"

#include "l10n/plural.h"
#include "test_util.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringView>

#include <algorithm>

namespace vx::l10n::test {
namespace {

// Lookups for the language under test take the locale from here; englishText alone goes without
// it.
constexpr const char *kLocale = "ky";

// expected is a UTF-16 literal, whereas args come from narrow literals that QString reads as
// UTF-8. Names such as Айжан therefore arrive intact only while the narrow literals are encoded as
// UTF-8.
struct Exact
{
    const char *key;
    QStringList args;
    QStringView expected;
};

// Has no expected member, because the test that uses it takes the expected text from englishText.
struct Call
{
    const char *key;
    QStringList args;
};

// The member order matches the order in which the tests list their keys, for example "minuteAgo1",
// "minutesAgo0", "minutesAgo1", "minutesAgo2".
struct Family
{
    const char *one;
    const char *many;
    const char *endsInOne;
    const char *few;
};

struct Counted
{
    Family family;
    qint64 n;
    QStringView expected;
};

// Returns one of the keys, not a text; the caller still has to look it up and pass the number as
// an argument.
const char *keyFor(const Family &f, qint64 n)
{
    return choosePlural(n, f.one, f.many, f.endsInOne, f.few);
}

TEST_F(CatalogueTest, KyrgyzTextsHoldTheirExactCharacters)
{
    const Exact cases[] = {
        { "typingFew", { "Айжан", "Бекзат", "2" }, u"Айжан, Бекзат жана 2 дагы терип жатышат" },
        { "typingTwo", { "Айжан", "Бекзат" }, u"Айжан жана Бекзат терип жатышат" },
        // Two templates name argument 2 first.
        { "wizardSteps", { "2", "5" }, u"5 арасынан 2 кадамы:" },
        { "inviteUserToChat", { "Айжан", "Бекзат" }, u"Бекзат Айжан менен маектешүүгө чакырды" },
        { "indexOfAmount", { "2", "5" }, u"2 / 5" },
        { "userKickMemberChat", { "Айжан", "Бекзат" }, u"Айжан Бекзат маектен четтетти" },
        { "blackListBlockUser", { "Айжан" }, u"Айжантоктотуу?" },
        // Blanks: a leading one, a leading dash, doubled ones and a trailing one.
        { "scanQR", {}, u" IDнин QR кодун сканерлөө" },
        { "channelsEmptyList", {}, u"- Бул жерде азырынча эч нерсе жок" },
        { "handleVideoToRecord",
          {},
          u"Жаңыдан жазыш  үчүн видеону жибере\u04CAиз же өчүрү\u04CAүз" },
        { "searchLengthWarning", {}, u"Изделүүчү сөз  кеминде 2 белгиден турушу керек." },
        { "youAddedModerator", { "Айжан" }, u"Сиз Айжан  алып баруучуларга кошту\u04CAуз" },
        { "pressToSeeAll",
          { "X" },
          u"X өтмөгүнө өтүп, бир нерсе сизди кызыктыргандыгын билип алыңыз " },
        // An ending after an argument or a unit stands after a blank.
        { "phoneApproveInfo", { "+996" }, u"+996 га жөнөтүлгөн SMS кодун киргизиңиз" },
        { "youKickedModerator", { "Айжан" }, u"Сиз Айжан ды алып баруучудан четтетти\u04CAиз" },
        { "fileIsTooLarge", { "20" }, u"Файл 20 MB дан аз болушу керек" },
        { "youKickMemberChat", { "Айжан" }, u"Сиз Айжан маектен четтетти\u04CAиз" },
        { "inviteFriendText2", { "X" }, u"Акысыз жүктөп алы\u04CAыз: X" },
        // The count word of one participant starts with a Latin capital A.
        { "member", {}, u"\u0041бонент" },
        { "deleteChannelConfirmation", {}, u"ООБА" },
        { "gifs", {}, u"GIF'тер" },
        { "deleteLocallyWarnNoBackup",
          {},
          u"Эскертүү! Сакталган камдык көчүрмөсүз бул колдонуучунун идентификатору боюнча "
          u"Vantrelux'га кайтып келе албайсыз. Болбосо камдык көчүрмөнү түзүү сунушталат" },
        { "phoneNoContactsFound",
          {},
          u"Сиздин байланыш тизмеңизде телефон номерлерин Vantreluxга тиркеген байланыштар жок" },
        { "confirmDeleteContact", { "Айжан" }, u"Сиз чын эле байланыш Айжан жок кылгыңыз келеби?" },
        { "youInviteUserToChat", { "Айжан" }, u"Сен Айжан маектешүүгө чакырдың" },
        { "unmuteButton", {}, u"үнүн күйгүзүү" },
        { "bluetooth", {}, u"bluetooth" },
    };
    for (const Exact &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args), c.expected.toString()) << c.key;
}

TEST_F(CatalogueTest, KyrgyzTextsComposeWithTheirParts)
{
    // Without these marks the comparison would fail, because the expected sentences show the name
    // in quotation marks: create gives Түзүү, which goes in as "Түзүү".
    const auto quoted = [](const char *key) {
        return QStringLiteral("\"") + textOf(kLocale, key) + QStringLiteral("\"");
    };
    const Exact cases[] = {
        // The access right keeps its own ending, and " ке" follows it all the same.
        { "permissionDenied",
          { textOf(kLocale, "camera") },
          u"Колдонмонун жөндөөлөрүндөгү камерага ке кирүү үчүн уруксат бериңиз" },
        { "deleteChannelGuide",
          { textOf(kLocale, "deleteChannelConfirmation") },
          u"Жок кылынгандыгын ырастоо үчүн, төмөнкү сөзгө ООБА киргизип, ЖОКЧУ баскычын басыңыз" },
        { "pressToCreateChannel",
          { quoted("create") },
          u"Өз каналыңызды түзүү үчүн \"Түзүү\" баскычын басыңыз" },
        { "pressToSeeMy",
          { quoted("channelListMy") },
          u"Өз каналыңызды түзүү үчүн \"Меники\" тегине өтүңүз" },
    };
    for (const Exact &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args), c.expected.toString()) << c.key;
}

TEST_F(CatalogueTest, KyrgyzTextsEqualToEnglish)
{
    // These keys also stand in withoutCyrillic below. Once one of the texts is translated, its
    // case here fails and has to go.
    const Call cases[] = {
        { "trayOpen", {} },         { "dataStorageTypeVideo", {} }, { "upsupportedDevice", {} },
        { "releaseDate", {} },      { "appVersion", { "2.1" } },    { "percents", { "40" } },
        { "haldercot", { "Lab" } },
    };
    for (const Call &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args), englishText(*keyNamed(c.key), c.args)) << c.key;
}

// Kyrgyz keeps the singular after a numeral, so each family reads alike for every count.
TEST_F(CatalogueTest, KyrgyzCountedTextsReadWellForEveryCount)
{
    const Family days { "afterDay1", "afterDays0", "afterDays1", "afterDays2" };
    const Family hours { "afterHour1", "afterHours0", "afterHours1", "afterHours2" };
    const Family weeks { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2" };
    const Family minutes { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2" };
    const Family stickers { "stickerInPack1", "stickersInPack0", "stickersInPack1",
                            "stickersInPack2" };
    // In the sticker texts the number stands inside the sentence, as in "Топтомдогу 3 чаптама
    // бар", so these cases also show that it lands in the right place.
    const Counted cases[] = {
        { days, 1, u"1 күн" },
        { days, 21, u"21 күн" },
        { hours, 1, u"1 саат" },
        { hours, 12, u"12 саат" },
        { weeks, 1, u"1 апта" },
        { weeks, 3, u"3 апта" },
        { minutes, 1, u"1 мүнөт мурун" },
        { minutes, 3, u"3 мүнөт мурун" },
        { minutes, 5, u"5 мүнөт мурун" },
        { minutes, 11, u"11 мүнөт мурун" },
        { minutes, 21, u"21 мүнөт мурун" },
        { stickers, 0, u"Топтомдогу 0 чаптама бар" },
        { stickers, 1, u"Топтомдогу 1 чаптама бар" },
        { stickers, 3, u"Топтомдогу 3 чаптама бар" },
        { stickers, 25, u"Топтомдогу 25 чаптама бар" },
        { stickers, 111, u"Топтомдогу 111 чаптама бар" },
    };
    for (const Counted &c : cases) {
        // The key is picked anew for each count and printed with it on failure, which shows which
        // of the four texts is wrong.
        const char *key = keyFor(c.family, c.n);
        EXPECT_EQ(textOf(kLocale, key, { QString::number(c.n) }), c.expected.toString())
            << key << " " << c.n;
    }

    // member reads differently from the rest: its exact case above expects a word that starts with
    // a Latin A. These counts must give катышуучу, so one that picked member would fail.
    const Family members { "member", "membersFromFive", "membersOne", "membersBeforeFive" };
    for (qint64 n : { 2, 5, 21, 22 })
        EXPECT_EQ(textOf(kLocale, keyFor(members, n)), QStringLiteral("катышуучу")) << n;
}

// The Kyrgyz alphabet: the Russian letters with Ң, Ө and Ү.
bool isKyrgyzLetter(uint u)
{
    // Lower-casing first lets one set of ranges serve both cases: Ү (U+04AE) becomes ү (U+04AF)
    // and Ё (U+0401) becomes ё (U+0451). The cast selects the overload that takes a whole code
    // point.
    const uint lower = QChar::toLower(char32_t(u));
    // The range runs from а to я; after it come ё, ң, ө and ү. The variant ӊ (U+04CA) is not among
    // them, so the function returns false for it.
    return (lower >= 0x0430 && lower <= 0x044F) || lower == 0x0451 || lower == 0x04A3
        || lower == 0x04E9 || lower == 0x04AF;
}

// Texts are Kyrgyz in Cyrillic letters. Latin letters stand only in the names of the product and
// the maker and in the texts that quote an abbreviation or an English original; the variant
// letter ӊ only in the five texts that were written with it.
void kyrgyzScript(const CheckedText &checked)
{
    // English originals, names and the bare number templates.
    static const QSet<QString> withoutCyrillic { "addContactHint",
                                                 "appTitle",
                                                 "appVersion",
                                                 "bluetooth",
                                                 "dataStorageTypeVideo",
                                                 "drawerVantreluxId",
                                                 "haldercot",
                                                 "indexOfAmount",
                                                 "percents",
                                                 "releaseDate",
                                                 "trayOpen",
                                                 "upsupportedDevice",
                                                 "vantreluxIdLabel",
                                                 "vxId" };
    // member is listed because of the Latin A at its start, and gifs because of "GIF'тер".
    // indexOfAmount, which reads "2 / 5", needs only the list above, having letters of neither
    // script.
    static const QSet<QString> withLatin {
        "addContactHint",
        "addContactSubtitle",
        "bluetooth",
        "channelFindById",
        "copyVXid",
        "dataStorageTypeVideo",
        "donationDescription",
        "drawerVantreluxId",
        "fileIsTooLarge",
        "gifs",
        "gifsNotSetUp",
        "haveIdQuestion",
        "hideIdInForward",
        "inviteFriendText3",
        "member",
        "personalIdDescription",
        "personalIdHeader",
        "personalIdTitle",
        "phoneApproveButton",
        "phoneApproveInfo",
        "phoneSmsCode",
        "pressRecToRecord",
        "qrCode",
        "qrScannerTitle",
        "releaseDate",
        "restoreTitle",
        "scanQR",
        "shareId",
        "shareQR",
        "shareQRTitle",
        "sipTitle",
        "toStartCommunicatingMessage",
        "trayOpen",
        "upsupportedDevice",
        "vantreluxIdLabel",
        "vxAlias",
        "vxId",
        "wrongQR",
        "yourVantreluxIdExtendedLabel",
        "yourVantreluxIdLabel",
    };
    static const QSet<QString> withVariantEn { "handleVideoToRecord", "inviteFriendText2",
                                               "youAddedModerator", "youKickMemberChat",
                                               "youKickedModerator" };
    // Placeholders can stay in the text here, unlike in the Korean rule, because the Latin pattern
    // does not look for digits.
    static const QRegularExpression names(QStringLiteral("Vantrelux|Haldercot"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    const char *key = checked.key;
    const QString &text = checked.text;
    const QString name = QString::fromUtf8(key);
    const QList<uint> chars = text.toUcs4();
    // A single Kyrgyz letter is enough. The variant ӊ does not count towards it, since
    // isKyrgyzLetter rejects it.
    const bool cyrillic = std::any_of(chars.begin(), chars.end(), isKyrgyzLetter);
    EXPECT_TRUE(cyrillic || withoutCyrillic.contains(name)) << key;
    for (uint u : chars) {
        // This branch has to come before the range test: U+04CA lies in the Cyrillic block but is
        // no letter to isKyrgyzLetter, so the five permitted texts would fail there. Its capital,
        // U+04C9, does reach the range test and is rejected.
        if (u == 0x04CA) {
            EXPECT_TRUE(withVariantEn.contains(name)) << key << " writes U+04CA";
        } else if (u >= 0x0400 && u <= 0x04FF) {
            // Catches Cyrillic letters of other alphabets, such as the Ukrainian і (U+0456).
            // Characters outside the block pass through the loop unchecked; Latin letters are
            // dealt with after it.
            EXPECT_TRUE(isKyrgyzLetter(u)) << key << ": U+" << std::hex << u;
        }
    }
    // Only letters beyond the names count: "Vantrelux'га" leaves "'га" and needs no entry, while
    // "SMS" in phoneApproveInfo remains and does. The copy is needed because remove changes its
    // string.
    const bool latinLeft = QString(text).remove(names).contains(latin);
    EXPECT_TRUE(!latinLeft || withLatin.contains(name)) << key;
}

// No text holds a line break, and no fixed text ends in a blank.
void kyrgyzLines(const CheckedText &checked)
{
    const char *key = checked.key;
    const QString &text = checked.text;
    EXPECT_FALSE(text.contains(u'\n')) << key;
    // Texts with arguments are exempt from the rule on trailing blanks. pressToSeeAll takes one
    // argument and ends in a blank, as its exact case shows, and passes for that reason.
    const bool fixedText = checked.args == 0;
    // Looks for the plain blank alone; other white space at the end, such as a no-break space, is
    // not matched.
    EXPECT_FALSE(fixedText && text.endsWith(u' ')) << key;
}

TEST_F(CatalogueTest, KyrgyzTextsAreCyrillic)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        kyrgyzScript(catalogueText(key, text));
    });
}

TEST_F(CatalogueTest, KyrgyzTextsKeepToOneLine)
{
    // Goes through catalogueText and does not test the bare string, because kyrgyzLines also needs
    // args to tell fixed texts from templates.
    forEachText(kLocale, [&](const char *key, const QString &text) {
        kyrgyzLines(catalogueText(key, text));
    });
}

} // namespace

// Applies the same functions as the two tests above, so a rule changed in either function changes
// for both uses at once.
void kyrgyzCharacterRules(const CheckedText &t)
{
    kyrgyzScript(t);
    kyrgyzLines(t);
}

} // namespace vx::l10n::test
