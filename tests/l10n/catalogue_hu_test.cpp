/*
 * Pins the Hungarian texts from several sides: exact wording of chosen keys, number families,
 * texts that have to agree or differ, and rules on the characters used. The first three look texts
 * up by key through textOf and compare them with literals or with each other. The character test
 * instead takes key and text from forEachText, wraps them with catalogueText and hands the result
 * to hungarianCharacterRules. That function lies outside the unnamed namespace and is called
 * before its definition, so an included header has to declare it. The checks are EXPECT macros, so
 * one wrong text does not hide the next.
 */
#include "catalogue_fixture.h"

#include "l10n/plural.h"

#include <QRegularExpression>

namespace vx::l10n::test {
namespace {

constexpr const char *kLocale = "hu";

// One lookup and its exact result. The arguments are passed to textOf in list order, which need
// not be the order in which they appear in the text.
struct Case
{
    const char *key;
    QStringList args;
    QString expected;
};

// Texts whose exact characters matter: leading and trailing blanks, the ellipsis character,
// the double-acute letters, line breaks, argument order and English texts kept on purpose.
TEST_F(CatalogueTest, HungarianTextsCharacterForCharacter)
{
    // The comparison is exact, so a blank, a capital or a line break added to the catalogue needs
    // the same change here. Argument order is visible in the templates: wizardSteps gets "2", "5"
    // and reads "5/2. lépés:", and inviteUserToChat puts its second argument, Eve, in front of the
    // first.
    const Case cases[] = {
        { "forwardFrom", {}, QStringLiteral(" \u2026 Továbbította") },
        { "pressToRecord", {}, QStringLiteral("Kattintson a felvételhez ") },
        { "waitVideoProcessing", {}, QStringLiteral("Videó feldolgozás ... ") },
        { "connectionToServer", {}, QStringLiteral("Csatlakozás a szerverhez ...") },
        { "version", {}, QStringLiteral("Verzió") },
        { "deleteAll", {}, QStringLiteral("Mindent kitöröl") },
        { "notSupport", {}, QStringLiteral("A jelenlegi verzióban nem található") },
        { "unsubscribe", {}, QStringLiteral("Elhagyni a klubot") },
        // The agreement box says "I agree" and names no terms.
        { "iAcceptLabel", {}, QStringLiteral("Egyetértek") },
        { "donationDescription",
          {},
          QStringLiteral("Köszönjük, hogy használja a Vantrelux hírvivőt.\n A Vantrelux ingyenes, "
                         "de hálásak vagyunk minden olyan adományért, amely a termék perfekt "
                         "fejlesztését szolgálja.\n Egy kávéval támogathatja nagyon szorgalmas "
                         "munkatársainkat.") },
        { "listViewLoadFail",
          {},
          QStringLiteral("A letöltés sikertelen. Ellenőrizze az Internet csatlakozást , és "
                         "próbálja újra") },
        { "scanQR", {}, QStringLiteral("ID - QR -kód beolvasása") },
        { "shareQRTitle", {}, QStringLiteral("Vantrelux-ID azonosító -QR-kód") },
        { "reportDialogReason", {}, QStringLiteral("Ok") },
        { "deleteChannelConfirmation", {}, QStringLiteral("Igen") },
        { "timeUnitMinute", {}, QStringLiteral("Perc.") },
        { "timeUnitSecond", {}, QStringLiteral("Másodperc") },
        { "deleteAfter", {}, QStringLiteral("Törlés k\u00E9s\u0151bb") },
        { "instantMessenger", {}, QStringLiteral("Anonim üzenetküldő a Haldercot cégt\u0151l") },
        { "welcomeMessage", {}, QStringLiteral("Üdvözöljük a Vantreluxnál!") },
        { "sipDescription",
          {},
          QStringLiteral("Hívjon telefonszámokat alacsony díjszabással közvetlenül a "
                         "Vantrelux-tól.") },
        { "upsupportedDevice",
          {},
          QStringLiteral("Unable to obtain push notifications token. Restart the application or "
                         "phone and try again") },
        { "skip", {}, QStringLiteral("Skip") },
        { "startButton", {}, QStringLiteral("START") },
        { "releaseDate", {}, QStringLiteral("29.July.2024") },
        // Texts that said something else than their key, or were not Hungarian.
        { "blackListBlock", {}, QStringLiteral("Letiltás") },
        { "blackListUnblock", {}, QStringLiteral("Letiltás feloldása") },
        { "retryButton", {}, QStringLiteral("ismétlés") },
        { "typing", {}, QStringLiteral("ír") },
        { "groupCallCollapse", {}, QStringLiteral("Minimalizálás") },
        { "pinnedMessage", {}, QStringLiteral("Tűzött üzenet") },
        { "downloadFile", {}, QStringLiteral("Letölteni") },
        { "wrongAccessCode", {}, QStringLiteral("Hamis hozzáférési kód, próbálja újra") },
        // Senses of their own, kept as the catalogue words them; the member status is plural.
        { "groupChatStatusMember", {}, QStringLiteral("Résztvevők") },
        { "wallet", {}, QStringLiteral("Pénztárca") },
        { "highlyEncryptedTitle", {}, QStringLiteral("Szigorúan titkosított biztonsági rendszer") },
        { "featureNotAvailableTitle",
          {},
          QStringLiteral("Ez a funkció nem érhető el ebben az alkalmazásverzióban") },
        { "holdToDelegateOwner",
          {},
          QStringLiteral("Tartsa lenyomva, hogy átadja az adminisztrátori jogokat") },
        // Templates.
        { "deleteChannelGuide",
          { "Igen" },
          QStringLiteral("A törlés megerősítéséhez írja Igen a beviteli mezőbe, és nyomja meg a "
                         "TÖRÖLNI gombot") },
        { "wizardSteps", { "2", "5" }, QStringLiteral("5/2. lépés:") },
        { "inviteUserToChat",
          { "Ann, Bob", "Eve" },
          QStringLiteral("Eve meghívta a csevegésbe: Ann, Bob") },
        { "typingFew", { "Ann", "Bob", "3" }, QStringLiteral("Ann, Bob és még 3 személy ír") },
        { "typingTwo", { "Ann", "Bob" }, QStringLiteral("Ann és Bob írnak") },
        { "indexOfAmount", { "3", "12" }, QStringLiteral("3/12") },
        { "descriptionWithMaxLength", { "180" }, QStringLiteral("Leírás (180 karakter)") },
        { "canBlockUser",
          { "Ann" },
          QStringLiteral("Blokkolhatod Ann -t és nem fogsz új meghívókat vagy üzeneteket kapni "
                         "tőlük") },
        { "newMessageFrom", { "Ann" }, QStringLiteral("Új üzenet a Ann-tól") },
        { "blackListBlockUser", { "Ann" }, QStringLiteral("Block Ann?") },
        { "userBecameModerator", { "Ann" }, QStringLiteral("Ann egy moderátor") },
        // Names the invited members only, not who invited them.
        { "youInviteUserToChat",
          { "Ann, Bob" },
          QStringLiteral("Ann, Bob meghívást kapott a csevegésre") },
        { "groupChatInviteMessage",
          { "Ann" },
          QStringLiteral("Önt Ann meghívta csatlakozni a csoportos csevegéshez") },
        { "price", { "" }, QStringLiteral("Ár ") },
        { "percents", { "" }, QStringLiteral("%") },
    };
    // The arguments are joined with a bar because one of them may hold a comma itself: "Ann,
    // Bob|Eve" still shows two arguments in the failure message.
    for (const Case &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args), c.expected)
            << c.key << " " << c.args.join('|').toStdString();
}

// Hungarian keeps the noun singular after a number, so every member of a family reads the same.
TEST_F(CatalogueTest, HungarianPluralFamiliesFitTheirCounts)
{
    // The keys stand in the order in which choosePlural takes them below; pattern is the one
    // wording that all four have to produce.
    struct Family
    {
        const char *one, *many, *endsInOne, *few;
        QString pattern;
    };
    // An entry is one unit of time or the stickers. Case and word order belong to the pattern, so
    // "%1 Nap" rejects "21 nap".
    const Family families[] = {
        { "afterDay1", "afterDays0", "afterDays1", "afterDays2", QStringLiteral("%1 Nap") },
        { "afterHour1", "afterHours0", "afterHours1", "afterHours2", QStringLiteral("%1 Óra") },
        { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2", QStringLiteral("%1 hét") },
        { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2", QStringLiteral("%1 perce") },
        { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2",
          QStringLiteral("%1 Matrica a készletben") },
    };
    for (const Family &f : families) {
        // The range passes 1, 11, 21, 101, 111 and 121, numbers that end alike but may need
        // different forms in other languages, so each count is sent through the real key choice.
        for (int n = 0; n <= 130; ++n) {
            const char *key = choosePlural<const char *>(n, f.one, f.many, f.endsInOne, f.few);
            // The same count goes in twice, as an argument of the catalogue text and into the
            // pattern. For 21 days both sides have to give "21 Nap". As the wording is equal for
            // the whole family, the key in the message is what tells which entry is wrong.
            EXPECT_EQ(textOf(kLocale, key, { QString::number(n) }), f.pattern.arg(n)) << key << n;
        }
    }
    // These texts hold the bare noun without a number, so they are compared directly and need
    // neither a count nor choosePlural.
    for (const char *key : { "member", "membersOne", "membersBeforeFive", "membersFromFive" })
        EXPECT_EQ(textOf(kLocale, key), QStringLiteral("Résztvevő")) << key;
}

TEST_F(CatalogueTest, HungarianSharedAndDistinctTexts)
{
    // Keys in a group must have identical texts, so rewording one means rewording the others. The
    // list does not fix the wording itself; where the first test pins one member, as it does
    // groupChatStatusMember, the whole group is pinned with it.
    const QList<QList<const char *>> same = {
        { "dataStorageTypeVideo", "mediaMessageMarkVideo", "videoButton" },
        { "addContactHint", "drawerVantreluxId" },
        { "addContactTitle", "drawerAddUser" },
        { "all", "channelListAll" },
        { "audioInput", "microphone" },
        { "camera", "cameraButtonTitle" },
        { "chatProps", "drawerSettings" },
        { "contactListContacts", "contacts" },
        { "haveNoIdAnswer", "registration" },
        { "groupChatMembersAmount", "groupChatStatusMember" },
        { "mediaMessageMarkVideoCall", "videoDial" },
        { "openFile", "trayOpen" },
        { "selectText", "textSelection" },
    };
    // The first key is the reference for its group, and its comparison with itself passes
    // trivially. The message names the key that departs from it.
    for (const auto &group : same) {
        for (const char *key : group)
            EXPECT_EQ(textOf(kLocale, key), textOf(kLocale, group.first())) << key;
    }
    // Each of these once carried the text of its neighbour.
    const std::pair<const char *, const char *> distinct[] = {
        { "callFrom", "mediaMessageMarkCall" },
        { "next", "continueButton" },
        { "rejectButton", "cancelButton" },
        { "unpinButton", "removeButton" },
    };
    // Only the difference is required here, so either text of a pair may be reworded freely as
    // long as the two do not become equal.
    for (const auto &[a, b] : distinct)
        EXPECT_NE(textOf(kLocale, a), textOf(kLocale, b)) << a << " " << b;
}

// ASCII, the Hungarian accented letters (ő and ű as double acute, never õ, ô, ũ or û),
// guillemets and the ellipsis character (in the forwarding label alone); no blank before "?", "!"
// or ":"; no quotation mark or apostrophe; single blanks; line breaks only in the donation text;
// leading and trailing blanks only where the catalogue has them on purpose.
TEST_F(CatalogueTest, HungarianCharacterRules)
{
    // The key travels with the text because several rules have exceptions for single keys.
    forEachText(kLocale, [&](const char *key, const QString &text) {
        hungarianCharacterRules(catalogueText(key, text));
    });
}

} // namespace

// Runs the Hungarian character rules on one text. Every rule is checked even after another has
// failed, so a single text can report several failures.
void hungarianCharacterRules(const CheckedText &t)
{
    // The ellipsis is in this list so that the loop accepts it; the separate check below then
    // limits it to forwardFrom.
    static const QString letters = QStringLiteral("áéíóöőúüűÁÉÍÓÖÚÜŐŰ«»\u2026");
    // These texts are exempt from the edge check alone. Their blanks are pinned by the exact
    // comparisons in the first test.
    static const QStringList edgeBlanks = { "forwardFrom", "pressToRecord", "waitVideoProcessing" };
    // Full stop and comma are left out of the set, so "feldolgozás ..." and "csatlakozást , és"
    // pass although a blank stands before the mark.
    static const QRegularExpression blankBeforeMark(QStringLiteral(" [?!:]"));
    const QString &text = t.text;
    for (QChar c : text) {
        // Printable ASCII ends at 0x7E, so tabs and other control characters fail. The line break
        // is let through for the donation text only.
        const bool allowed = (c.unicode() >= 0x20 && c.unicode() < 0x7F) || letters.contains(c)
            || (c == u'\n' && qstrcmp(t.key, "donationDescription") == 0);
        // The cast makes the stream print a number in hexadecimal instead of handling a character
        // type: a stray õ is reported as U+f5.
        EXPECT_TRUE(allowed) << t.key << " U+" << std::hex << int(c.unicode());
    }
    EXPECT_FALSE(text.contains(blankBeforeMark)) << t.key;
    if (qstrcmp(t.key, "forwardFrom") != 0) {
        EXPECT_FALSE(text.contains(u'\u2026')) << t.key;
    }
    // Both marks are printable ASCII and have passed the loop above, so they need a check of their
    // own.
    EXPECT_FALSE(text.contains(u'\'') || text.contains(u'"')) << t.key;
    EXPECT_FALSE(text.contains(QStringLiteral("  "))) << t.key;
    if (!edgeBlanks.contains(QString::fromUtf8(t.key))) {
        // Only the two ends of the whole text count. The blanks after the line breaks in the
        // donation text lie inside it and pass.
        EXPECT_FALSE(text.startsWith(u' ') || text.endsWith(u' ')) << t.key;
    }
}

} // namespace vx::l10n::test
