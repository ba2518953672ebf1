/*
 * Checks the Korean catalogue texts in two ways: chosen keys against exact strings, and the texts
 * that forEachText hands out against rules of writing. Exact cases go through textOf with their
 * arguments, counted ones first through keyFor. koreanScript looks for hangul, stray Latin
 * letters, digits and line breaks, and koreanParticles for blanks before particles and honorifics;
 * key names inside them mark the exceptions. Both use patterns for placeholders such as {1}, so
 * they expect templates whose arguments are not filled in. koreanCharacterRules runs both on a
 * single text.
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

constexpr const char *kLocale = "ko";

// Blanks belong to the expected text, since the comparison is exact: the doubled blank in
// indexOfAmount has to stay in its literal.
struct Exact
{
    const char *key;
    QStringList args;
    QStringView expected;
};

struct Call
{
    const char *key;
    QStringList args;
};

// Filled by position, as in { "afterDay1", "afterDays0", "afterDays1", "afterDays2" }, where the
// third key is endsInOne and the fourth is few.
struct Family
{
    const char *one;
    const char *many;
    const char *endsInOne;
    const char *few;
};

// n serves twice: keyFor picks the key by it, and its decimal form becomes the only argument of
// the text.
struct Counted
{
    Family family;
    qint64 n;
    QStringView expected;
};

// The argument order must follow choosePlural, with few after endsInOne. The keys are plain
// strings, so the compiler would not notice a swap.
const char *keyFor(const Family &f, qint64 n)
{
    return choosePlural(n, f.one, f.many, f.endsInOne, f.few);
}

TEST_F(CatalogueTest, KoreanTextsHoldTheirExactCharacters)
{
    const Exact cases[] = {
        { "typingFew", { "A", "B", "2" }, u"A, B 그리고 2 더 많은 입력" },
        // The total comes first: "step 2 of 5" reads "5중 2단계".
        { "wizardSteps", { "2", "5" }, u"5중 2단계:" },
        // Two blanks before 중, one after it.
        { "indexOfAmount", { "2", "5" }, u"2  중 5" },
        { "inviteUserToChat", { "A", "B" }, u"A님은 B님으로부터 채팅에 초청되었습니다" },
        { "userKickMemberChat", { "A", "B" }, u"A님이 B님을 채팅에서 삭제하였습니다" },
        { "blackListBlockUser", { "A" }, u"블록A?" },
        { "rejectInviteToChat", { "A" }, u"A 님이 채팅 초대를 거부했습니다." },
        { "youInviteUserToChat", { "A" }, u"A 님이 채팅에 초대되었습니다." },
        { "percents", { "40" }, u"40%" },
        { "closeIn", { "5" }, u"5초 후에 닫힙니다" },
        { "anyQuestionsSubTitle", {}, u"Vantrelux에 대한 추가 정보 " },
        { "welcomeMessage", {}, u"Vantrelux 에 오신 것을 환영합니다!" },
        { "vantreluxIdLabel", {}, u"Vantrelux-ID:" },
        { "shareQRTitle", {}, u"Vantrelux-ID-QR-코드" },
        { "wrongQR", {}, u"잘 못된 Vantrelux-ID입니다. 다시 한 번 스캔하십시오" },
        // The day unit carries no full stop, unlike the others.
        { "timeUnitDay", {}, u"일" },
        { "timeUnitHour", {}, u"시간." },
        { "timeUnitMinute", {}, u"분." },
        { "timeUnitSecond", {}, u"초." },
        { "bluetooth", {}, u"bluetooth" },
    };
    for (const Exact &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args), c.expected.toString()) << c.key;
}

TEST_F(CatalogueTest, KoreanTextsComposeWithTheirParts)
{
    // The quotation marks are added here: channelListMy gives 내 채널, and pressToSeeMy then shows "내
    // 채널" with one pair of marks.
    const auto quoted = [](const char *key) {
        return QStringLiteral("\"") + textOf(kLocale, key) + QStringLiteral("\"");
    };
    // Each case pins a template and its part at once. In permissionDenied the part 마이크 runs
    // straight into 에 with no blank between them.
    const Exact cases[] = {
        { "deleteChannelGuide",
          { textOf(kLocale, "deleteChannelConfirmation") },
          u"삭제를 확인하려면 아래 항목에 예를 입력하고 DELETE를 누르십시오" },
        { "pressToCreateChannel",
          { quoted("create") },
          u"\"만들기\" 버튼을 눌러 나만의 채널을 만드세요" },
        { "pressToSeeMy",
          { quoted("channelListMy") },
          u"나만의 채널을 만들려면 \"내 채널\" 태그로 이동하세요." },
        { "permissionDenied",
          { textOf(kLocale, "microphone") },
          u"앱 설정에서 마이크에 대한 액세스 허용" },
    };
    for (const Exact &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args), c.expected.toString()) << c.key;
}

TEST_F(CatalogueTest, KoreanTextsEqualToEnglish)
{
    const Call cases[] = {
        { "upsupportedDevice", {} }, { "appVersion", { "2.1" } }, { "haldercot", { "Lab" } },
        { "releaseDate", {} },       { "drawerVantreluxId", {} }, { "vxId", {} },
    };
    // The arguments go into both sides, so appVersion is compared with 2.1 filled in twice and not
    // as a bare template.
    for (const Call &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args), englishText(*keyNamed(c.key), c.args)) << c.key;
}

// Korean counts without forms: each family reads alike for every count.
TEST_F(CatalogueTest, KoreanCountedTextsReadWellForEveryCount)
{
    const Family days { "afterDay1", "afterDays0", "afterDays1", "afterDays2" };
    const Family hours { "afterHour1", "afterHours0", "afterHours1", "afterHours2" };
    const Family weeks { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2" };
    const Family minutes { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2" };
    const Family stickers { "stickerInPack1", "stickersInPack0", "stickersInPack1",
                            "stickersInPack2" };
    // Last digits matter in languages such as Russian, so counts like 21, 22 and 111 may pick
    // different keys. Here the wording must stay the same and only the number may change.
    const Counted cases[] = {
        { days, 1, u"1일" },
        { days, 22, u"22일" },
        { hours, 1, u"1시간" },
        { hours, 12, u"12시간" },
        { weeks, 1, u"1주" },
        { weeks, 21, u"21주" },
        { minutes, 1, u"1분 전" },
        { minutes, 3, u"3분 전" },
        { minutes, 11, u"11분 전" },
        { minutes, 21, u"21분 전" },
        { stickers, 0, u"0 세트 스티커" },
        { stickers, 1, u"1 세트 스티커" },
        { stickers, 111, u"111 세트 스티커" },
    };
    for (const Counted &c : cases) {
        const char *key = keyFor(c.family, c.n);
        EXPECT_EQ(textOf(kLocale, key, { QString::number(c.n) }), c.expected.toString())
            << key << " " << c.n;
    }

    // This family does not read alike throughout: its first key, member, says 구독자 and is checked
    // by name after the loop. A count that picked it inside the loop would fail, because the loop
    // expects 참가자.
    const Family members { "member", "membersFromFive", "membersOne", "membersBeforeFive" };
    for (qint64 n : { 2, 5, 21, 22 })
        EXPECT_EQ(textOf(kLocale, keyFor(members, n)), QStringLiteral("참가자")) << n;
    EXPECT_EQ(textOf(kLocale, "member"), QStringLiteral("구독자"));
}

// Covers whole syllables (U+AC00 to U+D7AF) and the single letters in U+1100 to U+11FF and U+3130
// to U+318F. It takes a uint because any_of feeds it the code points from toUcs4.
bool isHangul(uint u)
{
    return (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0x1100 && u <= 0x11FF)
        || (u >= 0x3130 && u <= 0x318F);
}

// Texts are hangul with punctuation: Latin letters and digits stand only in the texts that name
// an abbreviation, a number or an English original, and none holds a line break.
void koreanScript(const CheckedText &checked)
{
    // An entry permits a text without hangul but does not demand one; a listed text that has
    // hangul passes as well.
    static const QSet<QString> withoutHangul { "addContactHint",    "appTitle",
                                               "appVersion",        "bluetooth",
                                               "drawerVantreluxId", "gifs",
                                               "haldercot",         "percents",
                                               "releaseDate",       "upsupportedDevice",
                                               "vantreluxIdLabel",  "vxId" };
    // A key can need both lists. vantreluxIdLabel reads "Vantrelux-ID:", which has no hangul, and
    // the letters ID remain once the product name is gone. shareQRTitle has hangul in 코드 and needs
    // only this list.
    static const QSet<QString> withLatinOrDigits {
        "addContactHint",
        "addContactSubtitle",
        "backupPasswordInfo2",
        "bluetooth",
        "channelFindById",
        "copyVXid",
        "deleteChannelGuide",
        "deleteLocallyWarnNoBackup",
        "donationDescription",
        "drawerVantreluxId",
        "fileIsTooLarge",
        "gifs",
        "gifsNotSetUp",
        "haveIdQuestion",
        "hideIdInForward",
        "inviteFriendText3",
        "lessThan1hour",
        "passwordErrorWrongLength",
        "personalIdDescription",
        "personalIdHeader",
        "personalIdTitle",
        "personalIdTooShort",
        "personalIdWelcomeScreenChangeId",
        "personalIdWelcomeScreenHeader",
        "personalIdWelcomeScreenYourId",
        "phoneApproveButton",
        "phoneApproveInfo",
        "phoneSmsCode",
        "pressRecToRecord",
        "qrCode",
        "qrScannerTitle",
        "releaseDate",
        "restoreAttemptsExceeded",
        "restoreIdHint",
        "restoreProfileButton",
        "scanQR",
        "searchLengthWarning",
        "shareId",
        "shareQR",
        "shareQRTitle",
        "sipTitle",
        "toStartCommunicatingMessage",
        "upsupportedDevice",
        "vantreluxIdLabel",
        "vxAlias",
        "vxId",
        "wrongQR",
        "yourVantreluxIdExtendedLabel",
    };
    // Placeholders are removed along with the names, or the digit in {1} would count as a digit of
    // the text. The pattern takes a single digit between the braces, so {10} would remain.
    static const QRegularExpression names(QStringLiteral("Vantrelux|Haldercot|\\{\\d\\}"));
    static const QRegularExpression latinOrDigit(QStringLiteral("[A-Za-z0-9]"));
    const char *key = checked.key;
    const QString &text = checked.text;
    const QString name = QString::fromUtf8(key);
    EXPECT_FALSE(text.contains(u'\n')) << key;
    const QList<uint> chars = text.toUcs4();
    // One hangul letter anywhere in the text is enough.
    const bool hangul = std::any_of(chars.begin(), chars.end(), isHangul);
    EXPECT_TRUE(hangul || withoutHangul.contains(name)) << key;
    const bool latinOrDigitLeft = QString(text).remove(names).contains(latinOrDigit);
    EXPECT_TRUE(!latinOrDigitLeft || withLatinOrDigits.contains(name)) << key;
}

// A particle joins the product name directly ("Vantrelux의"), and 님 joins the name before it;
// the greeting and the two invitation notices are the exceptions.
void koreanParticles(const CheckedText &checked)
{
    // The lookahead demands that the particle ends there, so a word that merely starts with such a
    // syllable, like 가입, does not match. It also makes the order of the alternatives harmless: in
    // "Vantrelux 에서 " the shorter 에 fails because 서 follows, and the search goes on to 에서.
    static const QRegularExpression spacedParticle(
        QStringLiteral("Vantrelux (에|의|를|을|가|이|는|은|로|와|과|에서|에게)(?![가-힣])"));
    // The closing brace marks the end of an argument, so this matches in a template only; a
    // filled-in "A 님이" has no brace to find.
    static const QRegularExpression spacedHonorific(QStringLiteral("\\}\\s+님"));
    const char *key = checked.key;
    const QString &text = checked.text;
    const QString name = QString::fromUtf8(key);
    // Equality checks both directions: other keys must not have the blank, and welcomeMessage must
    // keep it, as in "Vantrelux 에 오신". Whoever closes the gap in that text has to drop the
    // exception here. The two invitation notices below work the same way.
    EXPECT_EQ(text.contains(spacedParticle), name == QStringLiteral("welcomeMessage")) << key;
    EXPECT_EQ(text.contains(spacedHonorific),
              name == QStringLiteral("rejectInviteToChat")
                  || name == QStringLiteral("youInviteUserToChat"))
        << key;
}

TEST_F(CatalogueTest, KoreanTextsAreHangul)
{
    // catalogueText builds the CheckedText that the rule functions take. A failed EXPECT does not
    // leave the callback, so the remaining rules for that text still run.
    forEachText(kLocale, [&](const char *key, const QString &text) {
        koreanScript(catalogueText(key, text));
    });
}

TEST_F(CatalogueTest, KoreanParticlesJoinTheWordBeforeThem)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        koreanParticles(catalogueText(key, text));
    });
}

} // namespace

// The order of the two calls is free: neither changes the text, and a failed expectation in the
// first does not keep the second from running.
void koreanCharacterRules(const CheckedText &t)
{
    koreanScript(t);
    koreanParticles(t);
}

} // namespace vx::l10n::test
