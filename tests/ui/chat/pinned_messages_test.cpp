// The pinned bar's order and jumps, and the pinned list's order, search, menu and closing.
#include "chat_fixture.h"
#include "l10n/s.h"
#include "ui/connectors/pinned_messages.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

// Pinned messages in the given order, one time step apart. Those at even positions are bob's and
// those at odd positions are the user's own. The id goes into the text in upper case, "Text of A"
// for "a", which the search tests rely on.
MessageList pinnedOf(const QStringList &ids)
{
    QList<MessageState> messages;
    int minute = 0;
    for (const QString &id : ids) {
        MessageState m = textMessage(id, minute % 2 ? kOwnId : "bob", dayTime(17, minute),
                                     "Text of " + id.toUpper());
        ++minute;
        m.isPinned = true;
        messages << m;
    }
    return listOf(messages);
}

// The first argument of every recorded signal, which is the message id, in the order of the calls.
QStringList jumps(const QSignalSpy &spy)
{
    QStringList ids;
    for (const QList<QVariant> &call : spy)
        ids << call[0].toString();
    return ids;
}

// A tap jumps to the current message first and then makes the one before it current. Four taps on
// a, b, c therefore jump to c, b, a and, after wrapping, c again, which leaves b as the next
// target.
TEST(PinnedMessagesBarTest, WalksBackFromTheLastAndWraps)
{
    PinnedMessagesBar bar;
    QSignalSpy goTo(&bar, &PinnedMessagesBar::goToMessage);
    bar.setPinned(pinnedOf({ "a", "b", "c" }));
    EXPECT_EQ(bar.currentId(), "c");
    EXPECT_EQ(bar.title(), S::pinnedMessageInList("3"));
    EXPECT_EQ(bar.text(), "Text of C");
    for (int i = 0; i < 4; ++i)
        bar.tap();
    EXPECT_EQ(jumps(goTo), QStringList({ "c", "b", "a", "c" }));
    EXPECT_EQ(bar.currentId(), "b");
}

// With a single message the step back wraps onto itself, so every tap jumps to it again. The title
// then carries no count.
TEST(PinnedMessagesBarTest, OnePinnedMessageStaysCurrent)
{
    PinnedMessagesBar bar;
    QSignalSpy goTo(&bar, &PinnedMessagesBar::goToMessage);
    bar.setPinned(pinnedOf({ "a" }));
    EXPECT_EQ(bar.title(), S::pinnedMessage());
    bar.tap();
    bar.tap();
    EXPECT_EQ(jumps(goTo), QStringList({ "a", "a" }));
    EXPECT_EQ(bar.currentId(), "a");
}

TEST(PinnedMessagesBarTest, FollowsUnpinningAndTheList)
{
    PinnedMessagesBar bar;
    QSignalSpy goTo(&bar, &PinnedMessagesBar::goToMessage);
    bar.setPinned(pinnedOf({ "a", "b", "c" }));
    // Unpinning the current one from the list moves on without a jump.
    bar.unpinned("c");
    EXPECT_EQ(bar.currentId(), "b");
    EXPECT_TRUE(goTo.isEmpty());
    // Another one leaves the bar as it is.
    bar.unpinned("a");
    EXPECT_EQ(bar.currentId(), "b");
    // The current message left the set: the last one is shown.
    bar.setPinned(pinnedOf({ "a", "c" }));
    EXPECT_EQ(bar.currentId(), "c");
    // "Go to message" in the list: go there, then the one before it is current.
    bar.goToFromList("c");
    EXPECT_EQ(jumps(goTo), QStringList({ "c" }));
    // The set is now a and c, so the message before c is a.
    EXPECT_EQ(bar.currentId(), "a");
    // An id that isn't pinned causes no jump.
    bar.goToFromList("gone");
    EXPECT_EQ(goTo.size(), 1);
    // An empty set clears the current id, and a tap then has nothing to jump to.
    bar.setPinned({});
    EXPECT_EQ(bar.currentId(), QString());
    bar.tap();
    EXPECT_EQ(goTo.size(), 1);
}

// The members depend on their order: `contacts` is built from `bob`, and `tester` watches the rows
// of `list`, so it must be created after the list and destroyed before it. The constructor's body
// runs last, when the tester is already watching the first fill.
class PinnedMessagesListTest : public ::testing::Test
{
protected:
    PinnedMessagesListTest() { list.setPinned(pinnedOf({ "a", "b", "c" }), contacts, ownUser()); }
    QStringList shownIds() const
    {
        QStringList ids;
        for (const PinnedRow &row : list.rowsModel().rows())
            ids << row.id;
        return ids;
    }

    const ContactState bob = chatContact("bob", ContactType::PERSON);
    const ContactListState contacts = contactsWith({ bob }, bob);
    PinnedMessagesList list;
    QAbstractItemModelTester tester { list.rows(),
                                      QAbstractItemModelTester::FailureReportingMode::Fatal };
};

TEST_F(PinnedMessagesListTest, ShowsNewestFirstAndSearchesInAnyCase)
{
    // pinnedOf returns the oldest first; the list shows them the other way round.
    EXPECT_EQ(shownIds(), QStringList({ "c", "b", "a" }));
    // Row 0 is c, at position 2 and so from bob, whose alias comes from the contacts. Row 1 is b,
    // at position 1 and so the user's own.
    EXPECT_EQ(list.rowsModel().rows()[0].senderAlias, "Chat bob");
    EXPECT_EQ(list.rowsModel().rows()[1].senderAlias, "Me");
    struct Case
    {
        const char *search;
        QStringList expected;
    };
    // The search matches anywhere in the text and ignores case: "tExT oF b" finds only "Text of
    // B", while "of" is in all three. Each search starts from the full set again, so "" after
    // "nothing" brings every row back.
    for (const Case &c : { Case { "tExT oF b", { "b" } }, Case { "of", { "c", "b", "a" } },
                           Case { "nothing", {} }, Case { "", { "c", "b", "a" } } }) {
        SCOPED_TRACE(c.search);
        list.setSearchText(c.search);
        EXPECT_EQ(shownIds(), c.expected);
    }
    EXPECT_EQ(filterPinned({}, "x").size(), 0);
}

TEST_F(PinnedMessagesListTest, MenuUnpinsAndGoesAndTheLastUnpinClosesTheScreen)
{
    QSignalSpy unpins(&list, &PinnedMessagesList::unpinRequested);
    QSignalSpy goes(&list, &PinnedMessagesList::goToRequested);
    list.show();
    ASSERT_TRUE(list.isOpen());
    const QVariantList menu = list.menuOf("b");
    ASSERT_EQ(menu.size(), 2);
    EXPECT_EQ(menu[0].toMap()["title"].toString(), S::unpinButton());
    EXPECT_EQ(menu[1].toMap()["title"].toString(), S::goToMessage());
    // An id that isn't pinned has no menu.
    EXPECT_TRUE(list.menuOf("zzz").isEmpty());

    list.unpin("b");
    EXPECT_EQ(unpins.size(), 1);
    EXPECT_TRUE(list.isOpen()) << "others are still pinned";
    // unpin() sends a request; the smaller set is then handed in here by the test itself.
    list.setPinned(pinnedOf({ "a", "c" }), contacts, ownUser());
    EXPECT_EQ(shownIds(), QStringList({ "c", "a" }));

    list.goTo("a");
    EXPECT_EQ(goes.size(), 1);
    EXPECT_FALSE(list.isOpen()) << "going to a message closes the screen";

    list.show();
    // With one message left, unpinning it closes the screen at once, before any empty set has
    // arrived.
    list.setPinned(pinnedOf({ "a" }), contacts, ownUser());
    list.unpin("a");
    EXPECT_FALSE(list.isOpen()) << "the only one unpinned";

    // Back ends a search first, then closes.
    list.show();
    list.setSearching(true);
    list.setSearchText("x");
    list.back();
    EXPECT_TRUE(list.isOpen());
    EXPECT_FALSE(list.searching());
    EXPECT_TRUE(list.searchText().isEmpty());
    list.back();
    EXPECT_FALSE(list.isOpen());
    // An empty set cannot be opened, and closes an open screen.
    list.setPinned({}, contacts, ownUser());
    list.show();
    EXPECT_FALSE(list.isOpen());
}

} // namespace
} // namespace vx
