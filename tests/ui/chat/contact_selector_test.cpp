// The contact selectors: which chats each kind offers, search and sort, the choice and its
// limit, the confirm button's state and what confirming hands on.
#include "chat_fixture.h"
#include "l10n/s.h"
#include "redux_fixture.h"
#include "ui/connectors/contact_selector_connectors.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;
using Kind = ContactSelectorConnector::Kind;

// Joins the server ids in list order, so an expected string checks the order of a result as well
// as its members. An empty list gives an empty string.
QString idsOf(const QList<ContactState> &contacts)
{
    QStringList ids;
    for (const ContactState &c : contacts)
        ids << c.serverId;
    return ids.join(' ');
}

// Writes each action down as one line of text, in the order of the calls, so a test can compare
// the last line or the whole list. Nothing is sent or opened. The one action with an effect is
// updateSetting, which also changes the store when one is set, so a connector over that store
// meets the new value.
class RecordingSelectorActions : public ContactSelectorActions
{
public:
    void updateSetting(QString key, Json value) override
    {
        calls << key + "=" + QString::fromStdString(value.dump());
        if (store) {
            // Works on a copy of the state and dispatches it whole. The fields not touched here,
            // such as the user and the contacts, must come along in that copy or they would be
            // lost.
            AppState state = store->state();
            SettingsItemState item;
            item.key = key;
            item.value = value;
            // The settings are a list of pairs, not a map, so appending alone would leave two
            // entries for one key. The old entry goes first.
            state.settings.data.removeIf([&key](const auto &e) { return e.first == key; });
            state.settings.data.append({ key, item });
            store->dispatch(ReplaceStateReducer({ .replacement = state }));
        }
    }
    void forward(QList<ContactState> receivers, QList<MessageState> messages,
                 bool hideSender) override
    {
        QStringList ids;
        for (const MessageState &m : messages)
            ids << m.id;
        // Receivers and messages keep the order they were handed over in, for example "forward g1
        // p2 / m1 m2 hidden".
        calls << "forward " + idsOf(receivers) + " / " + ids.join(' ')
                + (hideSender ? " hidden" : " named");
    }
    void share(std::optional<QList<FileData>> files, std::optional<QString> text,
               QList<ContactState> receivers) override
    {
        calls << "share " + idsOf(receivers) + " / " + QString::number(files ? files->size() : -1)
                + " / " + text.value_or("<none>");
    }
    void sendLinks(QList<ContactState> receivers, std::optional<QStringList> channelIds,
                   std::optional<QStringList> contactIds, std::function<void()> onDone) override
    {
        // Missing and empty id lists read the same. With one receiver p1 and one contact id x1 the
        // line is "links p1 /  / x1", with two spaces where the channel ids would be.
        calls << "links " + idsOf(receivers) + " / " + channelIds.value_or(QStringList()).join(',')
                + " / " + contactIds.value_or(QStringList()).join(',');
        // Kept and not run, so the test decides when the sending counts as finished.
        done = onDone;
    }
    void openChat(ContactState chat) override { calls << "open " + chat.serverId; }
    void backToSplitView() override { calls << "splitView"; }

    // Not owned. While it is null, updateSetting records the call and changes nothing else.
    AppStore *store = nullptr;
    QStringList calls;
    std::function<void()> done;
};

// An activity left out means that the contact has no time at all, which is not the same as a time
// of 0.
ContactState named(const QString &id, ContactType type, const QString &alias,
                   std::optional<qint64> activity = std::nullopt, const QStringList &members = {})
{
    ContactState c = chatContact(id, type, members);
    c.alias = alias;
    c.lastActivityTime = activity;
    return c;
}

// Fills the store with one contact list that the tests share. The user belongs to g1 but not to
// g2, and p3 has no activity time, so both membership and missing times play a part in what a
// selector shows.
class ContactSelectorTest : public StoreFixture
{
protected:
    ContactSelectorTest()
    {
        AppState state;
        state.user = ownUser();
        // The list order differs from both sort orders, so a sort that did nothing would show. By
        // name in lower case it is p2 p1 p3 g2 g1, by activity p1 g1 p2 g2 p3. Names that start
        // with a capital would all come before "bob" if case counted.
        state.contactList = contactsWith(
            {
                named("p1", ContactType::PERSON, "bob", 300),
                named("p2", ContactType::PERSON, "Alice", 100),
                named("p3", ContactType::PERSON, "carol"),
                named("g1", ContactType::GROUP, "Team", 200, { kOwnId, "p1" }),
                named("g2", ContactType::GROUP, "Old team", 50, { "p1", "p2" }),
                named("i1", ContactType::INVITE_RECEIVED, "Stranger"),
                named("b1", ContactType::BLOCKED, "Blocked"),
                named("a1", ContactType::GROUP_ARCHIVED, "Archive", 0, { kOwnId }),
                named("s1", ContactType::STATIC, "Notes"),
            },
            std::nullopt);
        setState(state);
        recorder->store = &store;
    }

    // Opens a selector with a model tester on its rows. The tester aborts the run when the model
    // breaks the rules of Qt's item models, also on later changes. There is one tester at a time,
    // so opening a second selector ends the watch on the first.
    std::unique_ptr<ContactSelectorConnector> open(ContactSelectorConnector::Params params)
    {
        auto connector
            = std::make_unique<ContactSelectorConnector>(&store, recorder, std::move(params));
        tester = std::make_unique<QAbstractItemModelTester>(
            connector->rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return connector;
    }
    std::unique_ptr<ContactSelectorConnector> open(Kind kind)
    {
        ContactSelectorConnector::Params params;
        params.kind = kind;
        return open(std::move(params));
    }
    // Writes the rows in their shown order, with "*" after a selected one and "-" after one that
    // is not enabled. "p2- p1*" means that p2 cannot be chosen now and p1 is chosen.
    static QString shown(const ContactSelectorConnector &connector)
    {
        QStringList ids;
        for (const SelectorRow &row : connector.rowsModel().rows())
            ids << row.id + (row.selected ? "*" : "") + (row.enabled ? "" : "-");
        return ids.join(' ');
    }

    std::shared_ptr<RecordingSelectorActions> recorder
        = std::make_shared<RecordingSelectorActions>();
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Forward and Share leave out g2, because the user is not among its members, while SendLink still
// offers it. Members offers people alone, less those already present. The invitation and the
// blocked, archived and static chats appear in no list.
TEST_F(ContactSelectorTest, EachKindOffersItsChats)
{
    struct Case
    {
        Kind kind;
        QStringList presentIds;
        const char *expected;
    };
    // Sorted by name in lower case.
    for (const Case &c : {
             Case { Kind::Forward, {}, "p2 p1 p3 g1" },
             Case { Kind::Share, {}, "p2 p1 p3 g1" },
             Case { Kind::SendLink, {}, "p2 p1 p3 g2 g1" },
             Case { Kind::Members, {}, "p2 p1 p3" },
             Case { Kind::Members, { "p1", "p3" }, "p2" },
         }) {
        SCOPED_TRACE(int(c.kind));
        ContactSelectorConnector::Params params;
        params.kind = c.kind;
        // With p1 and p3 already present, of the three people p2 remains.
        params.members.presentIds = c.presentIds;
        const auto connector = open(std::move(params));
        EXPECT_EQ(shown(*connector), c.expected);
    }
    // The rules by themselves keep the contact list's order.
    const ContactList &all = store.state().contactList.allContacts();
    EXPECT_EQ(idsOf(activeChatCandidates(all, ownUser())), "p1 p2 p3 g1");
    EXPECT_EQ(idsOf(sendLinkCandidates(all)), "p1 p2 p3 g1 g2");
    EXPECT_EQ(idsOf(membersCandidates(all, { "p2" })), "p1 p3");
}

TEST_F(ContactSelectorTest, SearchesSortsAndFollowsTheContactList)
{
    const auto connector = open(Kind::SendLink);
    // Matches "Old team" and "Team" whatever the case, and the result is still sorted by name.
    connector->setSearchText("TEA");
    EXPECT_EQ(shown(*connector), "g2 g1");
    connector->setSearchText("");
    // The recorder stores the new setting while the toggle runs, so the order can be checked
    // straight after it.
    connector->toggleSort();
    EXPECT_EQ(recorder->calls.last(), "_sortContactsByActivity=true");
    EXPECT_TRUE(connector->sortByActivity());
    // Most recent first, no activity time last.
    EXPECT_EQ(shown(*connector), "p1 g1 p2 g2 p3");
    connector->toggleSort();
    EXPECT_EQ(recorder->calls.last(), "_sortContactsByActivity=false");

    // A chosen group the user is no longer offered leaves the choice.
    const auto forward = open(Kind::Forward);
    // g1 can be chosen at first, since the user is a member. The state dispatched below lists p1
    // as its one member.
    forward->toggle("g1");
    // Starts from the current state so that the user and the settings stay as they are and the
    // contact list alone changes.
    AppState state = store.state();
    state.contactList = contactsWith({ named("p1", ContactType::PERSON, "bob"),
                                       named("g1", ContactType::GROUP, "Team", 0, { "p1" }) },
                                     std::nullopt);
    store.dispatch(ReplaceStateReducer({ .replacement = state }));
    EXPECT_EQ(shown(*forward), "p1");
    EXPECT_EQ(forward->selectedCount(), 0);
}

// Follows a choice of at most two people through adding, refusing, removing and confirming.
TEST_F(ContactSelectorTest, ChoiceKeepsItsOrderAndTheLimitHolds)
{
    ContactSelectorConnector::Params params;
    params.kind = Kind::Members;
    params.members.maxCount = 2;
    QList<ContactState> chosen;
    params.members.onSelected = [&chosen](QList<ContactState> people) {
        chosen = people;
    };
    const auto connector = open(std::move(params));
    EXPECT_FALSE(connector->canConfirm());
    connector->toggle("p3");
    connector->toggle("p1");
    // The rows stay sorted by name whatever the order of choosing. With two of two places taken,
    // p2 is disabled, while the chosen rows stay enabled so that they can be taken back.
    EXPECT_EQ(shown(*connector), "p2- p1* p3*");
    connector->toggle("p2");
    EXPECT_EQ(connector->selectedCount(), 2) << "past the limit nobody is added";
    // Taking p3 out frees a place, which p2 then fills, so the choice is now p1, p2.
    connector->toggle("p3");
    connector->toggle("p2");
    connector->toggle("g1");
    EXPECT_EQ(connector->selectedCount(), 2) << "a group is not offered";
    QSignalSpy closes(connector.get(), &ContactSelectorConnector::closeRequested);
    EXPECT_TRUE(connector->confirm());
    // The people come in the order they were chosen in. Sorted by name as in the rows it would be
    // "p2 p1".
    EXPECT_EQ(idsOf(chosen), "p1 p2");
    EXPECT_EQ(closes.size(), 1);
    // The selector stays in its loading state after the hand-over, and a second confirm is
    // refused.
    EXPECT_TRUE(connector->loading());
    EXPECT_FALSE(connector->confirm()) << "once only";

    ContactSelectorConnector::Params none;
    none.kind = Kind::Members;
    // A limit of 0 means that nobody can be chosen, not that there is no limit.
    none.members.maxCount = 0;
    const auto full = open(std::move(none));
    full->toggle("p1");
    EXPECT_EQ(full->selectedCount(), 0);
}

// Keeps the callbacks of the copy requests in a list, so that the test can answer them late, out
// of order or not at all.
TEST_F(ContactSelectorTest, TheGuestLinkRowCopiesOncePerShowingAndAfterAFailureAgain)
{
    // Without a copyGuestLink function in the parameters the row is not offered.
    EXPECT_FALSE(open(Kind::Members)->offersGuestLink());

    ContactSelectorConnector::Params params;
    params.kind = Kind::Members;
    QList<std::function<void()>> copies;
    params.members.copyGuestLink = [&copies](std::function<void()> copied) {
        copies << std::move(copied);
    };
    // The parameters are passed as a copy, not moved, because the second showing further down is
    // opened from them too.
    const auto connector = open(params);
    ASSERT_TRUE(connector->offersGuestLink());
    // A copy that never calls back (the link could not be fetched) leaves the row as it was.
    connector->copyGuestLink();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_FALSE(connector->guestLinkCopied());
    // The first request is still unanswered, so the row may ask again. Being asked does not lock
    // it, an answer does.
    connector->copyGuestLink();
    ASSERT_EQ(copies.size(), 2);
    QSignalSpy changed(connector.get(), &ContactSelectorConnector::changed);
    copies.last()();
    EXPECT_TRUE(connector->guestLinkCopied());
    EXPECT_EQ(changed.size(), 1);
    // Answers the first request after the second one has already marked the link as copied.
    copies.first()();
    EXPECT_EQ(changed.size(), 1) << "a late second answer changes nothing";
    connector->copyGuestLink();
    EXPECT_EQ(copies.size(), 2) << "the link is fetched once per showing";

    // A new showing starts at "Copy link"; an answer after the dialog closed reaches nothing.
    auto again = open(params);
    EXPECT_FALSE(again->guestLinkCopied());
    again->copyGuestLink();
    // Destroys the selector while its request is open. The callback called next must not touch the
    // object that is gone.
    again.reset();
    copies.last()();
}

// The stored setting says that senders are named, so hideSender is its opposite: true or no entry
// gives false, and a stored false gives true.
TEST_F(ContactSelectorTest, ForwardFollowsTheStoredSenderSetting)
{
    ContactSelectorConnector::Params params;
    params.kind = Kind::Forward;
    params.messages
        = { textMessage("m1", "p1", dayTime(17)), textMessage("m2", "p1", dayTime(18)) };
    const auto connector = open(std::move(params));
    EXPECT_EQ(connector->title(), S::forwardButton());
    EXPECT_EQ(connector->searchHint(), S::searchChat());
    EXPECT_FALSE(connector->hideSender()) << "no setting names the senders";
    recorder->updateSetting(kForwardAuthorsAlias, Json(true));
    EXPECT_FALSE(connector->hideSender());
    connector->toggleHideSender();
    EXPECT_EQ(recorder->calls.last(), "_forwardAuthorsAlias=false");
    EXPECT_TRUE(connector->hideSender());
    // Chosen in this order on purpose: the receivers are handed on as g1 p2, although p2 comes
    // first by name.
    connector->toggle("g1");
    connector->toggle("p2");
    ASSERT_TRUE(connector->confirm());
    EXPECT_EQ(recorder->calls.last(), "forward g1 p2 / m1 m2 hidden");
}

// Share needs a receiver together with either files or a comment that is more than blanks. Each
// half of the test leaves one of these out first.
TEST_F(ContactSelectorTest, ShareNeedsFilesOrAComment)
{
    ContactSelectorConnector::Params params;
    params.kind = Kind::Share;
    params.text = "  ";
    const auto text = open(std::move(params));
    text->toggle("p1");
    EXPECT_FALSE(text->canConfirm()) << "a blank text";
    // A comment over the limit is cut to kMaxCommentLength, not refused.
    text->setComment(QString(5000, 'x'));
    EXPECT_EQ(text->comment().size(), kMaxCommentLength);
    // The spaces around the text are gone from what is shared, and the missing file list shows as
    // -1.
    text->setComment(" hello ");
    ASSERT_TRUE(text->confirm());
    EXPECT_EQ(recorder->calls.last(), "share p1 / -1 / hello");

    ContactSelectorConnector::Params withFiles;
    withFiles.kind = Kind::Share;
    withFiles.files = QList<FileData> { FileData("a.txt", "/tmp/a.txt", MediaType::FILE) };
    const auto files = open(std::move(withFiles));
    EXPECT_FALSE(files->canConfirm());
    files->toggle("g1");
    EXPECT_TRUE(files->canConfirm()) << "files need no comment";
    ASSERT_TRUE(files->confirm());
    EXPECT_EQ(recorder->calls.last(), "share g1 / 1 / <none>");
}

// Runs the same link past one receiver and then two. One receiver leads to that chat, several lead
// back to the split view.
TEST_F(ContactSelectorTest, SendLinkOpensTheOneChatOrReturnsToTheMainView)
{
    struct Case
    {
        QStringList choose;
        QStringList expected;
    };
    for (const Case &c : { Case { { "p1" }, { "links p1 /  / x1", "open p1" } },
                           Case { { "p1", "g2" }, { "links p1 g2 /  / x1", "splitView" } } }) {
        ContactSelectorConnector::Params params;
        params.kind = Kind::SendLink;
        params.sendLink.contactIds = QStringList { "x1" };
        const auto connector = open(std::move(params));
        EXPECT_EQ(connector->title(), S::appTitle());
        // The recorder is shared by both rounds, so the lines of the first must go before the
        // whole list is compared.
        recorder->calls.clear();
        for (const QString &id : c.choose)
            connector->toggle(id);
        ASSERT_TRUE(connector->confirm());
        ASSERT_TRUE(recorder->done);
        // Plays the end of the sending. The line after "links" is the step that follows it.
        recorder->done();
        EXPECT_EQ(recorder->calls, c.expected);
    }
}

} // namespace
} // namespace vx
