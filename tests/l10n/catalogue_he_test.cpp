/*
 * Checks the Hebrew catalogue down to single code units, since points on a letter can be stored in
 * different orders and still look the same. Texts are compared with fixed strings, plural keys are
 * picked for the counts 0 to 130, and groups of keys are tested for equal or different texts.
 * hebrewCharacterRules walks through a text with its markers in place and checks which characters
 * it holds and where blanks and points stand. The small predicates for letters, marks and vowel
 * points carry that walk.
 */
#include "catalogue_fixture.h"

#include "l10n/plural.h"

#include <QSet>

namespace vx::l10n::test {
namespace {

constexpr const char *kLocale = "he";

// QString compares code units without normalising, so expected must have its points in the stored
// order as well.
struct Case
{
    const char *key;
    QStringList args;
    QString expected;
};

// Texts whose exact characters matter: vowel points in their stored order, blanks around
// punctuation, the apostrophe standing for the geresh, argument order and an ignored argument.
TEST_F(CatalogueTest, HebrewTextsCharacterForCharacter)
{
    // Arguments may move or vanish: inviteUserToChat puts its second one, "Eve", first, and
    // minuteAgo1 gives the same text for "1" and "21". An empty argument shows the bare template,
    // as in "%" for percents.
    const Case cases[] = {
        { "and", {}, QStringLiteral("ו") },
        { "gotItButton", {}, QStringLiteral("יש לי את זה") },
        // Dagesh before tsere on the bet: eight code points, not the canonical order.
        { "acceptButton", {}, QStringLiteral("ל\u05B0ק\u05B7ב\u05BC\u05B5ל") },
        { "camera", {}, QStringLiteral("מצלמה") },
        { "cameraButtonTitle", {}, QStringLiteral("מ\u05B7צל\u05B5מ\u05B8ה") },
        { "member", {}, QStringLiteral("מ\u05B4ש\u05C1ת\u05B7ת\u05B5ף") },
        { "send", {}, QStringLiteral("ל\u05B4ש\u05C1\u05B0לו\u05B9ח\u05B7") },
        { "sendTo", {}, QStringLiteral("לשלוח ל ...") },
        { "shareTo", {}, QStringLiteral("לשתף ב ...") },
        { "waitVideoProcessing", {}, QStringLiteral("עיבוד וידאו ...") },
        { "notificationsMuteQuestion",
          {},
          QStringLiteral("האם אתה רוצה להשתיק התראות לצ ' אט זה?") },
        { "youLeftChat", {}, QStringLiteral("עזבת את הצ ' אט") },
        { "goToChat", {}, QStringLiteral("עבור לצ'אט") },
        { "timeUnitHour", {}, QStringLiteral("שע'") },
        { "timeUnitDay", {}, QStringLiteral("ימים") },
        { "copyVXid", {}, QStringLiteral("מזהה ה-Vantrelux הועתק ללוח") },
        { "iAccept", {}, QStringLiteral("כדי להתחיל להשתמש ב- Vantrelux, אנא הסכם תחילה ל") },
        { "clearHistoryOlderThan", {}, QStringLiteral("הסר הודעות ישנות מ-") },
        // Open ends: the preposition lamed waits for the channel's name after it.
        { "subscribe", {}, QStringLiteral("הרשם ל") },
        { "callFrom", {}, QStringLiteral("שיחה מ:") },
        { "leaveAndClear", {}, QStringLiteral("לעזוב & לנקות") },
        { "personalIdDescription",
          {},
          QStringLiteral("השתמש באותיות לטיניות (a-z), מספרים (0-9), במקף «-», נקודה «.» וקו תחתון "
                         "«_»") },
        { "upsupportedDevice",
          {},
          QStringLiteral("Unable to obtain push notifications token. Restart the application or "
                         "phone and try again") },
        { "bluetooth", {}, QStringLiteral("bluetooth") },
        { "releaseDate", {}, QStringLiteral("29.July.2024") },
        { "vxId", {}, QStringLiteral("ID") },
        { "donationTitle", {}, QStringLiteral("תמיכה ב-Vantrelux") },
        // Texts that said something else than their key.
        { "back", {}, QStringLiteral("ח\u05B2ז\u05B8ר\u05B8ה") },
        { "typing", {}, QStringLiteral("מ\u05B7קל\u05B4יד") },
        { "attention", {}, QStringLiteral("ש\u05C2\u05B4ים ל\u05B5ב!") },
        { "forwardButton", {}, QStringLiteral("להעביר") },
        { "contactAlreadyAdded", {}, QStringLiteral("איש הקשר כבר נוסף") },
        { "yourVantreluxIdLabel", {}, QStringLiteral("המזהה שלך:") },
        // Templates.
        { "minuteAgo1", { "1" }, QStringLiteral("לפני דקה") },
        { "minuteAgo1", { "21" }, QStringLiteral("לפני דקה") },
        { "minutesAgo1", { "21" }, QStringLiteral("לפני 21 דקות") },
        { "minutesAgo0", { "0" }, QStringLiteral("לפני 0 דקות") },
        { "afterDay1", { "1" }, QStringLiteral("יום 1") },
        { "afterDays0", { "5" }, QStringLiteral("5 ימים") },
        { "inviteUserToChat",
          { "Ann, Bob", "Eve" },
          QStringLiteral("Eve הזמין את Ann, Bob לצ'אט") },
        { "userKickMemberChat", { "Ann", "Bob" }, QStringLiteral("Ann הוציא את Bob מהצ'אט") },
        { "typingFew", { "Ann", "Bob", "3" }, QStringLiteral("Ann, Bob ו 3 יותר מקלידים") },
        { "typingOne", { "Ann" }, QStringLiteral("Ann מקליד") },
        { "wizardSteps", { "2", "5" }, QStringLiteral("שלב 2 מתוך 5:") },
        { "fileIsTooLarge", { "25" }, QStringLiteral("הקובץ צריך להיות קטן מ- 25 MB") },
        { "permissionDenied",
          { "מיקרופון" },
          QStringLiteral("הרשה גישה ל-מיקרופון בהגדרות היישום") },
        { "closeIn", { "5" }, QStringLiteral("ייסגר בעוד: 5 שנ") },
        // Names the invited members only, not who invited them.
        { "youInviteUserToChat", { "Ann, Bob" }, QStringLiteral("Ann, Bob הוזמן לשוחח") },
        { "contactAlreadyAddedExtended", { "Ann" }, QStringLiteral("איש הקשר Ann כבר הוסיף") },
        { "groupChatInviteMessage", { "Ann" }, QStringLiteral("Ann הזמין אותך לצ'אט קבוצתי") },
        { "inviteFriendText3", { "ann42" }, QStringLiteral("שלי Vantrelux ID: ann42") },
        { "percents", { "" }, QStringLiteral("%") },
        { "selectButtonWithCount", { "" }, QStringLiteral("בחר ") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args), c.expected)
            << c.key << " " << c.args.join('|').toStdString();
}

// The stored mark order is not the canonical one, so a normalising step would change texts.
TEST_F(CatalogueTest, HebrewPointedTextsAreNotNormalised)
{
    // Canonical order sorts marks by combining class: in acceptButton the tsere (15) would move
    // before the dagesh (21), in send the sheva (10) before the shin dot (24). A missing key fails
    // here too, as an empty text equals its normal form.
    for (const char *key : { "acceptButton", "channelListMy", "next", "send", "synchronization" }) {
        const QString text = textOf(kLocale, key);
        EXPECT_NE(text.normalized(QString::NormalizationForm_C), text) << key;
        EXPECT_NE(text.normalized(QString::NormalizationForm_D), text) << key;
    }
}

// A count other than one takes the plural noun; the caller picks the key by the shared rule.
TEST_F(CatalogueTest, HebrewPluralFamiliesFitTheirCounts)
{
    const QString members = QStringLiteral("מ\u05B4ש\u05C1ת\u05B7תפ\u05B4ים");
    // The range goes past 100 so that the endings come round again: 1, 11, 21, 101, 111 and 121
    // all end in one, and of these 1 alone takes the singular.
    for (int n = 0; n <= 130; ++n) {
        const QString count = QString::number(n);
        const char *minutes = choosePlural<const char *>(n, "minuteAgo1", "minutesAgo0",
                                                         "minutesAgo1", "minutesAgo2");
        const char *stickers = choosePlural<const char *>(n, "stickerInPack1", "stickersInPack0",
                                                          "stickersInPack1", "stickersInPack2");
        // membersOne goes in third place, the one for counts that end in one; the first place, for
        // the count 1, belongs to member. These texts show no number, so textOf gets no arguments
        // for them.
        const char *member = choosePlural<const char *>(n, "member", "membersFromFive",
                                                        "membersOne", "membersBeforeFive");
        const char *days
            = choosePlural<const char *>(n, "afterDay1", "afterDays0", "afterDays1", "afterDays2");
        if (n == 1) {
            EXPECT_EQ(textOf(kLocale, minutes, { count }), QStringLiteral("לפני דקה"));
            EXPECT_EQ(textOf(kLocale, stickers, { count }), QStringLiteral("1 מדבקה בערכה"));
            EXPECT_EQ(textOf(kLocale, member), QStringLiteral("מ\u05B4ש\u05C1ת\u05B7ת\u05B5ף"));
            EXPECT_EQ(textOf(kLocale, days, { count }), QStringLiteral("יום 1"));
            continue;
        }
        // For n = 21 this expects "21" with the plural noun, so the key for counts ending in one
        // must hold a plural as well.
        EXPECT_EQ(textOf(kLocale, minutes, { count }), QStringLiteral("לפני %1 דקות").arg(n)) << n;
        EXPECT_EQ(textOf(kLocale, stickers, { count }), QStringLiteral("%1 מדבקות בערכה").arg(n))
            << n;
        EXPECT_EQ(textOf(kLocale, member), members) << n;
        EXPECT_EQ(textOf(kLocale, days, { count }), QStringLiteral("%1 ימים").arg(n)) << n;
    }
}

TEST_F(CatalogueTest, HebrewSharedAndDistinctTexts)
{
    // A change to one text of a group has to be made in the whole group. The last group is what
    // lets the plural test above expect one string for three keys.
    const QList<QList<const char *>> same = {
        { "addContactHint", "drawerVantreluxId" },
        { "addContactTitle", "drawerAddUser" },
        { "all", "channelListAll" },
        { "chatProps", "drawerSettings" },
        { "colorsTitleStandard", "defaultValue" },
        { "contactListContacts", "contacts" },
        { "dataStorageTypeImages", "photos" },
        { "dataStorageTypeVideo", "mediaMessageMarkVideo" },
        { "dataStorageTypeVoices", "mediaMessageMarkVoice" },
        { "deleteButton", "removeButton" },
        { "globalSearchMessagesTitle", "notifications" },
        { "groupChatMembersAmount", "groupChatStatusMember" },
        { "mediaMessageMarkVideoCall", "videoDial" },
        { "registerButton", "registration" },
        { "setParentControlCode", "setUpParentControlCode" },
        { "termsOfUse", "userAgreement" },
        { "membersOne", "membersBeforeFive", "membersFromFive" },
    };
    // The first key is compared with itself too, and textOf still reports it if the catalogue
    // lacks it.
    for (const auto &group : same) {
        for (const char *key : group)
            EXPECT_EQ(textOf(kLocale, key), textOf(kLocale, group.first())) << key;
    }
    // Pointed and plain forms of one word, and buttons that must not borrow a neighbour's text.
    const std::pair<const char *, const char *> distinct[] = {
        { "camera", "cameraButtonTitle" },
        { "microphone", "audioInput" },
        { "videoButton", "mediaMessageMarkVideo" },
        { "cancelButton", "rejectButton" },
        { "dial", "selectButton" },
        { "send", "sending" },
        { "member", "membersOne" },
    };
    // camera and cameraButtonTitle have the same five letters and differ just in their points, so
    // dropping the points would make them equal and fail here.
    for (const auto &[a, b] : distinct)
        EXPECT_NE(textOf(kLocale, a), textOf(kLocale, b)) << a << " " << b;
}

bool isHebrewLetter(char16_t c)
{
    // The range runs from alef to tav and takes in the final forms; maqaf U+05BE and geresh U+05F3
    // fall outside it.
    return c >= 0x05D0 && c <= 0x05EA;
}

// The points used: sheva, hataf patah, hiriq to holam; dagesh; shin and sin dots.
bool isHebrewMark(char16_t c)
{
    // Hataf segol U+05B1 and hataf qamats U+05B3 are left out, so a text that starts to use one
    // fails until it is added here.
    return c == 0x05B0 || c == 0x05B2 || (c >= 0x05B4 && c <= 0x05B9) || c == 0x05BC || c == 0x05C1
        || c == 0x05C2;
}

bool isVowelPoint(char16_t c)
{
    // Takes the whole range, which is wider than the vowel points allowed above. Dagesh and the
    // shin and sin dots lie beyond it, and the mark order check rests on that.
    return c >= 0x05B0 && c <= 0x05B9;
}

QStringList latinWords(const QString &text)
{
    // Anything but an ASCII letter ends a word: "(a-z)" gives "a" and "z", "29.July.2024" gives
    // "July", and a marker such as "{1}" gives nothing.
    QStringList words;
    QString word;
    for (QChar c : text) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    // A word that runs to the end of the text has no character after it to close it.
    if (!word.isEmpty())
        words << word;
    return words;
}

// Hebrew letters and points, ASCII and guillemets only: no geresh, gershayim or maqaf, no
// directional or invisible characters, no ellipsis character; blanks single and inside; each
// dagesh or shin/sin dot straight after its letter, before the vowel point.
TEST_F(CatalogueTest, HebrewCharacterRules)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        hebrewCharacterRules(catalogueText(key, text));
    });
}

} // namespace

void hebrewCharacterRules(const CheckedText &t)
{
    // Matching is case-sensitive. "a" and "z" come from the range in personalIdDescription, "July"
    // from releaseDate and "MB" from fileIsTooLarge; a new Latin word in a text needs an entry.
    static const QSet<QString> latinAllowed
        = { "Vantrelux", "Haldercot", "ID",        "QR", "SMS", "GIF",       "REC", "IP",
            "VX",        "MB",        "Messenger", "a",  "z",   "bluetooth", "July" };
    const QString &text = t.text;
    // With its marker in place selectButtonWithCount does not end in a blank, though an empty
    // argument would leave one there.
    EXPECT_FALSE(text.startsWith(u' ') || text.endsWith(u' ')) << t.key;
    EXPECT_FALSE(text.contains(QStringLiteral("  "))) << t.key;
    // Goes by UTF-16 unit, so a character outside the Basic Multilingual Plane counts as two
    // surrogates, both refused below.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool allowed = (c >= 0x20 && c < 0x7F) || isHebrewLetter(c) || isHebrewMark(c)
            || c == u'«' || c == u'»';
        EXPECT_TRUE(allowed) << t.key << " U+" << std::hex << int(c);
        if (isHebrewMark(c)) {
            // A mark at the very start gets 0 as its predecessor, which is neither letter nor
            // mark, so it fails.
            const char16_t before = i > 0 ? text[i - 1].unicode() : 0;
            EXPECT_TRUE(isHebrewLetter(before) || isHebrewMark(before)) << t.key << " at " << i;
            // Bet, dagesh, tsere passes, as the dagesh follows a letter. Bet, tsere, dagesh fails
            // at the dagesh, because a vowel point precedes it.
            if (!isVowelPoint(c)) {
                EXPECT_FALSE(isVowelPoint(before)) << t.key << " mark order at " << i;
            }
        }
    }
    // This text is an English sentence in the Hebrew catalogue, so its words are exempt from the
    // list; the character checks above still apply to it.
    if (qstrcmp(t.key, "upsupportedDevice") != 0) {
        for (const QString &word : latinWords(text))
            EXPECT_TRUE(latinAllowed.contains(word)) << t.key << " " << word.toStdString();
    }
}

} // namespace vx::l10n::test
