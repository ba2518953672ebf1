/*
 * Checks the Japanese texts of the message catalogue against exact strings and against rules for
 * their script. The tests look texts up by key through textOf, fill in arguments and compare the
 * result with a literal, with the English text or, for counted texts, with the reading of the
 * plural key that keyFor picks. japaneseScript holds the script rules: one test runs it over the
 * texts that forEachText hands out, and japaneseCharacterRules, outside the unnamed namespace,
 * lets code elsewhere apply the same rules to a single CheckedText.
 */
#include "catalogue_fixture.h"

#include "l10n/plural.h"
#include "test_util.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringView>

namespace vx::l10n::test {
namespace {

// The unnamed namespace keeps this name local to the file; the Korean and Kyrgyz tests define
// their own kLocale with another value.
constexpr const char *kLocale = "ja";

// The view only points at a u"" literal, which lives as long as the program; a view of a temporary
// QString would dangle by the time the loop reads it.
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

// Initialisers are positional and the four members have the same type, so two swapped keys still
// compile, and only a count that tells them apart shows the mistake.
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

const char *keyFor(const Family &f, qint64 n)
{
    return choosePlural(n, f.one, f.many, f.endsInOne, f.few);
}

TEST_F(CatalogueTest, JapaneseTextsHoldTheirExactCharacters)
{
    // Punctuation is compared exactly too: receiveInviteText ends in an ASCII full stop, while
    // deleteLocallyWarnNoBackup ends in the Japanese 。.
    const Exact cases[] = {
        { "typingFew", { "A", "B", "2" }, u"A, B と 2 もっと入力しています" },
        { "typingTwo", { "A", "B" }, u"A と B 入力しています" },
        { "typingOne", { "A" }, u"Aが入力しています" },
        { "more", { "3" }, u"3もっと..." },
        // A blank before から and none after it.
        { "indexOfAmount", { "2", "5" }, u"2 から5" },
        { "inviteUserToChat", { "A", "B" }, u"A が B によりチャットに招待されました" },
        { "userKickMemberChat", { "A", "B" }, u"A がチャットから B を削除しました" },
        { "wizardSteps", { "2", "5" }, u"ステップ 2 / 5:" },
        { "closeIn", { "5" }, u"5 秒後に閉じられます" },
        { "fileIsTooLarge", { "20" }, u"ファイルは20 MBより小さくする必要があります。" },
        { "pinnedMessageInList", { "3" }, u"ピン留めされたメッセージ (合計: 3)" },
        { "donationDescription",
          {},
          u"Vantrelux Messenger をご利用いただきありがとうございます。\nVantreluxは無料ですが、"
          u"本製品の改善のために寄付をしていただけるとありがたいです。\nコーヒーでスタッフを"
          u"サポートすることができます。" },
        { "shareLink", {}, u"共有リンク" },
        { "personalIdDescription",
          {},
          u"ラテン文字（a-z）、数字（0-9）、enダッシュ«-»、ドット«.»を使用します "
          u"アンダースコア«_»" },
        { "bluetooth", {}, u"bluetooth" },
        { "enterNicknameHint", {}, u"「あなたのニックネーム」" },
        { "recently", {}, u"最近、" },
        { "receiveInviteText", {}, u"があなたを連絡先に登録しようとしています." },
        { "lessThan1hour", {}, u"1 時間未満" },
        { "shareTo", {}, u"シェア イン ..." },
        { "deleteLocallyWarnNoBackup",
          {},
          u"警告! 保存されたバックアップがなければ、このユーザー ID で Vantrelux "
          u"に戻ることはできません。万が一に備えて、バックアップを作成することをお勧めします。" },
    };
    for (const Exact &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args), c.expected.toString()) << c.key;
}

TEST_F(CatalogueTest, JapaneseTextsComposeWithTheirParts)
{
    // The button or tab name goes into the template together with its quotation marks: create
    // gives 作成, and the argument becomes "作成".
    const auto quoted = [](const char *key) {
        return QStringLiteral("\"") + textOf(kLocale, key) + QStringLiteral("\"");
    };
    // Parts are looked up rather than written out, so a changed part fails its case here even when
    // the template stayed the same.
    const Exact cases[] = {
        { "deleteChannelGuide",
          { textOf(kLocale, "deleteChannelConfirmation") },
          u"削除を確認するには、下の入力欄にはいと入力してDeleteを押してください。" },
        { "pressToCreateChannel",
          { quoted("create") },
          u"\"作成\"ボタンを押して、独自のチャンネルを作成します" },
        { "pressToSeeAll",
          { quoted("channelListAll") },
          u"\"すべて\"タブに移動して興味のあるものを見る" },
        { "permissionDenied",
          { textOf(kLocale, "camera") },
          u"アプリケーション設定で カメラ へのアクセスを許可する" },
    };
    for (const Exact &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args), c.expected.toString()) << c.key;
}

TEST_F(CatalogueTest, JapaneseTextsEqualToEnglish)
{
    const Call cases[] = {
        { "upsupportedDevice", {} }, { "appVersion", { "2.1" } }, { "percents", { "40" } },
        { "haldercot", { "Lab" } },  { "releaseDate", {} },       { "vantreluxIdLabel", {} },
    };
    for (const Call &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args), englishText(*keyNamed(c.key), c.args)) << c.key;
}

// Japanese has no count forms: every family reads the same for every count, except that the one
// week reads 週 and more weeks 週間.
TEST_F(CatalogueTest, JapaneseCountedTextsReadWellForEveryCount)
{
    const Family days { "afterDay1", "afterDays0", "afterDays1", "afterDays2" };
    const Family hours { "afterHour1", "afterHours0", "afterHours1", "afterHours2" };
    const Family weeks { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2" };
    const Family minutes { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2" };
    const Family stickers { "stickerInPack1", "stickersInPack0", "stickersInPack1",
                            "stickersInPack2" };
    // If 21 weeks took the key of 1 week, the text would not read 21週間, so that case guards the
    // choice of key as well as the wording.
    const Counted cases[] = {
        { days, 1, u"1日" },
        { days, 21, u"21日" },
        { hours, 1, u"1時間" },
        { hours, 12, u"12時間" },
        { weeks, 1, u"1週" },
        { weeks, 3, u"3週間" },
        { weeks, 21, u"21週間" },
        { minutes, 1, u"1分前" },
        { minutes, 3, u"3分前" },
        { minutes, 11, u"11分前" },
        { minutes, 21, u"21分前" },
        { stickers, 0, u"0 個のステッカーが一セット" },
        { stickers, 1, u"1 個のステッカーが一セット" },
        { stickers, 22, u"22 個のステッカーが一セット" },
    };
    for (const Counted &c : cases) {
        const char *key = keyFor(c.family, c.n);
        EXPECT_EQ(textOf(kLocale, key, { QString::number(c.n) }), c.expected.toString())
            << key << " " << c.n;
    }

    // Call participants: the number, a blank and the counter of people.
    const Family members { "member", "membersFromFive", "membersOne", "membersBeforeFive" };
    // The catalogue text is the counter 名 alone. The number and the blank are put on both sides,
    // so a failure prints the whole phrase.
    for (qint64 n : { 2, 5, 12, 21, 22 })
        EXPECT_EQ(QString::number(n) + QStringLiteral(" ") + textOf(kLocale, keyFor(members, n)),
                  QString::number(n) + QStringLiteral(" 名"))
            << n;
}

// True for kana (U+3040 to U+30FF), the main block of Chinese characters (U+4E00 to U+9FFF) and
// the repetition mark 々 (U+3005). Punctuation such as 、 and 。 lies outside these ranges and does
// not make a text Japanese.
bool isJapanese(uint u)
{
    return (u >= 0x3040 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) || u == 0x3005;
}

// Every text is Japanese; Latin letters stand only for names and abbreviations, and no Korean
// or Cyrillic letter slips in.
void japaneseScript(const CheckedText &checked)
{
    // A key listed here leaves the function before the first expectation, so the ban on Korean and
    // Cyrillic letters does not reach it either.
    static const QSet<QString> english { "addContactHint",    "appTitle",          "appVersion",
                                         "bluetooth",         "drawerVantreluxId", "gifs",
                                         "haldercot",         "percents",          "releaseDate",
                                         "upsupportedDevice", "vantreluxIdLabel",  "vxId" };
    // Whole words, compared with their case. In personalIdDescription, a and z come from "a-z" and
    // en from "enダッシュ".
    static const QSet<QString> latinWords { "Messenger", "ID", "QR",     "SMS", "GIF", "REC", "IP",
                                            "MB",        "VX", "Delete", "a",   "z",   "en" };
    // Joined to the next word as often as not, as in "VantreluxID".
    static const QRegularExpression names(QStringLiteral("Vantrelux|Haldercot"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
    const char *key = checked.key;
    const QString &text = checked.text;
    if (english.contains(QString::fromUtf8(key)))
        return;
    bool japanese = false;
    // toUcs4 yields code points, so a character beyond the 16-bit range arrives as one value and
    // not as two surrogates.
    for (uint u : text.toUcs4()) {
        japanese = japanese || isJapanese(u);
        EXPECT_FALSE((u >= 0xAC00 && u <= 0xD7AF) || (u >= 0x0400 && u <= 0x04FF))
            << key << ": U+" << std::hex << u;
    }
    EXPECT_TRUE(japanese) << key;
    // The names go first, so "VantreluxID" leaves ID, which is allowed, and not one unknown word.
    // remove edits the string in place, hence the copy of the const text.
    for (const QRegularExpressionMatch &m : word.globalMatch(QString(text).remove(names)))
        EXPECT_TRUE(latinWords.contains(m.captured())) << key << ": " << m.captured().toStdString();
}

TEST_F(CatalogueTest, JapaneseTextsUseJapaneseScript)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        japaneseScript(catalogueText(key, text));
    });
}

} // namespace

void japaneseCharacterRules(const CheckedText &t)
{
    japaneseScript(t);
}

} // namespace vx::l10n::test
