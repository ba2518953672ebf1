/*
 * Holds the texts of the Chinese catalogue to fixed wording and typographic rules. Single keys are
 * read with textOf, which takes real arguments, while the checks over the whole catalogue go
 * through forEachText, whose callback sees templates with their markers still in place. Sets of
 * key names record the exceptions: some must equal what the catalogue holds, others only permit a
 * form. chineseMarks carries the rules for one text and serves both the last test and
 * chineseCharacterRules, which stands outside the unnamed namespace. A changed Chinese text may
 * therefore need a change in several of these lists.
 */
#include "catalogue_fixture.h"
#include "test_util.h"

#include "l10n/plural.h"

#include <QRegularExpression>
#include <QSet>

#include <string>

namespace vx::l10n::test {
namespace {

constexpr const char *kZh = "zh";

// The English text of `key` with its arguments left as "{1}", "{2}", "{3}", as forEachText
// passes the catalogue's.
QString englishWithMarkers(const char *key)
{
    QStringList markers;
    // The result of keyNamed is dereferenced at once, so `key` must be a name that it finds.
    const Key k = *keyNamed(key);
    // Argument numbers start at 1, and "%1" is only Qt's slot for n: two arguments give "{1}" and
    // "{2}", and a fixed text leaves the list empty.
    for (int n = 1; n <= kKeys[static_cast<std::size_t>(k)].args; ++n)
        markers << QStringLiteral("{%1}").arg(n);
    // For "typingTwo" this gives "{1} and {2} are typing".
    return englishText(k, markers);
}

struct TextCase
{
    const char *key;
    // In the order of the markers {1}, {2}, {3}; empty for a fixed text.
    QStringList args;
    QString expected;
};

TEST_F(CatalogueTest, ChineseTextsAreExact)
{
    // Expected texts are compared whole, so blanks and the width of each mark count. "wizardSteps"
    // with 2 and 5 must read "第 2 步 共 5步：", with a blank before the 5 and none after it.
    const TextCase cases[] = {
        // Core terms.
        { "contactListChats", {}, QStringLiteral("聊天") },
        { "contactListContacts", {}, QStringLiteral("联系人") },
        { "drawerChannels", {}, QStringLiteral("频道") },
        { "drawerSettings", {}, QStringLiteral("设置") },
        { "profileButton", {}, QStringLiteral("个人资料") },
        { "newGroup", {}, QStringLiteral("新群组") },
        { "groupChatStatusMember", {}, QStringLiteral("参会者") },
        { "groupChatStatusModerator", {}, QStringLiteral("主持人") },
        { "groupChatStatusOwner", {}, QStringLiteral("群主") },
        { "newMessage", {}, QStringLiteral("新消息") },
        { "mediaMessageMarkVoice", {}, QStringLiteral("语音留言") },
        { "incomingCall", {}, QStringLiteral("来电") },
        { "pinnedMessage", {}, QStringLiteral("固定消息") },
        { "channelInfoSubscribers", {}, QStringLiteral("订户") },
        { "newPost", {}, QStringLiteral("新帖子") },
        { "createBackup", {}, QStringLiteral("建立备份") },
        { "enterAccessCode", {}, QStringLiteral("输入访问代码") },
        { "accessDeniedByParentControl", {}, QStringLiteral("家长控制拒绝访问") },
        { "encrypted", {}, QStringLiteral("端到端加密的") },
        // Characters kept in their traditional forms.
        { "blackList", {}, QStringLiteral("已屏蔽的聯繫人") },
        { "drawerAbout", {}, QStringLiteral("關於") },
        { "typingOne", { QStringLiteral("小明") }, QStringLiteral("小明 正在輸入") },
        // Product and maker, with and without blanks around the name.
        { "addContactSubtitle", {}, QStringLiteral("输入 Vantrelux ID 或扫描二维码") },
        { "anyQuestionsSubTitle", {}, QStringLiteral("更多关于Vantrelux的信息") },
        { "shareQRTitle", {}, QStringLiteral("Vantrelux-ID 二维码") },
        { "vantreluxIdLabel", {}, QStringLiteral("Vantrelux-ID：") },
        { "instantMessenger", {}, QStringLiteral("Haldercot的匿名信使") },
        { "vxAlias", {}, QStringLiteral("VX用户名") },
        { "welcomeMessage", {}, QStringLiteral("欢迎使用 Vantrelux!") },
        { "appVersion", { QStringLiteral("2.1.0") }, QStringLiteral("Vantrelux 2.1.0") },
        { "haldercot", { QStringLiteral("GmbH") }, QStringLiteral("Haldercot GmbH") },
        { "donationDescription",
          {},
          QStringLiteral("感谢您使用 Vantrelux Messenger。\n"
                         "Vantrelux 是免费的，但我们感谢每一笔用于改进本产品的捐赠。\n"
                         "你可以请我们的员工喝杯咖啡来支持我们。") },
        // Templates keep the English order.
        { "wizardSteps",
          { QStringLiteral("2"), QStringLiteral("5") },
          QStringLiteral("第 2 步 共 5步：") },
        { "typingFew",
          { QStringLiteral("小明"), QStringLiteral("小红"), QStringLiteral("3") },
          QStringLiteral("小明, 小红 和 3 更多人在打字") },
        { "typingTwo",
          { QStringLiteral("小明"), QStringLiteral("小红") },
          QStringLiteral("小明 和 小红 正在打字") },
        { "inviteUserToChat",
          { QStringLiteral("小明"), QStringLiteral("小红") },
          QStringLiteral("小明 已被 小红 邀请参加聊天，") },
        { "userKickMemberChat",
          { QStringLiteral("小明"), QStringLiteral("小红") },
          QStringLiteral("小明 已将 小红 移出聊天") },
        { "indexOfAmount",
          { QStringLiteral("3"), QStringLiteral("12") },
          QStringLiteral("第 3 个，共 12 个") },
        // Blanks beside arguments, Latin words and full-width colons.
        { "channelFindById", {}, QStringLiteral("按 ID 查找频道") },
        { "personalIdTooShort", {}, QStringLiteral("至少 3 个字符") },
        { "addContactConfirmation",
          { QStringLiteral("小明") },
          QStringLiteral("您要邀请 小明 吗？") },
        { "scanQR", {}, QStringLiteral("扫描ID二维码") },
        { "restoreAttemptsExceeded",
          {},
          QStringLiteral("恢复尝试次数已超出限制，请等待5分钟后重试") },
        { "closeIn", { QStringLiteral("5") }, QStringLiteral("关闭倒计时：5秒") },
        { "rejectInviteToChat", { QStringLiteral("小明") }, QStringLiteral("小明拒绝了聊天邀请") },
        { "phoneApproveResend", { QStringLiteral("30") }, QStringLiteral("可在 30秒后重新发送") },
        { "deleteChannelTitle",
          { QStringLiteral("新闻") },
          QStringLiteral("您即将删除频道： 新闻") },
        { "lastBackupDate",
          { QStringLiteral("2024-07-29") },
          QStringLiteral("上次备份日期：2024-07-29") },
        { "quoteMessageStatus", { QStringLiteral("你好") }, QStringLiteral("回复：你好") },
        // ASCII marks and the Chinese numeral.
        { "searchLengthWarning", {}, QStringLiteral("搜索文本必须至少包含两个字符.") },
        { "anyQuestionsTitle", {}, QStringLiteral("有任何问题?") },
        { "justWroteInChat", {}, QStringLiteral("写道:") },
        { "receiveInviteTitle", {}, QStringLiteral("你被邀请了!，") },
        { "personalIdDescription",
          {},
          QStringLiteral("请使用拉丁字母 (a-z)、数字 (0-9)、连字符«-»、句点«.»和下划线«_»") },
        { "percents", { QStringLiteral("40") }, QStringLiteral("40%") },
        { "releaseDate", {}, QStringLiteral("29.July.2024") },
        // Keys written like any other text.
        { "audioInput", {}, QStringLiteral("麦克风") },
        { "donationSuccess", {}, QStringLiteral("感谢你们的捐赠！这帮助我们把工作做得更好。") },
        { "pay", { QStringLiteral("5 €") }, QStringLiteral("支付 5 €") },
        { "lessThan1hour", {}, QStringLiteral("不到 1 小时") },
        { "yourVantreluxIdExtendedLabel", {}, QStringLiteral("您的 Vantrelux ID") },
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports all the differing rows, each
    // named by its key.
    for (const TextCase &c : cases)
        EXPECT_EQ(textOf(kZh, c.key, c.args), c.expected) << c.key;
}

// Chinese does not inflect the word after a number: every form of a family reads the same.
TEST_F(CatalogueTest, ChinesePluralFamiliesAgreeWithTheCount)
{
    struct Family
    {
        // The four keys stand in the order in which choosePlural takes them; swapping two would
        // pass a form in the wrong role.
        std::string one, many, endsInOne, few;
        // The fixed text on either side of the number. `before` is empty where the number opens
        // the text.
        QString before, after;
    };
    // With a count of 21 the first row expects "21 天" and the minutes row "于 21 分钟前".
    const Family families[] = {
        { "afterDay1", "afterDays0", "afterDays1", "afterDays2", {}, QStringLiteral(" 天") },
        { "afterHour1", "afterHours0", "afterHours1", "afterHours2", {}, QStringLiteral(" 小时") },
        { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2", {}, QStringLiteral(" 周") },
        { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2", QStringLiteral("于 "),
          QStringLiteral(" 分钟前") },
        { "stickerInPack1",
          "stickersInPack0",
          "stickersInPack1",
          "stickersInPack2",
          {},
          QStringLiteral(" 个贴纸") },
    };
    // The last digits vary on purpose: 1, 11 and 21 end in 1, while 3, 25 and 102 do not. The
    // assertions hold whichever form is picked, because the four forms of a family must read
    // alike.
    const qint64 counts[] = { 1, 3, 11, 21, 25, 102 };
    for (const Family &f : families) {
        for (qint64 n : counts) {
            const std::string &key = choosePlural(n, f.one, f.many, f.endsInOne, f.few);
            const QString count = QString::number(n);
            // The key is streamed with the count because the count alone would not tell which form
            // was chosen.
            EXPECT_EQ(textOf(kZh, key.c_str(), { count }), f.before + count + f.after)
                << key << " " << n;
        }
    }
    // This family shows no number, so it does not fit the before/after table and is read without
    // arguments. The names are variables that outlive the reference taken in the loop below.
    const std::string member = "member", many = "membersFromFive", endsInOne = "membersOne",
                      few = "membersBeforeFive";
    for (qint64 n : counts) {
        const std::string &key = choosePlural(n, member, many, endsInOne, few);
        EXPECT_EQ(textOf(kZh, key.c_str()), QStringLiteral("参与者")) << key << " " << n;
    }
}

TEST_F(CatalogueTest, ChineseKeepsOnlyTheListedEnglishTexts)
{
    // "percents" belongs here although it is a template: its marker and "%" are the same in both
    // languages.
    const QSet<QString> expected = {
        "addContactHint", "appTitle",    "appVersion", "bluetooth", "drawerVantreluxId",
        "percents",       "releaseDate", "haldercot",  "vxId",      "upsupportedDevice",
    };
    QSet<QString> same;
    forEachText(kZh, [&](const char *key, const QString &text) {
        // Both sides carry markers in place of arguments, so templates can be compared like fixed
        // texts.
        if (text == englishWithMarkers(key))
            same << QString::fromUtf8(key);
    });
    // Equality works both ways: a text newly left in English fails, and so does a listed one that
    // has since been translated.
    EXPECT_EQ(same, expected);
}

TEST_F(CatalogueTest, ChineseNamesTheProductAndMakerOnlyWhereListed)
{
    // Only the full name counts. "vxAlias" reads "VX用户名" and so stays out of the list.
    const QSet<QString> product = {
        "addContactHint",
        "addContactSubtitle",
        "anyQuestionsSubTitle",
        "appTitle",
        "appVersion",
        "backupPasswordInfo2",
        "copyVXid",
        "deleteLocallyExplanation",
        "deleteLocallyWarnNoBackup",
        "disclaimerAttentionText",
        "donationDescription",
        "donationTeam",
        "donationTitle",
        "drawerVantreluxId",
        "featureNotAvailableSubTitle",
        "haveIdQuestion",
        "iAccept",
        "iAcceptLabel",
        "inviteFriendText1",
        "inviteFriendText3",
        "personalIdHeader",
        "personalIdTitle",
        "personalIdWelcomeScreenHeader",
        "personalIdWelcomeScreenYourId",
        "phoneAttachInfo",
        "phoneNoContactsFound",
        "qrScannerTitle",
        "restoreIdHint",
        "shareQRTitle",
        "sipBalance",
        "sipCallMobileAndLandline",
        "sipDescription",
        "vantreluxIdLabel",
        "toStartCommunicatingMessage",
        "welcomeMessage",
        "wrongQR",
        "yourVantreluxIdExtendedLabel",
    };
    // The maker's name is tracked apart from the product's; a text holding both names would have
    // to stand in both sets.
    const QSet<QString> maker = { "haldercot", "instantMessenger" };
    QSet<QString> naming, namingMaker;
    forEachText(kZh, [&](const char *key, const QString &text) {
        // A substring search, so the name is also found inside "Vantrelux-ID" or directly beside
        // Chinese characters.
        if (text.contains(QStringLiteral("Vantrelux")))
            naming << QString::fromUtf8(key);
        if (text.contains(QStringLiteral("Haldercot")))
            namingMaker << QString::fromUtf8(key);
    });
    EXPECT_EQ(naming, product);
    EXPECT_EQ(namingMaker, maker);
}

// The texts that put a blank after a full-width colon or stop.
const QSet<QString> blankAfterColon
    = { "deleteChannelTitle", "inviteFriendText2", "inviteFriendText3", "inviteFriendText4",
        "lastBackupFound" };
// A stop here is either "。" or "！". chineseMarks forbids the blank to keys outside these two sets,
// and the last test demands it of the keys inside, so together they keep both sets exact.
const QSet<QString> blankAfterStop
    = { "deleteLocallyExplanation", "deleteLocallyWarnNoBackup", "focusOnPrivacySubTitle" };

// Applies the rules to one text and reports breaches through EXPECT, so several can show up for
// the same key. It expects markers rather than real arguments: a name put into a template could
// bring in letters or marks that the rules refuse.
void chineseMarks(const CheckedText &checked)
{
    // These keys leave after the trimming, quote and line-break checks. "releaseDate", for
    // instance, is "29.July.2024", whose word and ASCII stops the later rules would refuse. Other
    // texts kept in English, such as "percents", go through the full set.
    static const QSet<QString> englishTexts = { "bluetooth", "releaseDate", "upsupportedDevice" };
    // The keys allowed each ASCII mark; the rest use the full-width one.
    static const QSet<QString> ellipsis
        = { "callConnecting", "callReconnecting", "loading", "more",
            "saveAs",         "sendTo",           "shareTo", "waitVideoProcessing" };
    struct Mark
    {
        QChar mark;
        QSet<QString> keys;
    };
    // ASCII marks without a row here, such as "%" or "-", are not restricted.
    static const Mark marks[] = {
        { u'.', { "avatarEditorNoImage", "receiveInviteText", "searchLengthWarning" } },
        { u'?', { "anyQuestionsTitle", "blackListBlockUser" } },
        { u':', { "editMessageStatus", "justWroteInChat", "yourVantreluxIdLabel" } },
        { u'!', { "receiveInviteTitle", "welcomeMessage" } },
        { u',', { "typingFew" } },
        { u'(', { "personalIdDescription" } },
        { u')', { "personalIdDescription" } },
    };
    // Keys whose Chinese text ends in "，" whatever the English does: "inviteUserToChat" has the
    // comma although its English ends with the inviter's name.
    static const QSet<QString> commaEnded = { "camera",
                                              "goToChat",
                                              "inviteUserToChat",
                                              "receiveInviteTitle",
                                              "renameContactHint",
                                              "renameContactTitle",
                                              "sendMessageHint",
                                              "userNotFound" };
    // Compared as whole words and with case. "a" and "z" are needed for the range "(a-z)" in
    // "personalIdDescription".
    static const QSet<QString> latinWords
        = { "Vantrelux", "Haldercot", "VX", "ID", "Messenger", "MB", "REC", "IP", "a", "z" };
    // Matches one blank with a Han character directly on both sides. A blank beside a marker, a
    // digit or a Latin word does not match.
    static const QRegularExpression hanBlankHan(
        QStringLiteral("[\u3400-\u4DBF\u4E00-\u9FFF] [\u3400-\u4DBF\u4E00-\u9FFF]"));
    // Takes the longest run of letters, so "Vantrelux-ID" yields "Vantrelux" and "ID" as two
    // words.
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]+"));
    const char *key = checked.key;
    const QString &text = checked.text;
    const QString name = QString::fromUtf8(key);
    EXPECT_EQ(text, text.trimmed()) << key;
    EXPECT_FALSE(text.contains(u'"') || text.contains(u'\t')) << key;
    // The donation text has three lines and hence two breaks; other texts must stay on one line.
    EXPECT_EQ(text.count(u'\n'), name == QStringLiteral("donationDescription") ? 2 : 0) << key;
    if (englishTexts.contains(name))
        return;
    for (QChar c : text) {
        // Digits, marks and the braces of markers are not letters and pass by. ASCII letters are
        // let through here and judged as words below; an accented letter such as U+00E9 fails.
        if (c.isLetter()) {
            const char16_t u = c.unicode();
            EXPECT_TRUE(u < 0x80 || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF))
                << key << " holds U+" << std::hex << int(u);
        }
    }
    for (const QRegularExpressionMatch &m : latinWord.globalMatch(text))
        EXPECT_TRUE(latinWords.contains(m.captured())) << key << " " << m.captured().toStdString();

    // A copy, because the removals below would otherwise change what the later checks on `text`
    // see.
    QString marked = text;
    EXPECT_EQ(marked.contains(QStringLiteral("...")), ellipsis.contains(name)) << key;
    // Must follow the ellipsis check, which needs the dots. Without these removals "..." and the
    // quoted "«.»" of "personalIdDescription" would count as ASCII stops.
    marked.remove(QStringLiteral("...")).remove(QStringLiteral("«.»"));
    // This runs one way only: a listed key may use the mark but need not.
    for (const Mark &m : marks)
        EXPECT_TRUE(!marked.contains(m.mark) || m.keys.contains(name))
            << key << " uses the ASCII " << m.mark.toLatin1();

    // "步 共" in "wizardSteps" is the one place where a blank parts two Han characters.
    EXPECT_EQ(hanBlankHan.match(text).hasMatch(), name == QStringLiteral("wizardSteps")) << key;
    EXPECT_TRUE(!text.contains(QStringLiteral("： ")) || blankAfterColon.contains(name)) << key;
    EXPECT_TRUE(!(text.contains(QStringLiteral("。 ")) || text.contains(QStringLiteral("！ ")))
                || blankAfterStop.contains(name))
        << key;
    // The final comma must be there exactly when the key is listed or the English ends in a comma,
    // so a missing one fails as well as an extra one.
    const bool englishEndsWithComma = checked.english.endsWith(u',');
    EXPECT_EQ(text.endsWith(u'，'), commaEnded.contains(name) || englishEndsWithComma) << key;
}

TEST_F(CatalogueTest, ChineseTextsFollowThePunctuationAndBlankRules)
{
    forEachText(
        kZh, [&](const char *key, const QString &text) { chineseMarks(catalogueText(key, text)); });
    // The reverse of the check in chineseMarks: a listed key that has lost its blank fails here.
    // These keys are templates with one argument, so "x" fills it.
    for (const QString &key : blankAfterColon)
        EXPECT_TRUE(textOf(kZh, key.toUtf8().constData(), { QStringLiteral("x") })
                        .contains(QStringLiteral("： ")))
            << key.toStdString();
    // These are fixed texts and take no argument. The temporary from toUtf8 lives until the end of
    // the full expression, so its pointer stays valid during the call.
    for (const QString &key : blankAfterStop) {
        const QString text = textOf(kZh, key.toUtf8().constData());
        EXPECT_TRUE(text.contains(QStringLiteral("。 ")) || text.contains(QStringLiteral("！ ")))
            << key.toStdString();
    }
}

} // namespace

// Gives code outside this file a way to chineseMarks, which has internal linkage.
void chineseCharacterRules(const CheckedText &t)
{
    chineseMarks(t);
}

} // namespace vx::l10n::test
