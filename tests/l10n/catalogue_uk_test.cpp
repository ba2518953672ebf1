/*
 * Checks the Ukrainian catalogue in two ways. Tables of cases fetch single texts through textOf,
 * with arguments filled in, and compare them with an exact string or a pronoun pattern; the plural
 * cases first let choosePlural pick the key from a count. Sweeps through forEachText see the texts
 * with their markers left in, and either gather the keys that meet a condition and compare that
 * set with a listed one, or apply the writing rules to each text. The same rules can be run on a
 * single CheckedText from another source file through ukrainianCharacterRules.
 */
#include "catalogue_fixture.h"
#include "test_util.h"

#include "l10n/plural.h"

#include <QRegularExpression>
#include <QSet>

#include <string>

namespace vx::l10n::test {
namespace {

constexpr const char *kUk = "uk";

// The English text of `key` with its arguments left as "{1}", "{2}", "{3}", as forEachText
// passes the catalogue's.
QString englishWithMarkers(const char *key)
{
    QStringList markers;
    // The result of keyNamed is dereferenced at once, so `key` has to be an existing key name. The
    // caller passes on names that forEachText gives it.
    const Key k = *keyNamed(key);
    // Markers count from 1: a key with args == 2 yields "{1}" and "{2}", and a key without
    // arguments leaves the list empty. arg() replaces only the %1, so the braces stay in the text.
    for (int n = 1; n <= kKeys[static_cast<std::size_t>(k)].args; ++n)
        markers << QStringLiteral("{%1}").arg(n);
    return englishText(k, markers);
}

// One lookup and its exact result. The rows are brace-initialised by position, so the order of the
// fields is part of how the table is written.
struct TextCase
{
    const char *key;
    // Arguments in the order the key takes them, which need not be their order in the text: for
    // inviteUserToChat the second argument, "Іван", opens the sentence.
    QStringList args;
    QString expected;
};

// Pins chosen texts character by character, so a change in wording, blanks, apostrophes or
// argument order fails here even when the general writing rules still hold.
TEST_F(CatalogueTest, UkrainianTextsAreExact)
{
    const TextCase cases[] = {
        // Core terms.
        { "contactListChats", {}, QStringLiteral("Чати") },
        { "contactListContacts", {}, QStringLiteral("Контакти") },
        { "drawerChannels", {}, QStringLiteral("Канали") },
        { "drawerSettings", {}, QStringLiteral("Налаштування") },
        { "profileButton", {}, QStringLiteral("Профіль") },
        { "newGroup", {}, QStringLiteral("Нова група") },
        { "groupChatStatusMember", {}, QStringLiteral("Учасник") },
        { "groupChatStatusModerator", {}, QStringLiteral("Модератор") },
        { "groupChatStatusOwner", {}, QStringLiteral("Власник") },
        { "newMessage", {}, QStringLiteral("Нове повідомлення") },
        { "mediaMessageMarkVoice", {}, QStringLiteral("Голосове повідомлення") },
        { "incomingCall", {}, QStringLiteral("Вхідний виклик") },
        { "pinnedMessage", {}, QStringLiteral("Закріплене повідомлення") },
        { "blackList", {}, QStringLiteral("Чорний список") },
        { "channelInfoSubscribers", {}, QStringLiteral("Підписників") },
        { "newPost", {}, QStringLiteral("Нова публікація") },
        { "createBackup", {}, QStringLiteral("Створити резервну копію") },
        { "enterAccessCode", {}, QStringLiteral("Введіть код доступу") },
        { "accessDeniedByParentControl",
          {},
          QStringLiteral("Доступ закрито батьківським контролем") },
        { "encrypted", {}, QStringLiteral("Наскрізне шифрування") },
        // Product and maker.
        { "welcomeMessage", {}, QStringLiteral("Ласкаво просимо до Vantrelux!") },
        { "instantMessenger", {}, QStringLiteral("Миттєвий месенджер від Haldercot") },
        { "vxAlias", {}, QStringLiteral("VX нікнейм") },
        { "vantreluxIdLabel", {}, QStringLiteral("Vantrelux ID:") },
        // Argument order: the inviting member comes first.
        { "inviteUserToChat",
          { QStringLiteral("Олена, Петро"), QStringLiteral("Іван") },
          QStringLiteral("Іван запросив(ла) Олена, Петро до чату") },
        { "wizardSteps",
          { QStringLiteral("2"), QStringLiteral("5") },
          QStringLiteral("Крок 2 з 5:") },
        { "indexOfAmount",
          { QStringLiteral("3"), QStringLiteral("12") },
          QStringLiteral("3 з 12") },
        { "typingTwo",
          { QStringLiteral("Олена"), QStringLiteral("Іван") },
          QStringLiteral("Олена та Іван друкують") },
        { "typingFew",
          { QStringLiteral("Олена"), QStringLiteral("Іван"), QStringLiteral("4") },
          QStringLiteral("Олена, Іван і ще 4 друкують") },
        { "userKickMemberChat",
          { QStringLiteral("Олена"), QStringLiteral("Іван") },
          QStringLiteral("Олена видалив Іван з чату") },
        // Both endings where the gender is unknown.
        { "groupChatInviteMessage",
          { QStringLiteral("Іван") },
          QStringLiteral("Іван запросив(ла) Вас до групового чату") },
        { "rejectInviteToChat",
          { QStringLiteral("Іван") },
          QStringLiteral("Іван відхилив(а) запрошення до чату") },
        { "busyMessageText", {}, QStringLiteral("Зайнятий(а), передзвоню пізніше") },
        // The one typographic apostrophe; two doubled blanks before quoted marks.
        { "detachButton", {}, QStringLiteral("Від\u2019єднати") },
        { "dataStorageMemoryUsage", {}, QStringLiteral("Використання пам'яті") },
        { "personalIdDescription",
          {},
          QStringLiteral("Використовуйте латинські літери (a-z), цифри (0-9), дефіс  «-», "
                         "крапку  «.» і підкреслення «_»") },
        // Units and numbers.
        { "timeUnitDay", {}, QStringLiteral("дн.") },
        { "timeUnitHour", {}, QStringLiteral("год") },
        { "timeUnitMinute", {}, QStringLiteral("хв") },
        { "timeUnitSecond", {}, QStringLiteral("с") },
        { "closeIn", { QStringLiteral("5") }, QStringLiteral("Закриється через: 5 с") },
        { "phoneApproveResend",
          { QStringLiteral("30") },
          QStringLiteral("Повторне надсилання через 30 с") },
        { "fileIsTooLarge",
          { QStringLiteral("100") },
          QStringLiteral("Файл має бути меншим за 100 MB") },
        { "percents", { QStringLiteral("40") }, QStringLiteral("40%") },
        { "releaseDate", {}, QStringLiteral("29.July.2024") },
        // Keys written like any other text.
        { "next", {}, QStringLiteral("Далі") },
        { "pinnedMessages", {}, QStringLiteral("Закріплені повідомлення") },
        { "pay", { QStringLiteral("5 €") }, QStringLiteral("Сплатити 5 €") },
        { "lessThan1hour", {}, QStringLiteral("менше 1 години") },
        { "yourVantreluxIdExtendedLabel", {}, QStringLiteral("Ваш Vantrelux ID") },
    };
    // EXPECT_EQ does not stop the loop, so one run reports every differing text, each with its
    // key.
    for (const TextCase &c : cases)
        EXPECT_EQ(textOf(kUk, c.key, c.args), c.expected) << c.key;
}

// Ukrainian takes the nominative singular after 1 and 21, the nominative plural after 2 to 4
// (22, 103, ...) and the genitive plural after 5 to 20 and 25.
TEST_F(CatalogueTest, UkrainianPluralFamiliesAgreeWithTheCount)
{
    struct Case
    {
        // The four key names in the order in which choosePlural is given them. They share one
        // type, so the compiler would accept swapped names; in the rows the name ending in 0 is
        // `many`, in 1 `endsInOne` and in 2 `few`.
        std::string one, many, endsInOne, few;
        qint64 n;
        // What follows the number, with its leading blank: count "21" and after " день" make "21
        // день".
        QString after;
    };
    // The counts include the teens, where the last digit misleads: 11 takes " тижнів" although 31
    // takes " тиждень", and 12 takes " днів" although 22 takes the form used after 2.
    const Case cases[] = {
        { "afterDay1", "afterDays0", "afterDays1", "afterDays2", 1, QStringLiteral(" день") },
        { "afterDay1", "afterDays0", "afterDays1", "afterDays2", 21, QStringLiteral(" день") },
        { "afterDay1", "afterDays0", "afterDays1", "afterDays2", 3, QStringLiteral(" дні") },
        { "afterDay1", "afterDays0", "afterDays1", "afterDays2", 12, QStringLiteral(" днів") },
        { "afterHour1", "afterHours0", "afterHours1", "afterHours2", 1, QStringLiteral(" година") },
        { "afterHour1", "afterHours0", "afterHours1", "afterHours2", 22,
          QStringLiteral(" години") },
        { "afterHour1", "afterHours0", "afterHours1", "afterHours2", 5, QStringLiteral(" годин") },
        { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2", 31,
          QStringLiteral(" тиждень") },
        { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2", 2, QStringLiteral(" тижні") },
        { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2", 11,
          QStringLiteral(" тижнів") },
        { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2", 1,
          QStringLiteral(" хвилину тому") },
        { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2", 4,
          QStringLiteral(" хвилини тому") },
        { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2", 15,
          QStringLiteral(" хвилин тому") },
        { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2", 21,
          QStringLiteral(" стікер у наборі") },
        { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2", 3,
          QStringLiteral(" стікери у наборі") },
        { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2", 7,
          QStringLiteral(" стікерів у наборі") },
    };
    for (const Case &c : cases) {
        // The count is used twice: as a number to choose the key, and then as the text's argument.
        // A wrong choice and a wrong text both show up in the comparison below, and the message
        // names the chosen key.
        const std::string &key = choosePlural(c.n, c.one, c.many, c.endsInOne, c.few);
        const QString count = QString::number(c.n);
        EXPECT_EQ(textOf(kUk, key.c_str(), { count }), count + c.after) << key << " " << c.n;
    }

    // The members texts follow the count and a blank.
    const std::string member = "member", many = "membersFromFive", endsInOne = "membersOne",
                      few = "membersBeforeFive";
    // These texts take no argument, so only the noun is compared. 104 goes with 3, and 13 goes
    // with 5 rather than with 3.
    const std::pair<qint64, QString> members[] = {
        { 1, QStringLiteral("учасник") },   { 21, QStringLiteral("учасник") },
        { 3, QStringLiteral("учасники") },  { 104, QStringLiteral("учасники") },
        { 5, QStringLiteral("учасників") }, { 13, QStringLiteral("учасників") },
    };
    for (const auto &[n, expected] : members) {
        const std::string &key = choosePlural(n, member, many, endsInOne, few);
        EXPECT_EQ(textOf(kUk, key.c_str()), expected) << key << " " << n;
    }
}

TEST_F(CatalogueTest, UkrainianKeepsOnlyTheListedEnglishTexts)
{
    // Keys whose Ukrainian text is meant to equal the English one. Translating one of them, or
    // adding a key that is still in English, changes the gathered set, so this list has to change
    // with it.
    const QSet<QString> expected = {
        "addContactHint",    "appTitle",         "appVersion", "bluetooth",
        "drawerVantreluxId", "haldercot",        "percents",   "releaseDate",
        "upsupportedDevice", "vantreluxIdLabel", "vxId",
    };
    QSet<QString> same;
    // Both sides carry the same markers, so percents is compared as "{1}%" with "{1}%" and no
    // sample arguments are needed.
    forEachText(kUk, [&](const char *key, const QString &text) {
        if (text == englishWithMarkers(key))
            same << QString::fromUtf8(key);
    });
    EXPECT_EQ(same, expected);
}

TEST_F(CatalogueTest, UkrainianNamesTheProductAndMakerOnlyWhereListed)
{
    // Keys whose text holds "Vantrelux". The search is case-sensitive and looks at the text alone:
    // a key name such as vantreluxIdLabel does not count by itself.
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
    const QSet<QString> maker = { "haldercot", "instantMessenger" };
    QSet<QString> naming, namingMaker;
    // The two conditions are tested independently, so a text naming both product and maker would
    // enter both sets.
    forEachText(kUk, [&](const char *key, const QString &text) {
        if (text.contains(QStringLiteral("Vantrelux")))
            naming << QString::fromUtf8(key);
        if (text.contains(QStringLiteral("Haldercot")))
            namingMaker << QString::fromUtf8(key);
    });
    EXPECT_EQ(naming, product);
    EXPECT_EQ(namingMaker, maker);
    // A set holds a key once however often its text names the product, so the two mentions in this
    // text need a count of their own.
    EXPECT_EQ(textOf(kUk, "donationDescription").count(QStringLiteral("Vantrelux")), 2);
}

// The polite pronoun inside a sentence: capitalised in some texts, small in others.
TEST_F(CatalogueTest, UkrainianPolitePronounKeepsItsCase)
{
    // The blank required in front leaves out a pronoun that opens the whole text, where a capital
    // says nothing about politeness. The Unicode option makes \w and \b treat Cyrillic as word
    // characters; without it the closing \b would not match between "Вас" and a blank. That \b
    // also keeps "Ви" from matching the start of "Видалити".
    static const QRegularExpression capital(QStringLiteral("\\s(Ви|Вас|Вам|Ваш\\w*)\\b"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression small(QStringLiteral("\\s(ви|вас|вам|ваш\\w*)\\b"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    struct Case
    {
        const char *key;
        QStringList args;
        bool capitalInside;
        bool smallInside;
    };
    // The sample arguments hold no pronoun, so a match can only come from the catalogue's text. In
    // "Іван запросив(ла) Вас до групового чату" the part " Вас" matches `capital` and nothing
    // matches `small`; backupPasswordInfo2 has to match both.
    const Case cases[] = {
        { "groupChatInviteMessage", { QStringLiteral("Іван") }, true, false },
        { "pressToSeeAll", { QStringLiteral("Усі") }, true, false },
        { "receiveInviteText", {}, true, false },
        { "donationDescription", {}, true, false },
        { "donationSuccess", {}, true, false },
        { "haveIdQuestion", {}, false, true },
        { "noStickerPacks", {}, false, true },
        { "userKickYouChat", { QStringLiteral("Іван") }, false, true },
        { "phoneAttachInfo", {}, false, true },
        { "backupPasswordInfo2", {}, true, true },
    };
    for (const Case &c : cases) {
        const QString text = textOf(kUk, c.key, c.args);
        EXPECT_EQ(capital.match(text).hasMatch(), c.capitalInside) << c.key;
        EXPECT_EQ(small.match(text).hasMatch(), c.smallInside) << c.key;
    }
}

// Tests for the basic Cyrillic block, which includes the Ukrainian letters і, ї, є and ґ. Letters
// from the supplementary Cyrillic blocks do not pass.
bool isCyrillic(QChar c)
{
    return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF;
}

// Applies the character rules to one text. The checks are non-fatal, so a text that breaks several
// rules is reported for each of them.
void ukrainianWriting(const CheckedText &checked)
{
    // Whole texts kept in English, and the Latin words any other text may hold.
    static const QSet<QString> englishTexts = { "bluetooth", "releaseDate", "upsupportedDevice" };
    // Matched as whole words with their case: "GIF" passes and "GIFs" would not. "a" and "z" are
    // here for the range "(a-z)" in personalIdDescription, where the hyphen splits it into two
    // words.
    static const QSet<QString> latinWords
        = { "Vantrelux", "Haldercot", "VX", "ID", "QR", "MB", "REC", "IP", "GIF", "a", "z" };
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]+"));
    const char *key = checked.key;
    const QString &text = checked.text;
    const QString name = QString::fromUtf8(key);
    // Only the letter and word checks are skipped for these keys; the rules on marks and blanks
    // below still apply. "29.July.2024", for one, holds "July", which is not an accepted word.
    if (!englishTexts.contains(name)) {
        for (QChar c : text) {
            if (c.isLetter()) {
                // Any ASCII letter passes here and is judged as part of a word by the next loop.
                // This loop catches other scripts and accented Latin letters: "é" would be
                // reported as U+e9, the cast to int making the stream print a number.
                EXPECT_TRUE(isCyrillic(c) || c.unicode() < 0x80)
                    << key << " holds U+" << std::hex << int(c.unicode());
            }
        }
        for (const QRegularExpressionMatch &m : latinWord.globalMatch(text))
            EXPECT_TRUE(latinWords.contains(m.captured()))
                << key << " " << m.captured().toStdString();
    }
    // The plain apostrophe inside words, the typographic one only in detachButton.
    EXPECT_EQ(text.contains(u'\u2019'), name == QStringLiteral("detachButton")) << key;
    // U+02BC is a letter to Unicode, so the loop above would refuse it too; this line also covers
    // the texts kept in English.
    EXPECT_FALSE(text.contains(u'\u02BC')) << key;
    // With the one-character ellipsis refused, three full stops are the way left to write one.
    EXPECT_FALSE(text.contains(u'\u2026')) << key;
    EXPECT_FALSE(text.contains(u'\n') || text.contains(u'\t')) << key;
    EXPECT_FALSE(text.contains(u'"')) << key;
    // Holds for texts with arguments too, since a marker counts as text: "{1} з {2}" passes, while
    // a blank before "{1}" would fail.
    EXPECT_EQ(text, text.trimmed()) << key;
}

TEST_F(CatalogueTest, UkrainianTextsFollowTheWritingRules)
{
    forEachText(kUk, [&](const char *key, const QString &text) {
        ukrainianWriting(catalogueText(key, text));
    });
}

} // namespace

// Stands outside the unnamed namespace so that other source files can link to it, and forwards to
// the function the sweep above uses, which keeps both under the same rules.
void ukrainianCharacterRules(const CheckedText &t)
{
    ukrainianWriting(t);
}

} // namespace vx::l10n::test
