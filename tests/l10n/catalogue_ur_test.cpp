/*
 * Holds the Urdu catalogue to exact texts, plural forms, lists of keys and writing rules. Single
 * texts come from textOf with their arguments filled in, and for plurals choosePlural first turns
 * the count into a key. The sweeps take the texts from forEachText with markers in place; two of
 * them collect keys into local sets that must equal the listed ones, and the last passes each text
 * through catalogueText to urduWriting. urduCharacterRules offers that same check to other source
 * files.
 */
#include "catalogue_fixture.h"
#include "test_util.h"

#include "l10n/plural.h"

#include <QRegularExpression>
#include <QSet>

#include <string>

namespace vx::l10n::test {
namespace {

constexpr const char *kUr = "ur";

// The English text of `key` with its arguments left as "{1}", "{2}", "{3}", as forEachText
// passes the catalogue's.
QString englishWithMarkers(const char *key)
{
    QStringList markers;
    // `key` must name an existing entry, because the result of keyNamed is dereferenced directly
    // and then serves as the index into kKeys.
    const Key k = *keyNamed(key);
    // A key with args == 3 gives "{1}", "{2}" and "{3}"; with args == 0 the loop does not run and
    // the English text is fetched without arguments.
    for (int n = 1; n <= kKeys[static_cast<std::size_t>(k)].args; ++n)
        markers << QStringLiteral("{%1}").arg(n);
    return englishText(k, markers);
}

// A key, the arguments to fill in and the full text they must give. An empty `args` stands for a
// text looked up without arguments.
struct TextCase
{
    const char *key;
    // Listed in the key's own order, not the order of the sentence: wizardSteps gets "2" and "5",
    // and its text puts the 5 first.
    QStringList args;
    QString expected;
};

// Texts are held in reading order; the source shows them as the editor lays them out.
TEST_F(CatalogueTest, UrduTextsAreExact)
{
    const TextCase cases[] = {
        // Core terms.
        { "contactListChats", {}, QStringLiteral("چیٹ") },
        { "contactListContacts", {}, QStringLiteral("رابطے") },
        { "drawerChannels", {}, QStringLiteral("چینلز") },
        { "drawerSettings", {}, QStringLiteral("ترتیبات") },
        { "profileButton", {}, QStringLiteral("پروفائل") },
        { "newGroup", {}, QStringLiteral("نیا گروپ") },
        { "groupChatStatusMember", {}, QStringLiteral("رکن") },
        { "groupChatStatusModerator", {}, QStringLiteral("ناظم") },
        { "groupChatStatusOwner", {}, QStringLiteral("مالک") },
        { "newMessage", {}, QStringLiteral("نیا پیغام") },
        { "mediaMessageMarkVoice", {}, QStringLiteral("آواز پیغام") },
        { "incomingCall", {}, QStringLiteral("آنے والی کال") },
        { "pinnedMessage", {}, QStringLiteral("پن کردہ پیغام") },
        { "blackList", {}, QStringLiteral("مسدود رابطے") },
        { "channelInfoSubscribers", {}, QStringLiteral("سبسکرائبرز") },
        { "newPost", {}, QStringLiteral("نئی پوسٹ") },
        { "createBackup", {}, QStringLiteral("بیک اپ بنائیں") },
        { "enterAccessCode", {}, QStringLiteral("رسائی کوڈ درج کریں") },
        { "accessDeniedByParentControl", {}, QStringLiteral("والدین کے کنٹرول سے رسائی سے انکار") },
        { "encrypted", {}, QStringLiteral("اینڈ ٹو اینڈ انکرپٹڈ") },
        // Product and maker.
        { "welcomeMessage", {}, QStringLiteral("Vantrelux میں خوش آمدید!") },
        { "sipCallMobileAndLandline",
          {},
          QStringLiteral("آپ Vantrelux کے ساتھ موبائل اور لینڈ لائن فون پر کال کر سکتے ہیں۔") },
        { "appVersion", { QStringLiteral("2.1.0") }, QStringLiteral("Vantrelux 2.1.0،") },
        { "haldercot", { QStringLiteral("GmbH") }, QStringLiteral("Haldercot GmbH") },
        { "personalIdWelcomeScreenHeader", {}, QStringLiteral("ذاتی Vantrelux-ID") },
        { "personalIdWelcomeScreenYourId", {}, QStringLiteral("اب آپ کی Vantrelux-ID یہ ہے") },
        { "qrScannerTitle", {}, QStringLiteral("Vantrelux-ID اسکینر") },
        { "vxAlias", {}, QStringLiteral("VX صارف نام") },
        // Argument order: the total and the number of steps come first.
        { "indexOfAmount", { QStringLiteral("2"), QStringLiteral("7") }, QStringLiteral("7 کا 2") },
        { "wizardSteps",
          { QStringLiteral("2"), QStringLiteral("5") },
          QStringLiteral("5 کا مرحلہ 2:") },
        { "inviteUserToChat",
          { QStringLiteral("علی"), QStringLiteral("سارہ") },
          QStringLiteral("علی کو سارہ نے چیٹ کے لیے مدعو کیا ہے،") },
        { "typingFew",
          { QStringLiteral("علی"), QStringLiteral("سارہ"), QStringLiteral("3") },
          QStringLiteral("علی، سارہ اور 3 مزید ٹائپ کر رہے ہیں") },
        { "typingTwo",
          { QStringLiteral("علی"), QStringLiteral("سارہ") },
          QStringLiteral("علی اور سارہ ٹائپ کر رہے ہیں") },
        { "userKickMemberChat",
          { QStringLiteral("علی"), QStringLiteral("سارہ") },
          QStringLiteral("علی نے سارہ کو چیٹ سے نکال دیا۔") },
        // The underscore named after the full stop, between straight double quotes.
        { "personalIdDescription",
          {},
          QStringLiteral("لاطینی حروف (a-z)، ہندسے (0-9)، ہائفن «-»، نقطہ «.» اور انڈر اسکور "
                         "استعمال کریں۔ \"_\"") },
        // The familiar forms.
        { "acceptButton", {}, QStringLiteral("قبول کرو") },
        { "trayQuit", {}, QStringLiteral("ختم کرو") },
        { "itsYou", {}, QStringLiteral("یہ تم ہو") },
        { "yourMessageMark", {}, QStringLiteral("تم:") },
        // Latin words the texts keep.
        { "closeIn", { QStringLiteral("5") }, QStringLiteral("بند ہونے میں: 5 sec") },
        { "gifs", {}, QStringLiteral("GIFs") },
        { "percents", { QStringLiteral("40") }, QStringLiteral("40%") },
        { "releaseDate", {}, QStringLiteral("29.July.2024") },
        // Written like any other text.
        { "donationSuccess",
          {},
          QStringLiteral("آپ کے عطیے کا شکریہ! اس سے ہمیں اپنا کام بہتر بنانے میں مدد ملتی ہے۔") },
        { "pay", { QStringLiteral("5 €") }, QStringLiteral("5 € ادا کریں") },
        { "lessThan1hour", {}, QStringLiteral("1 گھنٹے سے کم") },
        { "yourVantreluxIdExtendedLabel", {}, QStringLiteral("آپ کی Vantrelux ID") },
    };
    // A mismatch is recorded and the loop goes on, so a single run lists all the rows that differ.
    for (const TextCase &c : cases)
        EXPECT_EQ(textOf(kUr, c.key, c.args), c.expected) << c.key;
}

// Urdu often uses one form for several counts, yet the keys are still chosen by the shared
// choosePlural. The cases therefore check that different keys of a family carry the same wording
// where the language makes no difference.
TEST_F(CatalogueTest, UrduPluralFamiliesAgreeWithTheCount)
{
    struct Case
    {
        // Passed to choosePlural in exactly this order. All four are strings, so a swapped pair in
        // a row would compile and only show as a wrong key.
        std::string one, many, endsInOne, few;
        qint64 n;
        // The text on either side of the number. An empty `before` adds nothing; the sticker texts
        // need it because their number stands inside the sentence, as "پیک میں " + "5" + "
        // اسٹیکرز".
        QString before, after;
    };
    // 21 hours takes the plural " گھنٹے" here, unlike Ukrainian, where 21 goes with the singular.
    // For days, 1 and 3 share " دن", and for minutes, 1 and 12 share " منٹ پہلے".
    const Case cases[] = {
        { "afterDay1", "afterDays0", "afterDays1", "afterDays2", 1, {}, QStringLiteral(" دن") },
        { "afterDay1", "afterDays0", "afterDays1", "afterDays2", 3, {}, QStringLiteral(" دن") },
        { "afterHour1",
          "afterHours0",
          "afterHours1",
          "afterHours2",
          1,
          {},
          QStringLiteral(" گھنٹہ") },
        { "afterHour1",
          "afterHours0",
          "afterHours1",
          "afterHours2",
          21,
          {},
          QStringLiteral(" گھنٹے") },
        { "afterHour1",
          "afterHours0",
          "afterHours1",
          "afterHours2",
          12,
          {},
          QStringLiteral(" گھنٹے") },
        { "afterWeek1",
          "afterWeeks0",
          "afterWeeks1",
          "afterWeeks2",
          1,
          {},
          QStringLiteral(" ہفتہ") },
        { "afterWeek1",
          "afterWeeks0",
          "afterWeeks1",
          "afterWeeks2",
          3,
          {},
          QStringLiteral(" ہفتے") },
        { "minuteAgo1",
          "minutesAgo0",
          "minutesAgo1",
          "minutesAgo2",
          1,
          {},
          QStringLiteral(" منٹ پہلے") },
        { "minuteAgo1",
          "minutesAgo0",
          "minutesAgo1",
          "minutesAgo2",
          12,
          {},
          QStringLiteral(" منٹ پہلے") },
        { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2", 1,
          QStringLiteral("پیک میں "), QStringLiteral(" اسٹیکر") },
        { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2", 5,
          QStringLiteral("پیک میں "), QStringLiteral(" اسٹیکرز") },
        { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2", 22,
          QStringLiteral("پیک میں "), QStringLiteral(" اسٹیکرز") },
    };
    for (const Case &c : cases) {
        const std::string &key = choosePlural(c.n, c.one, c.many, c.endsInOne, c.few);
        const QString count = QString::number(c.n);
        // The expected text is built from the same `count` that is passed as the argument, so the
        // number's digits must come out unchanged, in ASCII.
        EXPECT_EQ(textOf(kUr, key.c_str(), { count }), c.before + count + c.after)
            << key << " " << c.n;
    }

    const std::string member = "member", many = "membersFromFive", endsInOne = "membersOne",
                      few = "membersBeforeFive";
    // Only 1 takes the singular "رکن". 21, 3 and 5 share "ممبران", so the texts of the plural keys
    // have to agree with each other. The count is not part of these texts.
    const std::pair<qint64, QString> members[] = {
        { 1, QStringLiteral("رکن") },
        { 21, QStringLiteral("ممبران") },
        { 3, QStringLiteral("ممبران") },
        { 5, QStringLiteral("ممبران") },
    };
    for (const auto &[n, expected] : members) {
        const std::string &key = choosePlural(n, member, many, endsInOne, few);
        EXPECT_EQ(textOf(kUr, key.c_str()), expected) << key << " " << n;
    }
}

TEST_F(CatalogueTest, UrduKeepsOnlyTheListedEnglishTexts)
{
    // The comparison is for equality, so the list works both ways: a listed key that gets an Urdu
    // text fails just as an unlisted key left in English does.
    const QSet<QString> expected = {
        "addContactHint", "appTitle", "drawerVantreluxId", "vantreluxIdLabel", "haldercot",
        "vxId",           "gifs",     "percents",          "releaseDate",      "upsupportedDevice",
    };
    QSet<QString> same;
    forEachText(kUr, [&](const char *key, const QString &text) {
        // Comparing with markers keeps sample values out of it: two texts are the same only if
        // their markers also stand in the same places.
        if (text == englishWithMarkers(key))
            same << QString::fromUtf8(key);
    });
    EXPECT_EQ(same, expected);
}

// The product's name is in Latin letters in every text that names it.
TEST_F(CatalogueTest, UrduNamesTheProductOnlyWhereListed)
{
    // Kept apart from the Ukrainian list because the two differ: featureNotAvailableSubTitle names
    // the product here, while donationTitle does not.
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
        "toStartCommunicatingMessage",
        "vantreluxIdLabel",
        "welcomeMessage",
        "wrongQR",
        "yourVantreluxIdExtendedLabel",
    };
    // Keys that join name and ID with a hyphen, all of them also in `product`. A text with a blank
    // instead, such as "آپ کی Vantrelux ID", must stay out of this set.
    const QSet<QString> hyphenated
        = { "personalIdWelcomeScreenHeader", "personalIdWelcomeScreenYourId", "qrScannerTitle" };
    QSet<QString> naming, joined;
    forEachText(kUr, [&](const char *key, const QString &text) {
        if (text.contains(QStringLiteral("Vantrelux")))
            naming << QString::fromUtf8(key);
        // A text that passes this test has passed the one before it as well, so `joined` is always
        // a part of `naming`.
        if (text.contains(QStringLiteral("Vantrelux-ID")))
            joined << QString::fromUtf8(key);
    });
    EXPECT_EQ(naming, product);
    EXPECT_EQ(joined, hyphenated);
    // The sets show only that the name occurs, so the number of mentions is checked separately for
    // this text.
    EXPECT_EQ(textOf(kUr, "donationDescription").count(QStringLiteral("Vantrelux")), 2);
}

// Accepts the main Arabic block, which holds Urdu letters such as ٹ, ں and ے, and the two ranges
// of presentation forms. Marks and digits in these ranges pass too, so the caller asks isLetter()
// first.
bool isArabicScript(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0600 && u <= 0x06FF) || (u >= 0xFB50 && u <= 0xFDFF)
        || (u >= 0xFE70 && u <= 0xFEFF);
}

// Applies the Urdu writing rules to one text. The order matters: the digit and blank rules come
// before the early return and so also bind the texts kept in English, while the letter and
// punctuation rules come after it.
void urduWriting(const CheckedText &checked)
{
    static const QSet<QString> englishTexts = { "releaseDate", "upsupportedDevice" };
    // Whole words with exact case: "sec" is needed by closeIn and "GIFs" by gifs, whereas "GIF"
    // alone would fail. A hyphen ends a word, so "Vantrelux-ID" is looked up as "Vantrelux" and
    // "ID".
    static const QSet<QString> latinWords
        = { "Vantrelux", "Haldercot", "VX",  "ID",   "QR", "SMS", "MB",
            "DELETE",    "REC",       "sec", "GIFs", "a",  "z" };
    // Texts that end with the Arabic comma where the English text has no closing mark.
    static const QSet<QString> commaEnded = {
        "appVersion",        "copyVXid",          "groupChatInviteMessage", "inviteUserToChat",
        "permissionDenied",  "userBecameOwner",   "userJoinChat",           "userLeftChat",
        "userLostModerator", "youAddedModerator", "youDelegatedOwner",      "youKickedModerator",
    };
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]+"));
    // The Arabic-Indic digits and their extended forms used for Urdu and Persian. They lie in the
    // Arabic block but are not letters, so the script check below would let them through; numbers
    // have to be written 0 to 9.
    static const QRegularExpression nonAsciiDigit(QStringLiteral("[\u0660-\u0669\u06F0-\u06F9]"));
    const char *key = checked.key;
    const QString &text = checked.text;
    const QString name = QString::fromUtf8(key);
    EXPECT_FALSE(nonAsciiDigit.match(text).hasMatch()) << key;
    EXPECT_FALSE(text.contains(u'\n') || text.contains(u'\t')) << key;
    // Outer blanks are checked only for texts without arguments; a text with arguments may begin
    // or end with one.
    if (checked.args == 0) {
        EXPECT_EQ(text, text.trimmed()) << key;
    }
    // These texts cannot meet the rules that follow: "29.July.2024" has ASCII dots and a Latin
    // word that is not listed.
    if (englishTexts.contains(name))
        return;
    for (QChar c : text) {
        if (c.isLetter()) {
            // ASCII letters pass here and are left to the word check below. The cast to int prints
            // the character's code, in hex, rather than the character.
            EXPECT_TRUE(isArabicScript(c) || c.unicode() < 0x80)
                << key << " holds U+" << std::hex << int(c.unicode());
        }
    }
    for (const QRegularExpressionMatch &m : latinWord.globalMatch(text))
        EXPECT_TRUE(latinWords.contains(m.captured())) << key << " " << m.captured().toStdString();
    // The Urdu question mark, comma and full stop; ASCII dots only as "..." and «.».
    EXPECT_FALSE(text.contains(u'?')) << key;
    // With the ASCII comma refused, lists have to use U+060C, as typingFew does after its first
    // name.
    EXPECT_FALSE(text.contains(u',')) << key;
    QString dots = text;
    // Works on a copy, since `text` is a const reference and remove() changes the string itself.
    // Whatever dot remains breaks the rule: "..." leaves nothing, while four dots in a row leave
    // one and fail.
    dots.remove(QStringLiteral("...")).remove(QStringLiteral("«.»"));
    EXPECT_FALSE(dots.contains(u'.')) << key;
    const bool englishEndsWithComma = checked.english.endsWith(u',');
    // An equality, so it also forbids the comma: a text ends with U+060C if its key is listed or
    // its English text ends with ",", and otherwise must not. appVersion is listed, and "Vantrelux
    // 2.1.0،" meets the rule.
    EXPECT_EQ(text.endsWith(u'\u060C'), commaEnded.contains(name) || englishEndsWithComma) << key;
}

TEST_F(CatalogueTest, UrduTextsFollowTheWritingRules)
{
    // catalogueText supplies what the rules need beyond the key and the text: the number of
    // arguments and the English text.
    forEachText(
        kUr, [&](const char *key, const QString &text) { urduWriting(catalogueText(key, text)); });
}

} // namespace

// Has external linkage, unlike urduWriting in the unnamed namespace, so other source files can
// apply these rules to a CheckedText of their own.
void urduCharacterRules(const CheckedText &t)
{
    urduWriting(t);
}

} // namespace vx::l10n::test
