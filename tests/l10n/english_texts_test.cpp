/*
 * Pins the English texts that S returns and the key table behind them. The accessors of S are
 * compared with literal texts, while the structural tests walk kKeys by index and read texts
 * through l10n::text. Loading a locale changes state shared by the whole program, so the fixture
 * resets it around each test and the literal comparisons see the defaults. The last two tests tie
 * those defaults to the compiled catalogues: loading English must change nothing, and each
 * built-in catalogue must be found by its name.
 */
#include "l10n/locale.h"
#include "l10n/s.h"
#include "l10n/text_lookup.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using l10n::Key;
using l10n::kKeyCount;
using l10n::kKeys;

// The texts in use belong to the program and not to a test object, so a locale loaded by one test
// would otherwise reach the next.
class EnglishTexts : public ::testing::Test
{
protected:
    // Resetting first keeps a test independent of whatever ran before it.
    void SetUp() override { l10n::testing::reset(); }
    // Resetting again afterwards drops the locale that a test such as LoadingEnglishChangesNoText
    // has loaded.
    void TearDown() override { l10n::testing::reset(); }
};

// One accessor call and the text it must give. Both literal tables below use it.
struct Case
{
    const char *key;
    // Already the finished text: the accessor runs while the table is being built, not in the
    // comparing loop.
    QString actual;
    // UTF-8, decoded with fromUtf8 before the comparison.
    const char *expected;
};

// Every template with its arguments in place, as S answers before any load.
TEST_F(EnglishTexts, EveryTemplatePlacesItsArguments)
{
    // Templates with two or more arguments get a different value for each, so a swap shows:
    // indexOfAmount(3, 12) must give "3 of 12", not "12 of 3". The plural accessors do not choose
    // a form themselves; the key fixes it, so afterDays1(3) gives "3 days" and the singular keys
    // are called with 1.
    const Case cases[] = {
        { "addContactConfirmation", S::addContactConfirmation("Ann"),
          "Do you want to invite Ann?" },
        { "afterDay1", S::afterDay1(1), "1 day" },
        { "afterDays0", S::afterDays0(3), "3 days" },
        { "afterDays1", S::afterDays1(3), "3 days" },
        { "afterDays2", S::afterDays2(3), "3 days" },
        { "afterHour1", S::afterHour1(1), "1 hour" },
        { "afterHours0", S::afterHours0(3), "3 hours" },
        { "afterHours1", S::afterHours1(3), "3 hours" },
        { "afterHours2", S::afterHours2(3), "3 hours" },
        { "afterWeek1", S::afterWeek1(1), "1 week" },
        { "afterWeeks0", S::afterWeeks0(3), "3 weeks" },
        { "afterWeeks1", S::afterWeeks1(3), "3 weeks" },
        { "afterWeeks2", S::afterWeeks2(3), "3 weeks" },
        { "appVersion", S::appVersion("Ann"), "Vantrelux Ann" },
        { "blackListBlockUser", S::blackListBlockUser("Ann"), "Block Ann?" },
        { "canBlockUser", S::canBlockUser("Ann"),
          "You can block Ann and you will not be getting new invitations or messages from them" },
        { "closeIn", S::closeIn(3), "Close in: 3 sec" },
        { "confirmDeleteChat", S::confirmDeleteChat("Ann"),
          "Are you sure you want to clear chat with contact Ann?" },
        { "confirmDeleteContact", S::confirmDeleteContact("Ann"),
          "Are you sure you want to delete the contact Ann?" },
        { "confirmDeleteGroup", S::confirmDeleteGroup("Ann"),
          "Are you sure you want to delete the group Ann?" },
        { "confirmDeleteOutgoingInvite", S::confirmDeleteOutgoingInvite("Ann"),
          "Are you sure you want to delete the invitation to Ann?" },
        { "confirmLeaveGroup", S::confirmLeaveGroup("Ann"),
          "Are you sure you want to leave the group Ann?" },
        { "contactAlreadyAddedExtended", S::contactAlreadyAddedExtended("Ann"),
          "Contact Ann already added" },
        { "deleteChannelGuide", S::deleteChannelGuide("Ann"),
          "To confirm the deletion enter Ann to the input below and press DELETE" },
        { "deleteChannelTitle", S::deleteChannelTitle("Ann"),
          "You are about to delete the channel: Ann" },
        { "deleteLocallyFailed", S::deleteLocallyFailed("Ann"), "Could not be deleted: Ann" },
        { "descriptionWithMaxLength", S::descriptionWithMaxLength(3), "Description (3 symbols)" },
        { "fileIsTooLarge", S::fileIsTooLarge(3), "File should be less than 3 MB" },
        { "groupChatInviteMessage", S::groupChatInviteMessage("Ann"),
          " Ann invited you to the group chat" },
        { "haldercot", S::haldercot("Ann"), "Haldercot Ann" },
        { "indexOfAmount", S::indexOfAmount(3, 12), "3 of 12" },
        { "inviteFriendText2", S::inviteFriendText2("Ann"), "Download for free: Ann" },
        { "inviteFriendText3", S::inviteFriendText3("Ann"), "My Vantrelux ID: Ann" },
        { "inviteFriendText4", S::inviteFriendText4("Ann"), "Username: Ann" },
        { "inviteUserToChat", S::inviteUserToChat("Ann", "Bob"),
          "Ann has been invited to the chat by Bob" },
        { "lastBackupDate", S::lastBackupDate("Ann"), "Last backup date: Ann" },
        { "lastBackupFound", S::lastBackupFound("Ann"), "Found backup from: Ann" },
        { "minuteAgo1", S::minuteAgo1(1), "1 minute ago" },
        { "minutesAgo0", S::minutesAgo0(3), "3 minutes ago" },
        { "minutesAgo1", S::minutesAgo1(3), "3 minutes ago" },
        { "minutesAgo2", S::minutesAgo2(3), "3 minutes ago" },
        { "more", S::more(3), "3 more..." },
        { "newMessageFrom", S::newMessageFrom("Ann"), "New message from Ann" },
        { "pay", S::pay("Ann"), "Pay Ann" },
        { "percents", S::percents(3), "3%" },
        { "permissionDenied", S::permissionDenied("Ann"),
          "Allow access to Ann in application settings" },
        { "phone", S::phone("Ann"), "Phone Ann" },
        { "phoneApproveInfo", S::phoneApproveInfo("Ann"), "Enter SMS-code sent to Ann" },
        { "phoneApproveResend", S::phoneApproveResend(3), "Resend available in 3 s" },
        { "phoneSendAgainTimer", S::phoneSendAgainTimer(3), "Send again in 3 sec." },
        { "pinnedMessageInList", S::pinnedMessageInList(3), "Pinned message (total: 3)" },
        { "pressToCreateChannel", S::pressToCreateChannel("Ann"),
          "Press the Ann button to create your own channel" },
        { "pressToSeeAll", S::pressToSeeAll("Ann"),
          "Go to Ann tab and see if you're interested in something" },
        { "pressToSeeMy", S::pressToSeeMy("Ann"), "Go to Ann tag to create your own channel" },
        { "price", S::price("Ann"), "Price Ann" },
        { "quickCallResponseHint", S::quickCallResponseHint(3),
          "You can create up to 3 quick answers." },
        { "quoteMessageStatus", S::quoteMessageStatus("Ann"), "Reply to: Ann" },
        { "rejectInviteToChat", S::rejectInviteToChat("Ann"),
          "Ann has rejected the invite to  the chat" },
        { "selectButtonWithCount", S::selectButtonWithCount(3), "Select 3" },
        { "stickerInPack1", S::stickerInPack1(1), "1 sticker in set" },
        { "stickersInPack0", S::stickersInPack0(3), "3 stickers in set" },
        { "stickersInPack1", S::stickersInPack1(3), "3 stickers in set" },
        { "stickersInPack2", S::stickersInPack2(3), "3 stickers in set" },
        { "typingFew", S::typingFew("Ann", "Bob", 2), "Ann, Bob and 2 more are typing" },
        { "typingOne", S::typingOne("Ann"), "Ann is typing" },
        { "typingTwo", S::typingTwo("Ann", "Bob"), "Ann and Bob are typing" },
        { "userBecameModerator", S::userBecameModerator("Ann"), "Ann became moderator" },
        { "userBecameOwner", S::userBecameOwner("Ann"), "Ann became chat owner" },
        { "userJoinChat", S::userJoinChat("Ann"), "Ann has entered the chat" },
        { "userKickMemberChat", S::userKickMemberChat("Ann", "Bob"),
          "Ann kicked Bob from the chat" },
        { "userKickYouChat", S::userKickYouChat("Ann"), "Ann kicked you from the chat" },
        { "userLeftChat", S::userLeftChat("Ann"), "Ann left the chat" },
        { "userLostModerator", S::userLostModerator("Ann"), "Ann is not a moderator anymore" },
        { "wizardSteps", S::wizardSteps(3, 12), "Step 3 of 12:" },
        { "youAddedModerator", S::youAddedModerator("Ann"), "You added Ann to moderators" },
        { "youDelegatedOwner", S::youDelegatedOwner("Ann"),
          "You delegated chat owner rights to Ann" },
        { "youInviteUserToChat", S::youInviteUserToChat("Ann"),
          "You have invited Ann to the chat" },
        { "youKickMemberChat", S::youKickMemberChat("Ann"), "You kicked Ann from the chat" },
        { "youKickedModerator", S::youKickedModerator("Ann"), "You kicked Ann from moderators" },
    };
    // Counts the templates in the key table; the bool adds 0 or 1.
    std::size_t templates = 0;
    for (std::size_t k = 0; k < kKeyCount; ++k)
        templates += kKeys[k].isTemplate;
    // A template added to the key list without a row above makes the counts differ. Only the
    // number is compared, so a row must not be entered twice.
    EXPECT_EQ(std::size(cases), templates);
    // The key is printed on failure because many expected texts look alike, such as those of the
    // three plural day keys.
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected)) << c.key;
}

// Texts whose exact bytes other parts of the program and the server rely on.
TEST_F(EnglishTexts, UnusualFormsAreKeptExactly)
{
    // Spacing and case are part of what is compared. "registerTitle" holds a no-break space, which
    // an ordinary blank does not equal, and "donationDescription" has a blank before each line
    // break. The accessor for "and" is and_ because `and` is a reserved word in C++, while the key
    // keeps its plain name.
    const Case cases[] = {
        { "registerTitle", S::registerTitle(), "Enter username to\u00a0Sign up" },
        { "restoreTitle", S::restoreTitle(), "Enter your ID and  your password to load backup" },
        { "featureNotAvailableSubTitle", S::featureNotAvailableSubTitle(),
          "To work correctly, we suggest you  to download the latest Vantrelux update" },
        { "version", S::version(), "Version " },
        { "and", S::and_(), "and" },
        { "appTitle", S::appTitle(), "Vantrelux" },
        { "releaseDate", S::releaseDate(), "29.July.2024" },
        { "closeButton", S::closeButton(), "CLOSE" },
        { "retryButton", S::retryButton(), "repeat" },
        { "justNow", S::justNow(), "right now" },
        { "yourChannelMessage", S::yourChannelMessage(), "Your own chanel" },
        { "iAcceptLabel", S::iAcceptLabel(), "I agree to Vantrelux's terms and conditions" },
        { "membersFromFive", S::membersFromFive(), "members" },
        { "members", S::members(), "Members" },
        { "donationDescription", S::donationDescription(),
          "Thank you for using Vantrelux Messenger. \nVantrelux is free, but we appreciate any "
          "donation that goes to improving this product. \nYou can support our staff with a "
          "coffee." },
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected)) << c.key;
}

// The origin page's claim about where the servers run.
TEST_F(EnglishTexts, StatementsAboutTheService)
{
    // The whole sentence is compared, so rewording it means changing this test as well.
    EXPECT_EQ(S::originSubTitle(), QStringLiteral("All servers run in our own data centres"));
}

TEST_F(EnglishTexts, KeySetMatchesTheCatalogueForm)
{
    // Counted again here so that the total can be held against a fixed number at the end.
    std::size_t templates = 0;
    for (std::size_t k = 0; k < kKeyCount; ++k) {
        templates += kKeys[k].isTemplate;
        // The flag and the argument count must agree: a template takes at least one argument, a
        // fixed text none.
        EXPECT_EQ(kKeys[k].isTemplate, kKeys[k].args > 0) << kKeys[k].name;
        // LoadingEnglishChangesNoText has just three sample arguments to hand out, which is enough
        // only under this limit.
        EXPECT_LE(kKeys[k].args, 3) << kKeys[k].name;
        // No key may have an empty English text.
        EXPECT_GT(kKeys[k].english.size, 0) << kKeys[k].name;
        // The first key has no predecessor. Strictly rising names also rule out duplicates. The
        // order goes by character code, so "afterDay1" comes before "afterDays0" because "1"
        // precedes "s".
        if (k > 0) {
            EXPECT_LT(QString::fromLatin1(kKeys[k - 1].name), QString::fromLatin1(kKeys[k].name));
        }
    }
    // Adding or removing a key means changing this number. With 79 templates, 526 of the 605 keys
    // are fixed texts.
    EXPECT_EQ(kKeyCount, 605u);
    // Must move together with the rows of EveryTemplatePlacesItsArguments, which are counted
    // against the same flags.
    EXPECT_EQ(templates, 79u);
}

// The English catalogue and the defaults of S are one text for every key and argument.
TEST_F(EnglishTexts, LoadingEnglishChangesNoText)
{
    // One value for each possible argument. mid(0, n) hands a key just its first n: none for a
    // fixed text, "Ann" and "Bob" for "indexOfAmount". At this level numbers are passed as text
    // too.
    const QStringList args { QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("7") };
    // Has to be filled before the load below, which would otherwise supply both sides of the
    // comparison. Entries are appended in key order, so index k is the text of key k.
    QStringList before;
    for (std::size_t k = 0; k < kKeyCount; ++k)
        before << l10n::text(Key(k), args.mid(0, kKeys[k].args));
    S::load(l10n::Locale(QStringLiteral("en")));
    // Shows that there is an English catalogue to load. Without one, the loop below could be
    // comparing the defaults with themselves.
    ASSERT_NE(l10n::findExact(QStringLiteral("en")), nullptr);
    // The same arguments as in the first pass, so a difference can come only from the load.
    for (std::size_t k = 0; k < kKeyCount; ++k)
        EXPECT_EQ(l10n::text(Key(k), args.mid(0, kKeys[k].args)), before[k]) << kKeys[k].name;
}

// Every compiled catalogue is found under its own name, and English is among them.
TEST_F(EnglishTexts, EveryBuiltInCatalogueIsFoundByItsName)
{
    // The loop takes its names from the table itself, so a newly compiled catalogue is covered
    // without a change here.
    const l10n::CatalogueTable &table = l10n::builtInCatalogues();
    bool english = false;
    for (std::size_t i = 0; i < table.count; ++i) {
        const QString name = QString::fromLatin1(table.items[i].localeName);
        const l10n::Catalogue *catalogue = l10n::findExact(name);
        // ASSERT rather than EXPECT, because the next check dereferences the pointer.
        ASSERT_NE(catalogue, nullptr) << qPrintable(name);
        // Guards against a lookup that answers with some other catalogue instead of the one asked
        // for.
        EXPECT_EQ(catalogue->localeName(), name);
        EXPECT_TRUE(l10n::supportedLocaleNames().contains(name)) << qPrintable(name);
        // Stays true once "en" has been met, wherever it stands in the table.
        english = english || name == u"en";
    }
    // Also catches an empty table, for which the loop would check nothing and pass.
    EXPECT_TRUE(english);
}

} // namespace
} // namespace vx
