/*
 * Checks the Dutch texts of the catalogue: exact wording, placing of arguments, counted forms, and
 * rules on names, capitals and characters that hold across many texts. Single texts are read with
 * textOf and compared directly. Rules over the whole catalogue walk it with forEachText, collect
 * the keys that show some trait into a set, and compare that set with a list, so both an extra and
 * a lost key fail. The writing rules also need the English text and the argument count, which
 * catalogueText supplies along with key and text.
 */
#include "catalogue_fixture.h"

#include "l10n/plural.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace vx::l10n::test {
namespace {

const char *const kLocale = "nl";

// The first test compares text as a whole. The table of name forms further down uses the same
// struct for a fragment that the catalogue text must contain.
struct Fixed
{
    const char *key;
    QString text;
};

struct Filled
{
    const char *key;
    // Goes in by position: the first entry fills {1}, the second {2}.
    QStringList args;
    QString text;
};

// The four keys of a counted text, in the order one, many (…0), ends in one (…1), few (…2).
struct Family
{
    const char *one;
    const char *many;
    const char *endsInOne;
    const char *few;
};

// The families live at namespace scope because counted tells the members apart by their address,
// and the rows of the test hold references to these very objects.
const Family kDays { "afterDay1", "afterDays0", "afterDays1", "afterDays2" };
const Family kHours { "afterHour1", "afterHours0", "afterHours1", "afterHours2" };
const Family kWeeks { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2" };
const Family kMinutes { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2" };
const Family kStickers { "stickerInPack1", "stickersInPack0", "stickersInPack1",
                         "stickersInPack2" };
// The one family whose keys are fixed texts, so the number never enters them.
const Family kMembers { "member", "membersFromFive", "membersOne", "membersBeforeFive" };

struct Counted
{
    // Has to stay a reference. A copied Family would have another address, and counted would then
    // treat the members as templates.
    const Family &family;
    qint64 n;
    QString text;
};

// What a caller shows for the count n: the member keys are fixed texts, the others templates.
QString counted(const Family &f, qint64 n)
{
    // The keys are string literals, which exist for the whole run, so the pointer stays valid
    // after the choice.
    const char *key = choosePlural(n, f.one, f.many, f.endsInOne, f.few);
    // Compares addresses, not contents. For 21 the members give "Deelnemers" with no number, while
    // the days give "21 dagen". Another family of fixed texts would need its own branch here,
    // since the line below passes the number as an argument.
    if (&f == &kMembers)
        return textOf(kLocale, key);
    return textOf(kLocale, key, { QString::number(n) });
}

// The keys are stored as QByteArray, which copies the characters and compares by content. Lookups
// therefore work with any pointer to the same name, and the map does not depend on pointers handed
// out during the walk.
QHash<QByteArray, QString> textsOf(const char *locale)
{
    QHash<QByteArray, QString> texts;
    forEachText(locale, [&](const char *key, const QString &text) { texts.insert(key, text); });
    return texts;
}

TEST_F(CatalogueTest, DutchFixedTextsAreExact)
{
    const Fixed cases[] = {
        { "contactListChats", QStringLiteral("Chats") },
        { "contactListContacts", QStringLiteral("Contacten") },
        { "drawerChannels", QStringLiteral("Kanalen") },
        { "drawerSettings", QStringLiteral("Instellingen") },
        { "profileButton", QStringLiteral("Profiel") },
        { "newGroup", QStringLiteral("Nieuwe Groep") },
        { "groupChatStatusMember", QStringLiteral("Deelnemer") },
        { "groupChatStatusModerator", QStringLiteral("Moderator") },
        { "groupChatStatusOwner", QStringLiteral("Eigenaar") },
        { "newMessage", QStringLiteral("Nieuw bericht") },
        { "mediaMessageMarkVoice", QStringLiteral("Voice-bericht") },
        { "incomingCall", QStringLiteral("Inkomende oproep") },
        { "pinnedMessage", QStringLiteral("Vastgepind bericht") },
        { "blackList", QStringLiteral("Geblokkeerde contacten") },
        { "channelInfoSubscribers", QStringLiteral("Abonnees") },
        // The same text as newMessage.
        { "newPost", QStringLiteral("Nieuw bericht") },
        { "createBackup", QStringLiteral("Maak Backup") },
        { "enterAccessCode", QStringLiteral("Toegangscode opgeven") },
        { "accessDeniedByParentControl",
          QStringLiteral("Toegang geweigerd door ouderlijk toezicht") },
        { "encrypted", QStringLiteral("End-to-end gecodeerd") },
        { "appTitle", QStringLiteral("Vantrelux") },
        { "welcomeMessage", QStringLiteral("Welkom bij Vantrelux!") },
        { "vxAlias", QStringLiteral("VX Gebruikersnaam") },
        { "instantMessenger", QStringLiteral("Anonieme Messenger van Haldercot") },
        { "skip", QStringLiteral("Skip") },
        { "releaseDate", QStringLiteral("29.July.2024") },
    };
    // Runs through all rows even after a mismatch, and names the key of each that fails.
    for (const Fixed &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key), c.text) << c.key;
}

TEST_F(CatalogueTest, DutchTemplatesPlaceTheirArguments)
{
    // Each row uses different arguments, so a swap shows. The roles differ from text to text: in
    // inviteUserToChat the first name is the person invited ("Anna is door Bram uitgenodigd"), in
    // userKickMemberChat it is the one who removes the other.
    const Filled cases[] = {
        { "indexOfAmount", { "3", "10" }, QStringLiteral("3 van de 10") },
        { "wizardSteps", { "2", "5" }, QStringLiteral("Stap 2 van 5:") },
        { "inviteUserToChat",
          { "Anna", "Bram" },
          QStringLiteral("Anna is door Bram uitgenodigd voor de chat") },
        { "userKickMemberChat",
          { "Anna", "Bram" },
          QStringLiteral("Anna heeft Bram uit de chat verwijderd") },
        { "typingTwo", { "Anna", "Bram" }, QStringLiteral("Anna en Bram zijn aan het typen") },
        { "typingFew",
          { "Anna", "Bram", "3" },
          QStringLiteral("Anna, Bram en 3 meer zijn aan het typen") },
        { "appVersion", { "1.4.2" }, QStringLiteral("Vantrelux 1.4.2") },
        { "haldercot", { "B.V." }, QStringLiteral("Haldercot B.V.") },
        { "percents", { "42" }, QStringLiteral("42%") },
        // A blank between a count and its unit.
        { "fileIsTooLarge", { "20" }, QStringLiteral("Het bestand moet kleiner zijn dan 20 MB") },
        { "closeIn", { "5" }, QStringLiteral("Sluit over: 5 sec") },
    };
    for (const Filled &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args), c.text) << c.key;
}

// The singular for a count of 1 only; "uur" stays the same for every count.
TEST_F(CatalogueTest, DutchCountedTextsAgreeWithTheirCount)
{
    // The rows for 21 matter most: a number ending in 1 may get a key of its own, yet its Dutch
    // text must still be plural, as in "21 dagen" beside "1 dag".
    const Counted cases[] = {
        { kDays, 1, QStringLiteral("1 dag") },
        { kDays, 2, QStringLiteral("2 dagen") },
        { kDays, 11, QStringLiteral("11 dagen") },
        { kDays, 21, QStringLiteral("21 dagen") },
        { kHours, 1, QStringLiteral("1 uur") },
        { kHours, 3, QStringLiteral("3 uur") },
        { kWeeks, 1, QStringLiteral("1 week") },
        { kWeeks, 2, QStringLiteral("2 weken") },
        { kMinutes, 1, QStringLiteral("1 minuut geleden") },
        { kMinutes, 3, QStringLiteral("3 minuten geleden") },
        { kMinutes, 12, QStringLiteral("12 minuten geleden") },
        { kMinutes, 21, QStringLiteral("21 minuten geleden") },
        { kStickers, 1, QStringLiteral("1 sticker per set") },
        { kStickers, 21, QStringLiteral("21 stickers per set") },
        { kStickers, 3, QStringLiteral("3 stickers per set") },
        { kMembers, 1, QStringLiteral("Deelnemer") },
        { kMembers, 3, QStringLiteral("Deelnemers") },
        { kMembers, 11, QStringLiteral("Deelnemers") },
        { kMembers, 21, QStringLiteral("Deelnemers") },
    };
    for (const Counted &c : cases)
        EXPECT_EQ(counted(c.family, c.n), c.text) << c.family.one << " " << c.n;
}

TEST_F(CatalogueTest, DutchKeepsEnglishOnlyWhereListed)
{
    // The list has to match exactly. A text that gets translated must be taken out of it, and one
    // that is deliberately left as in English must be added.
    const QSet<QByteArray> english = { "addContactHint",
                                       "afterWeek1",
                                       "appTitle",
                                       "appVersion",
                                       "bluetooth",
                                       "cameraButtonTitle",
                                       "colorsTitlePastel",
                                       "contactListChats",
                                       "dataStorageTypeVideo",
                                       "drawerFaq",
                                       "drawerVantreluxId",
                                       "emoji",
                                       "groupChatStatusModerator",
                                       "informationButton",
                                       "login",
                                       "mediaMessageMarkLinkContact",
                                       "mediaMessageMarkSticker",
                                       "mediaMessageMarkVideo",
                                       "online",
                                       "percents",
                                       "profileTabTitleLinks",
                                       "profileTabTitleMedia",
                                       "qrScannerTitle",
                                       "releaseDate",
                                       "skip",
                                       "smiles",
                                       "stickers",
                                       "haldercot",
                                       "vxId",
                                       "timeUnitMinute",
                                       "timeUnitSecond",
                                       "trayOpen",
                                       "uploadVideoButton",
                                       "upsupportedDevice",
                                       "videoButton" };
    // Read once before the walk, so that each Dutch text needs only a lookup by key.
    const QHash<QByteArray, QString> en = textsOf("en");
    QSet<QByteArray> same;
    forEachText(kLocale, [&](const char *key, const QString &text) {
        // Texts are compared unfilled, with their placeholders. For a key without an English entry
        // value() gives an empty string, which equals the Dutch text only if that is empty too.
        if (text == en.value(key))
            same.insert(key);
    });
    EXPECT_EQ(same, english);
}

TEST_F(CatalogueTest, DutchNamesProductAndMakerInLatinLetters)
{
    // Keys whose Dutch text contains the product name at least once, in whatever form it is joined
    // to other words.
    const QSet<QByteArray> product = { "addContactHint",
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
                                       "yourVantreluxIdExtendedLabel" };
    // All three sets are filled in one walk. The conditions are independent, so one text may land
    // in several sets.
    QSet<QByteArray> named, shortForm, maker;
    forEachText(kLocale, [&](const char *key, const QString &text) {
        if (text.contains(QLatin1String("Vantrelux")))
            named.insert(key);
        // The word boundaries ask for VX standing alone: "VX Gebruikersnaam" matches, while VX
        // directly followed by a letter, as in "VXid", does not.
        if (text.contains(QRegularExpression(QStringLiteral("\\bVX\\b"))))
            shortForm.insert(key);
        if (text.contains(QLatin1String("Haldercot")))
            maker.insert(key);
    });
    EXPECT_EQ(named, product);
    // The set records only that the name occurs, so the number of occurrences in this longer text
    // is checked separately.
    EXPECT_EQ(textOf(kLocale, "donationDescription").count(QLatin1String("Vantrelux")), 2);
    EXPECT_EQ(shortForm, QSet<QByteArray>({ "vxAlias" }));
    EXPECT_EQ(maker, QSet<QByteArray>({ "haldercot", "instantMessenger" }));

    // Joined to a Dutch noun by a hyphen, set apart before "ID", once in the possessive.
    const Fixed forms[] = {
        { "copyVXid", QStringLiteral("Vantrelux-ID") },
        { "wrongQR", QStringLiteral("Vantrelux-ID") },
        { "sipBalance", QStringLiteral("Vantrelux-") },
        { "addContactHint", QStringLiteral("Vantrelux ID") },
        { "restoreIdHint", QStringLiteral("Vantrelux ID") },
        { "deleteLocallyExplanation", QStringLiteral("Vantrelux's") },
    };
    // Searches for a part of the text. Hyphen and blank are told apart, so "Vantrelux ID" would
    // not satisfy a row that asks for "Vantrelux-ID".
    for (const Fixed &f : forms)
        EXPECT_TRUE(textOf(kLocale, f.key).contains(f.text)) << f.key;
}

// Three lines, the first two ending in a blank.
TEST_F(CatalogueTest, DutchDonationTextHasThreeLines)
{
    // split keeps empty parts. A line break at the end or an empty line between two others would
    // give a fourth part and fail the size check.
    const QStringList lines = textOf(kLocale, "donationDescription").split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QLatin1Char(' ')) && lines[1].endsWith(QLatin1Char(' ')));
    // Together with the check above, this puts the blank between two lines before the break and
    // not after it.
    EXPECT_FALSE(lines[1].startsWith(QLatin1Char(' ')) || lines[2].startsWith(QLatin1Char(' ')));
    EXPECT_FALSE(lines[2].endsWith(QLatin1Char(' ')));
}

TEST_F(CatalogueTest, DutchCapitalsAndSmallInitials)
{
    // Upper-casing leaves digits and punctuation alone, so only a small letter makes the
    // comparison fail. The keys are examples; other texts may be in capitals without being listed.
    const char *capitals[]
        = { "closeButton", "startButton", "deleteChannelConfirmation", "anyQuestionsTitle" };
    for (const char *key : capitals) {
        const QString text = textOf(kLocale, key);
        EXPECT_EQ(text, text.toUpper()) << key;
    }
    const char *small[] = { "continueButton", "retryButton", "restart", "restoreLoginButton",
                            "justNow",        "recently",    "typing" };
    // Only the first character is tested, and front() needs a text that is not empty.
    for (const char *key : small)
        EXPECT_TRUE(textOf(kLocale, key).front().isLower()) << key;
}

void dutchWriting(const CheckedText &checked)
{
    // Beyond ASCII only these: ë in three texts, é in one, guillemets around the ID characters.
    static const QHash<QChar, QSet<QByteArray>> beyondAscii = {
        { QChar(0x00EB), { "callInProgress", "confirmDeleteChat", "copyButton" } },
        { QChar(0x00E9), { "focusOnPrivacyTitle" } },
        { QChar(0x00AB), { "personalIdDescription" } },
        { QChar(0x00BB), { "personalIdDescription" } },
    };
    // Compiled once and shared by all calls, since the function runs for each text of the
    // catalogue.
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    // Gives the runs of digits in reading order, as strings: "29.July.2024" yields 29 and 2024.
    const auto numbers = [&](const QString &text) {
        QStringList found;
        for (auto it = digits.globalMatch(text); it.hasNext();)
            found << it.next().captured();
        return found;
    };
    const char *key = checked.key;
    const QString &text = checked.text;
    // The one text that may contain line breaks; its layout has a test of its own.
    const bool lines = qstrcmp(key, "donationDescription") == 0;
    for (QChar c : text) {
        // From the blank to the tilde. Tabs and other control characters fall outside, as does a
        // no-break space.
        const bool ascii = c.unicode() >= 0x20 && c.unicode() < 0x7F;
        // A character missing from the table yields an empty set, so the text fails. A curly
        // apostrophe would be caught this way, which is why the possessive "Vantrelux's" is
        // written with the plain one. The rule runs one way: a listed text may lose its special
        // letter without failing here.
        EXPECT_TRUE(ascii || (lines && c == QLatin1Char('\n'))
                    || beyondAscii.value(c).contains(key))
            << key << " holds U+" << QString::number(c.unicode(), 16).toStdString();
    }
    // The straight quotation mark is ASCII and would get through the loop above, so it needs its
    // own check.
    EXPECT_FALSE(text.contains(QLatin1Char('"'))) << key;
    EXPECT_FALSE(text.contains(QChar(0x2026))) << key;
    // Equality again works both ways: sendTo must have a blank before its dots, and no other text
    // may.
    EXPECT_EQ(text.contains(QLatin1String(" ...")), qstrcmp(key, "sendTo") == 0) << key;
    if (checked.args > 0) {
        // Each placeholder from {1} up to the argument count must occur exactly once. With three
        // arguments, a text that drops {3} or repeats {1} fails.
        for (int n = 1; n <= checked.args; ++n)
            EXPECT_EQ(text.count(QStringLiteral("{%1}").arg(n)), 1) << key << " {" << n << "}";
    } else {
        EXPECT_FALSE(text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '))) << key;
        // A fixed text must carry the same numbers as the English one in the same order, so a
        // digit altered or lost in translation is noticed. Templates skip this comparison.
        EXPECT_EQ(numbers(text), numbers(checked.english)) << key;
    }
}

TEST_F(CatalogueTest, DutchTextsFollowTheWritingRules)
{
    // Filled during the same walk that applies the writing rules, because the number of texts
    // ending in dots can only be judged once all have been seen.
    QSet<QByteArray> trailing;
    forEachText(kLocale, [&](const char *key, const QString &text) {
        dutchWriting(catalogueText(key, text));
        if (text.endsWith(QLatin1String("...")))
            trailing.insert(key);
    });
    // A ninth text ending in three dots, or a lost one, fails here. Of the eight, only the four
    // below are named, so if one of the others changes, the count alone shows it.
    EXPECT_EQ(trailing.size(), 8);
    for (const char *key : { "loading", "callConnecting", "more", "sendTo" })
        EXPECT_TRUE(trailing.contains(key)) << key;
}

} // namespace

// Passes on to the rules above without change, so this test and a caller in another source file
// cannot drift apart.
void dutchCharacterRules(const CheckedText &t)
{
    dutchWriting(t);
}

} // namespace vx::l10n::test
