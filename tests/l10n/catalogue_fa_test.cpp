/*
 * Tests the Persian catalogue for exact wording, counted nouns and a strict choice of characters,
 * many of which are invisible or look like others. Quoted texts are compared after textOf has
 * filled them, whereas the letter and punctuation rules judge templates, so nothing an argument
 * brings in is held against the catalogue. Sets of keys name the texts in which a digit, a mark or
 * an unusual blank may stand, and they are compared in both directions. Where a whole set of texts
 * has to be examined at once, textsOf gathers them first and keysHolding picks out the ones with a
 * given character.
 */
#include "catalogue_fixture.h"

#include "l10n/plural.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <string_view>

namespace vx::l10n::test {
namespace {

struct TextCase
{
    const char *key;
    QStringList args;
    QString expected;
};

// The unnamed namespace gives this helper internal linkage, so a function of the same name in
// another test file does not clash with it at link time.
QSet<QString> keySet(std::initializer_list<const char *> keys)
{
    QSet<QString> set;
    for (const char *key : keys)
        set.insert(QString::fromUtf8(key));
    return set;
}

// Names the keys that one set has and the other lacks.
void expectSameKeys(const QSet<QString> &actual, const QSet<QString> &expected)
{
    // Read the two lists apart when a test fails: an unexpected key calls for a new entry in the
    // expected list or a corrected text, a missing one has lost the character or the equality it
    // was listed for.
    QStringList unexpected = (actual - expected).values();
    QStringList missing = (expected - actual).values();
    unexpected.sort();
    missing.sort();
    EXPECT_TRUE(unexpected.isEmpty() && missing.isEmpty())
        << "unexpected: " << unexpected.join(u' ').toStdString()
        << "; missing: " << missing.join(u' ').toStdString();
}

// Keys become QStrings because the sets they are compared with hold QStrings as well.
QHash<QString, QString> textsOf(const char *locale)
{
    QHash<QString, QString> texts;
    forEachText(locale, [&](const char *key, const QString &text) {
        texts.insert(QString::fromUtf8(key), text);
    });
    return texts;
}

// The keys whose text holds `ch`.
QSet<QString> keysHolding(const QHash<QString, QString> &texts, QChar ch)
{
    QSet<QString> keys;
    // A text counts once however often it holds the character; where the number of occurrences
    // matters, the caller counts them itself.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (it.value().contains(ch))
            keys.insert(it.key());
    }
    return keys;
}

// Takes its argument by value, as remove edits the string in place and the caller's text must stay
// whole. Without this step the 1 in "{1} روز" would pass for a digit of the text. The blank next
// to a marker remains.
QString withoutMarkers(QString text)
{
    static const QRegularExpression marker(QStringLiteral("\\{[1-3]\\}"));
    return text.remove(marker);
}

// Texts quoted character for character, in logical order: non-joiners and vowel signs where
// they stand, shared texts, mended senses and the templates that put {2} first.
TEST_F(CatalogueTest, PersianTextsAreExact)
{
    // Non-joiners and combining signs are written as escapes, since they could hardly be seen or
    // checked in the literal itself. Arguments go in unchanged: "Ann 42" keeps its digits and {+98
    // 21 1234} its braces. With "Ana, Bob" and "Eve" the second argument leads, followed by a
    // blank and the Arabic comma. An empty name leaves userJoinChat with a blank in front.
    const TextCase cases[] = {
        { "vxId", {}, QStringLiteral("ID") },
        { "releaseDate", {}, QStringLiteral("29.July.2024") },
        { "userAgreement", {}, QStringLiteral("شرایط استفاده") },
        { "newPost", {}, QStringLiteral("مقاله جدید") },
        { "selectContact", {}, QStringLiteral("شرکت کنندگان اضافه کردن") },
        { "sipInvalidNumber", {}, QStringLiteral("عدد نامعتبر") },
        { "upsupportedDevice",
          {},
          QStringLiteral("Unable to obtain push notifications token. Restart the application or "
                         "phone and try again") },
        { "member", {}, QStringLiteral("عضو") },
        { "membersOne", {}, QStringLiteral("عضو") },
        { "membersBeforeFive", {}, QStringLiteral("عضو") },
        { "membersFromFive", {}, QStringLiteral("عضو") },
        { "members", {}, QStringLiteral("اعضاء") },
        { "videoRecorder", {}, QStringLiteral("ضبط فیلم\u200C") },
        { "renameContactHint", {}, QStringLiteral("نام\u200C کاربری را وارد کنید") },
        { "alreadyRegisteredButton", {}, QStringLiteral("قبلا\u064B ثبت\u200Cنام کرده\u200Cاید؟") },
        { "notificationsMuteQuestion",
          {},
          QStringLiteral("آیا می\u200Cخواهید اعلان\u200Cهای این گپ را بی\u200Cصدا کنید؟") },
        { "version", {}, QStringLiteral("نگارش\u0650") },
        { "anyQuestionsTitle", {}, QStringLiteral("سو\u0654ال دیگری دارید؟") },
        { "holdToRecord", {}, QStringLiteral("برای ضبط\u0650 پیام نگهدارید") },
        { "copyToClipboard", {}, QStringLiteral("در حافظه موقت کپی شد") },
        { "restoreButton", {}, QStringLiteral("بازگرداندن") },
        { "cancelButton", {}, QStringLiteral("لغو") },
        { "rejectButton", {}, QStringLiteral("رد کردن") },
        { "trayQuit", {}, QStringLiteral("ترک") },
        { "unsubscribe", {}, QStringLiteral("ترک") },
        // Senses of their own: the subscription ends in its preposition, the balance is a wallet
        // and the missing feature lacks in this version, not on the device.
        { "subscribe", {}, QStringLiteral("اشتراک در") },
        { "wallet", {}, QStringLiteral("کیف پول") },
        { "featureNotAvailableTitle",
          {},
          QStringLiteral("این ویژگی در این نسخه برنامه موجود نیست") },
        { "accessCodeReset", {}, QStringLiteral("رمز عبور بازنشانی شد") },
        { "accessCodeUpdated", {}, QStringLiteral("رمز عبور تنظیم شد") },
        { "receiveInviteTitle", {}, QStringLiteral("از شما دعوت شده است!") },
        { "next", {}, QStringLiteral("ادامه دهید") },
        { "contactAlreadyAdded", {}, QStringLiteral("مخاطب قبلا\u064B اضافه شده است") },
        { "personalIdDescription",
          {},
          QStringLiteral("از حروف لاتین (a-z)، اعداد (0-9)، خط تیره «-»، نقطه «.» و زیرخط «_» "
                         "استفاده کنید") },
        { "personalIdTooShort", {}, QStringLiteral("حداقل 3 نماد") },
        { "deleteChannelConfirmation", {}, QStringLiteral("آره") },
        { "busyMessageText", {}, QStringLiteral("سرم شلوغه بعدا زنگ میزنم") },
        { "youLeftChat", {}, QStringLiteral("چت رو ترک کردی") },
        { "inviteUserToChat",
          { QStringLiteral("Ana, Bob"), QStringLiteral("Eve") },
          QStringLiteral("Eve ،Ana, Bob را به چت دعوت کرد") },
        { "userKickMemberChat",
          { QStringLiteral("Ana"), QStringLiteral("Eve") },
          QStringLiteral("Eve ،Ana را از گروه حذف کرد") },
        { "userJoinChat", { QString() }, QStringLiteral(" به چت پیوست") },
        { "canBlockUser",
          { QStringLiteral("Ana") },
          QStringLiteral("می\u200Cتوانید Ana را مسدود کنید و دعوت\u200Cنامه یا پیام جدیدی از آنها "
                         "دریافت نخواهید کرد.") },
        { "closeIn", { QStringLiteral("5") }, QStringLiteral("ثانیه 5 دیگر بسته می\u200Cشود") },
        { "youAddedModerator",
          { QStringLiteral("Ana") },
          QStringLiteral("Ana را به فهرست مجری\u200Cها اضافه کردید") },
        { "wizardSteps",
          { QStringLiteral("2"), QStringLiteral("4") },
          QStringLiteral("مرحله\u0654 2 از 4:") },
        { "typingOne",
          { QStringLiteral("Ann 42") },
          QStringLiteral("Ann 42 در حال تایپ کردن است") },
        { "typingFew",
          { QStringLiteral("Ana"), QStringLiteral("Bob"), QStringLiteral("3") },
          QStringLiteral("Ana, Bob و 3 بیشتر تایپ می کنند") },
        { "deleteChannelGuide",
          { QStringLiteral("{آره}") },
          QStringLiteral(
              "برای تأیید حذف ، {آره} را در ورودی زیر وارد کنید و\" حذف \"را فشار دهید") },
        { "phone", { QStringLiteral("{+98 21 1234}") }, QStringLiteral("{+98 21 1234} تلفن") },
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(textOf("fa", c.key, c.args), c.expected) << c.key;
    // Three letters, a blank, four letters and the final non-joiner make 9. The length exposes a
    // lost non-joiner that a printed comparison would hardly show.
    EXPECT_EQ(textOf("fa", "videoRecorder").size(), 9);
}

// Persian counts take the singular noun: every member of a family reads the same.
TEST_F(CatalogueTest, PersianPluralFamiliesAgreeWithTheirCount)
{
    struct Case
    {
        // In the order in which choosePlural takes them: the singular, then the forms for many,
        // for counts ending in 1 and for few.
        const char *keys[4];
        QString expected; // with "{1}" for the count
    };
    const Case cases[] = {
        { { "afterDay1", "afterDays0", "afterDays1", "afterDays2" }, QStringLiteral("{1} روز") },
        { { "afterHour1", "afterHours0", "afterHours1", "afterHours2" },
          QStringLiteral("{1} ساعت") },
        { { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2" },
          QStringLiteral("{1} هفته") },
        { { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2" },
          QStringLiteral("{1} دقیقه قبل") },
        { { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2" },
          QStringLiteral("استیکر {1}") },
    };
    for (const Case &c : cases) {
        // The counts vary in size and last digit so that different keys of a family get picked;
        // each must lead to the same wording. For 21 and the day family the result is "21 روز".
        for (const qint64 count : { 0, 1, 3, 12, 21, 24 }) {
            const char *key = choosePlural(count, c.keys[0], c.keys[1], c.keys[2], c.keys[3]);
            const QString n = QString::number(count);
            // The expected text is copied first, because replace changes the string it is called
            // on and the row is constant.
            EXPECT_EQ(textOf("fa", key, { n }),
                      QString(c.expected).replace(QStringLiteral("{1}"), n))
                << key << " " << count;
        }
    }
}

// Persian letters, never their Arabic look-alikes or presentation forms; ASCII digits only,
// and only in five texts; no layout, spacing or directional characters; Latin only for the
// names and abbreviations the texts carry.
void persianLetters(const CheckedText &t)
{
    // releaseDate is here for "29.July.2024" and personalIdTooShort for its 3. Digits that come
    // from markers are removed beforehand and need no entry.
    static const QSet<QString> withDigits
        = keySet({ "personalIdTooShort", "passwordErrorWrongLength", "restoreAttemptsExceeded",
                   "personalIdDescription", "releaseDate" });
    // Compared with exact case, so "id" would fail where "ID" passes. The single letters "a" and
    // "z" come from the range "a-z", which the pattern splits at the hyphen.
    static const QSet<QString> latinWords
        = keySet({ "Vantrelux", "Haldercot", "ID", "QR", "Code", "GIF", "REC", "IP", "VX", "a", "z",
                   "bluetooth", "July" });
    // Arabic yeh, kaf and alef maksura come first, as they look much like the Persian letters;
    // then special blanks, directional controls, tab and line break. The zero-width non-joiner
    // U+200C is left out because Persian spelling needs it.
    static const QString banned = QStringLiteral(
        "\u064A\u0643\u0649\u00A0\u202F\u200E\u200F\u202A\u202B\u202C\u202D\u202E\u2066\u2067"
        "\u2068\u2069\t\n");
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]+"));
    const QString plain = withoutMarkers(t.text);
    bool digits = false;
    for (const QChar ch : plain) {
        const char16_t u = ch.unicode();
        // The first two ranges are the Arabic-Indic digits and their Persian forms, the last two
        // the Arabic presentation forms. They are refused even in texts that may hold digits.
        EXPECT_FALSE(banned.contains(ch) || (u >= 0x0660 && u <= 0x0669)
                     || (u >= 0x06F0 && u <= 0x06F9) || (u >= 0xFB50 && u <= 0xFDFF)
                     || (u >= 0xFE70 && u <= 0xFEFF))
            << t.key << " holds U+" << QString::number(u, 16).toStdString();
        digits = digits || ch.isDigit();
    }
    // Stands after the loop because it judges the text as a whole. A listed text that loses its
    // last digit fails just like an unlisted one that gains a digit.
    EXPECT_EQ(digits, withDigits.contains(QString::fromUtf8(t.key))) << t.key;
    // This text is an English sentence, so the word list cannot apply to it. The checks above have
    // already run, and the return skips nothing else. string_view compares the characters and not
    // the pointers.
    if (std::string_view(t.key) == "upsupportedDevice")
        return;
    for (const auto &m : latinWord.globalMatch(plain))
        EXPECT_TRUE(latinWords.contains(m.captured()))
            << t.key << " " << m.captured().toStdString();
}

// Questions end in U+061F and clauses part at U+060C; the ASCII comma stands only in
// typingFew; a blank before the Arabic comma only where listed; blanks never lead, trail or
// double, and the ellipsis is three full stops.
void persianPunctuation(const CheckedText &t)
{
    // The blank comes from the catalogue's own wording: inviteUserToChat puts it between {2} and
    // the comma, as in "Eve ،Ana". A text rid of that blank has to leave this list.
    static const QSet<QString> blankBeforeComma
        = keySet({ "backupCreateError", "backupPasswordInfo2", "backupPasswordInfo3",
                   "donationDescription", "donationSuccess", "iAccept", "listViewLoadMore",
                   "restoreAttemptsExceeded", "slideToLeave", "wrongParentControlCode",
                   "deleteChannelGuide", "inviteUserToChat", "userKickMemberChat" });
    const QString name = QString::fromUtf8(t.key);
    EXPECT_FALSE(t.text.contains(u'?')) << t.key;
    EXPECT_FALSE(t.text.contains(u'\u2026')) << t.key;
    // Sees templates, so userJoinChat passes: it begins with its marker, and a blank can lead only
    // once an empty name is filled in.
    EXPECT_FALSE(t.text.startsWith(u' ') || t.text.endsWith(u' ')) << t.key;
    EXPECT_FALSE(t.text.contains(QStringLiteral("  "))) << t.key;
    // The comma must be there in typingFew, between {1} and {2}. The one in "Ana, Bob" above
    // belongs to an argument and never reaches this check.
    EXPECT_EQ(t.text.contains(u','), name == QStringLiteral("typingFew")) << t.key;
    EXPECT_EQ(t.text.contains(QStringLiteral(" \u060C")), blankBeforeComma.contains(name)) << t.key;
}

TEST_F(CatalogueTest, PersianLettersAndDigits)
{
    forEachText("fa", [&](const char *key, const QString &text) {
        persianLetters(catalogueText(key, text));
    });
}

TEST_F(CatalogueTest, PersianPunctuation)
{
    // Gathered into a hash because the same texts are needed twice, one by one for the rule and
    // together for the count at the end.
    const QHash<QString, QString> texts = textsOf("fa");
    // The byte array behind the key pointer is a temporary that lives until the end of this
    // statement, so the conversion and the check have to stay in one expression.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        persianPunctuation(catalogueText(it.key().toUtf8().constData(), it.value()));
    // Counts texts and not question marks; adding or dropping a Persian question means changing
    // this number.
    EXPECT_EQ(keysHolding(texts, u'\u061F').size(), 20);
}

// The zero-width non-joiner, the kasra, the tanwin and the separate hamza stand in exactly
// these texts, the non-joiner as often as shown.
TEST_F(CatalogueTest, PersianMarksStandWhereListed)
{
    // The values are occurrences within one text. notificationsMuteQuestion has three, one in each
    // of the words for "want", "notifications" and "silent".
    const QMap<QString, qsizetype> nonJoiners = {
        { QStringLiteral("alreadyRegisteredButton"), 2 },
        { QStringLiteral("contentExpired"), 1 },
        { QStringLiteral("deleteChannelWarning"), 1 },
        { QStringLiteral("draftMessageMark"), 1 },
        { QStringLiteral("gifsNotSetUp"), 2 },
        { QStringLiteral("highlyEncryptedSubTitle"), 1 },
        { QStringLiteral("leaveOrClearHistory"), 2 },
        { QStringLiteral("noResults"), 1 },
        { QStringLiteral("notificationsMuteQuestion"), 3 },
        { QStringLiteral("outgoingInviteMessage"), 1 },
        { QStringLiteral("registerButton"), 1 },
        { QStringLiteral("registerUserMessage"), 1 },
        { QStringLiteral("renameContactHint"), 1 },
        { QStringLiteral("screenSharingStop"), 1 },
        { QStringLiteral("share"), 1 },
        { QStringLiteral("storage"), 1 },
        { QStringLiteral("originSubTitle"), 1 },
        { QStringLiteral("videoRecorder"), 1 },
        { QStringLiteral("canBlockUser"), 2 },
        { QStringLiteral("closeIn"), 1 },
        { QStringLiteral("youAddedModerator"), 1 },
        { QStringLiteral("youKickedModerator"), 1 },
    };
    const QHash<QString, QString> texts = textsOf("fa");
    QMap<QString, qsizetype> found;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        // A count of zero makes the condition false, so texts without a non-joiner stay out and
        // the map can be compared directly with the expected one.
        if (const qsizetype n = it.value().count(u'\u200C'))
            found.insert(it.key(), n);
    }
    // Compares keys and counts together, so a non-joiner that is dropped from a text with two
    // fails although its key is still found.
    EXPECT_EQ(found, nonJoiners);

    expectSameKeys(
        keysHolding(texts, u'\u0650'),
        keySet({ "vantreluxIdLabel", "copyVXid", "wrongQR", "callFrom", "version", "holdToRecord",
                 "connectionToServer", "noConnection", "originSubTitle" }));
    expectSameKeys(keysHolding(texts, u'\u064B'),
                   keySet({ "alreadyRegisteredButton", "contactAlreadyAdded",
                            "disclaimerAttentionText", "readAllInfo", "wrongAccessCode",
                            "tapChatToSend", "sipDescription", "contactAlreadyAddedExtended" }));
    // Finds the hamza as a separate sign after its letter, as in wizardSteps; a letter encoded
    // together with its hamza is a different character and is not counted.
    expectSameKeys(keysHolding(texts, u'\u0654'), keySet({ "anyQuestionsTitle", "wizardSteps" }));
}

TEST_F(CatalogueTest, PersianTextsEqualToEnglishAreTheListedOnes)
{
    // releaseDate and upsupportedDevice are listed because their Persian entries are English text;
    // the others are names, a loanword and templates without words to translate.
    const QSet<QString> expected
        = keySet({ "addContactHint", "appTitle", "bluetooth", "drawerVantreluxId", "releaseDate",
                   "vxId", "upsupportedDevice", "appVersion", "haldercot", "percents" });
    const QHash<QString, QString> english = textsOf("en");
    QSet<QString> actual;
    forEachText("fa", [&](const char *key, const QString &text) {
        if (english.value(QString::fromUtf8(key)) == text)
            actual.insert(QString::fromUtf8(key));
    });
    expectSameKeys(actual, expected);
}

} // namespace

// Both rules run for any text, even upsupportedDevice: the early return in persianLetters ends
// that function alone, and the punctuation is still checked.
void persianCharacterRules(const CheckedText &t)
{
    persianLetters(t);
    persianPunctuation(t);
}

} // namespace vx::l10n::test
