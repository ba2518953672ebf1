/*
 * Checks the Armenian texts for exact wording, number forms, required equalities and differences,
 * and permitted characters. Lookups go through textOf and choosePlural with the locale "hy", while
 * the character test feeds each text it gets from forEachText to armenianCharacterRules. That
 * function relies on two helpers, one that recognises Armenian letters and one that cuts out runs
 * of Latin letters to be held against a list of permitted words. Several Armenian marks look alike
 * on screen, so the code names them by code point, and an edit has to keep those values and not
 * just the look.
 */
#include "catalogue_fixture.h"

#include "l10n/plural.h"

#include <QSet>

namespace vx::l10n::test {
namespace {

// Internal to this file, like the types and helpers in the unnamed namespace, so the same names
// can be used in the tests of other locales.
constexpr const char *kLocale = "hy";

// A lookup with its arguments in call order and the exact text expected; the sticker check further
// down uses it too.
struct Case
{
    const char *key;
    QStringList args;
    QString expected;
};

// Texts whose exact characters matter: the Armenian comma against its look-alike, the question
// mark inside the word, the colon standing for the full stop, blanks before a final mark,
// argument order and English texts kept on purpose.
TEST_F(CatalogueTest, ArmenianTextsCharacterForCharacter)
{
    // Escapes keep look-alikes apart: holdToDelete has the comma U+055D, while holdToLeave has
    // U+0559 in the same place. Retyping either by eye would change what is compared. Argument
    // order differs as well: wizardSteps gets "2", "5" and puts the 5 first, whereas indexOfAmount
    // gets "3", "12" and keeps the order.
    const Case cases[] = {
        { "holdToDelete", {}, QStringLiteral("Պահեք\u055D ջնջելու համար") },
        { "clearHistory", {}, QStringLiteral("Մաքուր պատմություն") },
        { "holdToLeave", {}, QStringLiteral("Պահեք\u0559 զրույցից դուրս գալու համար") },
        { "tapChatToSend", {}, QStringLiteral("Հպեք զրույցին\u055D անմիջապես ուղարկելու համար") },
        { "sureQuestion", {}, QStringLiteral("Դուք համոզված ե\u055Eք") },
        { "anyQuestionsTitle", {}, QStringLiteral("ԿԱ\u055EՆ ՀԱՐՑԵՐ") },
        { "welcomeMessage", {}, QStringLiteral("Բարի գալուստ Vantrelux:") },
        { "and", {}, QStringLiteral("\u0587") },
        { "version", {}, QStringLiteral("Տարբերակ") },
        { "sendTo", {}, QStringLiteral("Ուղարկել ...") },
        { "shareTo", {}, QStringLiteral("Կիսվել...") },
        { "backupPasswordInfo2",
          {},
          QStringLiteral("Հաղորդագրությունների արխիվը վերականգնելիս կպահանջվի մուտքագրել Ձեր "
                         "Vantrelux ID-ն և արխիվը ստեղծելիս նշված գաղտնաբառը .") },
        { "membersOne", {}, QStringLiteral("մասնակից") },
        { "membersBeforeFive", {}, QStringLiteral("մասնակից") },
        { "membersFromFive", {}, QStringLiteral("մասնակից") },
        { "groupChatStatusMember", {}, QStringLiteral("Մասնակից") },
        { "member", {}, QStringLiteral("բաժանորդ") },
        // Renders its key's name, a wallet, not the English "Balance".
        { "wallet", {}, QStringLiteral("Դրամապանակ") },
        { "upsupportedDevice",
          {},
          QStringLiteral("Unable to obtain push notifications token. Restart the application or "
                         "phone and try again") },
        { "bluetooth", {}, QStringLiteral("bluetooth") },
        { "releaseDate", {}, QStringLiteral("29.July.2024") },
        { "vxId", {}, QStringLiteral("ID") },
        // Damaged texts and texts that said something else than their key.
        { "drawerDonate", {}, QStringLiteral("Նվիրաբերել") },
        { "deleteBackupQuestion",
          {},
          QStringLiteral("Դուք համոզված ե\u055Eք, որ ցանկանում եք այն ջնջել") },
        { "personalIdDescription",
          {},
          QStringLiteral("Օգտագործեք լատինական տառեր (a-z), թվեր (0-9), գծիկ «-», կետ «.» և "
                         "ընդգծման նշան «_»") },
        { "microphone", {}, QStringLiteral("խոսափողին") },
        { "profileTabTitleLinks", {}, QStringLiteral("Հղումներ") },
        { "unpinButton", {}, QStringLiteral("Ապամրացնել") },
        // Templates.
        { "confirmDeleteContact",
          { "Ann" },
          QStringLiteral("Իսկապե\u055Eս ուզում եք ջնջել Ann կոնտակտը:") },
        { "confirmDeleteGroup",
          { "Team" },
          QStringLiteral("Իսկապե\u055Eս ուզում եք ջնջել Team խումբը:") },
        { "confirmLeaveGroup",
          { "Team" },
          QStringLiteral("Դուք վստահ եք, որ ցանկանում եք լքել խումբը Team?") },
        { "blackListBlockUser", { "Ann" }, QStringLiteral("Արգելափակե\u055Eլ Ann-ին") },
        { "wizardSteps", { "2", "5" }, QStringLiteral("Քայլ 5-ից 2:") },
        { "inviteUserToChat",
          { "Ann, Bob", "Eve" },
          QStringLiteral("Eve հրավիրել է Ann, Bob զրույցի") },
        { "typingFew",
          { "Ann", "Bob", "3" },
          QStringLiteral("Ann, Bob \u0587 \u0587ս 3 հոգի տպում են") },
        { "indexOfAmount", { "3", "12" }, QStringLiteral("3 12-ից") },
        { "fileIsTooLarge", { "25" }, QStringLiteral("Ֆայլը պետք է լինի 25 MB-ից պակաս") },
        { "pinnedMessageInList",
          { "4" },
          QStringLiteral("Ամրացված հաղորդագրություն (ընդհանուրը\u055D 4)") },
        { "youDelegatedOwner",
          { "Ann" },
          QStringLiteral("Դուք փոխանցել եք զրույցի ղեկավարի իրավունքները Ann-ին") },
        { "permissionDenied",
          { "խոսափողին" },
          QStringLiteral("Թույլատրել մուտքը դեպի խոսափողին հավելվածի կարգավորումներում") },
        { "price", { "" }, QStringLiteral("Գինը ") },
        { "percents", { "" }, QStringLiteral("%") },
    };
    // The bar between the arguments keeps "Ann, Bob" recognisable as one argument in the failure
    // message.
    for (const Case &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args), c.expected)
            << c.key << " " << c.args.join('|').toStdString();
}

// Armenian keeps the noun singular after a number; only the stickers' many-form is plural.
TEST_F(CatalogueTest, ArmenianPluralFamilies)
{
    // The four keys of a unit in the order choosePlural expects, and the single wording they
    // share.
    struct Family
    {
        const char *one, *many, *endsInOne, *few;
        QString pattern;
    };
    // Stickers cannot join this list, because a family here must fit one pattern for all counts
    // and the stickers have a plural in one of their forms.
    const Family families[] = {
        { "afterDay1", "afterDays0", "afterDays1", "afterDays2", QStringLiteral("%1 օր") },
        { "afterHour1", "afterHours0", "afterHours1", "afterHours2", QStringLiteral("%1 ժամ") },
        { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2", QStringLiteral("%1 շաբաթ") },
        { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2",
          QStringLiteral("%1 րոպե առաջ") },
    };
    for (const Family &f : families) {
        // Starts at 0 and runs past 100, so that 11, 21, 111 and 121 are all tried and whichever
        // key is chosen has to give the same wording.
        for (int n = 0; n <= 130; ++n) {
            const char *key = choosePlural<const char *>(n, f.one, f.many, f.endsInOne, f.few);
            EXPECT_EQ(textOf(kLocale, key, { QString::number(n) }), f.pattern.arg(n)) << key << n;
        }
    }
    // The keys are named directly, each with a number that suits its form, so this part does not
    // depend on choosePlural. The noun has its plural ending only in the line with 5; 1, 3 and 21
    // keep the singular.
    const Case stickers[] = {
        { "stickerInPack1", { "1" }, QStringLiteral("1 սթիքեր հավաքածուում") },
        { "stickersInPack1", { "21" }, QStringLiteral("21 սթիքեր հավաքածուում") },
        { "stickersInPack2", { "3" }, QStringLiteral("3 սթիքեր հավաքածուում") },
        { "stickersInPack0", { "5" }, QStringLiteral("5 սթիքերներ հավաքածուում") },
    };
    for (const Case &c : stickers)
        EXPECT_EQ(textOf(kLocale, c.key, c.args), c.expected) << c.key;
}

TEST_F(CatalogueTest, ArmenianSharedAndDistinctTexts)
{
    // A text may be changed only together with the rest of its group. For the last group the first
    // test also fixes the wording of its three keys.
    const QList<QList<const char *>> same = {
        { "addContactHint", "drawerVantreluxId" },
        { "addContactTitle", "drawerAddUser" },
        { "all", "channelListAll" },
        { "chatProps", "drawerSettings" },
        { "dataStorageTypeVideo", "mediaMessageMarkVideo", "videoButton" },
        { "deleteButton", "removeButton" },
        { "groupChatMembersAmount", "members" },
        { "leaveButton", "unsubscribe" },
        { "mediaMessageMarkVideoCall", "videoDial" },
        { "membersBeforeFive", "membersFromFive", "membersOne" },
    };
    for (const auto &group : same) {
        for (const char *key : group)
            EXPECT_EQ(textOf(kLocale, key), textOf(kLocale, group.first())) << key;
    }
    // Each of these once carried the text of its neighbour.
    const std::pair<const char *, const char *> distinct[] = {
        { "scheduleBackupSubTitle", "phoneNoPermission" },
        { "callFrom", "mediaMessageMarkCall" },
        { "videoCallFrom", "mediaMessageMarkVideoCall" },
        { "unpinButton", "groupChatKickMemberButton" },
        { "groupChatStatusMember", "membersOne" },
    };
    // The comparison is case-sensitive, and one pair depends on that: groupChatStatusMember and
    // membersOne are the same word and differ only in the capital first letter.
    for (const auto &[a, b] : distinct)
        EXPECT_NE(textOf(kLocale, a), textOf(kLocale, b)) << a << " " << b;
}

// Accepts the capitals and the small letters as two ranges. The upper limit 0x0587 takes in the
// ligature for "ev". The gap between the ranges holds marks such as U+0559, U+055D and U+055E,
// which the caller has to allow by itself.
bool isArmenianLetter(char16_t c)
{
    return (c >= 0x0531 && c <= 0x0556) || (c >= 0x0561 && c <= 0x0587);
}

// Returns the unbroken runs of ASCII letters in text order, repeats included. Anything else ends a
// run, so "29.July.2024" gives "July" and "(a-z)" gives "a" and "z". A text without Latin letters
// gives an empty list.
QStringList latinWords(const QString &text)
{
    QStringList words;
    QString word;
    for (QChar c : text) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            // The case is kept, so the later lookup treats "ID" and "id" as different words.
            word += c;
        } else if (!word.isEmpty()) {
            // Reached only when a run has just ended; several separators in a row therefore add no
            // empty words.
            words << word;
            word.clear();
        }
    }
    // A run that reaches the end of the text meets no separator in the loop. Without this step
    // "bluetooth" would yield nothing.
    if (!word.isEmpty())
        words << word;
    return words;
}

// Armenian letters, ASCII and guillemets, with only three Armenian marks: the comma U+055D, its
// look-alike U+0559 and the question mark U+055E straight after a vowel. No Armenian full stop
// (the ASCII colon stands for it), no exclamation mark of either script, no Latin "?" in a fixed
// text, no Armenian hyphen, apostrophe, emphasis or abbreviation mark, no quotation mark,
// semicolon or ellipsis character, and "ev" always as the ligature.
TEST_F(CatalogueTest, ArmenianCharacterRules)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        armenianCharacterRules(catalogueText(key, text));
    });
}

} // namespace

// Applies the Armenian rules to one text: first those on the text as a whole, then those on single
// characters, last the Latin words.
void armenianCharacterRules(const CheckedText &t)
{
    // Words must match exactly, including case. The single letters come from the range "(a-z)" in
    // personalIdDescription and July from releaseDate; a new Latin word in the catalogue has to be
    // entered here.
    static const QSet<QString> latinAllowed
        = { "Vantrelux", "Haldercot", "ID", "QR", "SMS", "GIF",       "REC",
            "IP",        "VX",        "MB", "a",  "z",   "bluetooth", "July" };
    // Holds both cases. The letter U+0582 is included because it is the second half of the
    // two-letter vowel "ու", after which the question mark may stand.
    static const QString vowels = QStringLiteral("աեէըիոօւԱԵԷԸԻՈՕՒ");
    const QString &text = t.text;
    // Texts that take arguments may hold a Latin "?", as confirmLeaveGroup does.
    const bool isTemplate = t.args > 0;
    EXPECT_FALSE(text.startsWith(u' ') || text.endsWith(u' ')) << t.key;
    EXPECT_FALSE(text.contains(QStringLiteral("  "))) << t.key;
    // These two letters are the spelled-out form of the ligature U+0587 and look much the same in
    // many fonts.
    EXPECT_FALSE(text.contains(QStringLiteral("\u0565\u0582"))) << t.key;
    // Runs by index because the question mark rule needs the character before the current one.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Control characters fall below 0x20, so a line break fails here as well; this locale has
        // no exception for it.
        const bool ascii
            = c >= 0x20 && c < 0x7F && c != u'!' && c != u';' && c != u'\'' && c != u'"';
        const bool allowed = ascii || isArmenianLetter(c) || c == 0x0559 || c == 0x055D
            || c == 0x055E || c == u'«' || c == u'»';
        EXPECT_TRUE(allowed) << t.key << " U+" << std::hex << int(c);
        if (c == u'?') {
            EXPECT_TRUE(isTemplate) << t.key;
        }
        if (c == 0x055E) {
            // The test for i > 0 has to come first, as it stops the access to text[i - 1] when the
            // mark opens the text. In "Իսկապե՞ս" the mark follows ե and passes.
            EXPECT_TRUE(i > 0 && vowels.contains(text[i - 1])) << t.key << " at " << i;
        }
    }
    // This text is an entire English sentence, so the word list is skipped for it. The character
    // rules above still apply to it.
    if (qstrcmp(t.key, "upsupportedDevice") != 0) {
        for (const QString &word : latinWords(text))
            EXPECT_TRUE(latinAllowed.contains(word)) << t.key << " " << word.toStdString();
    }
}

} // namespace vx::l10n::test
