// The global search's tabs over a recording loader: one delayed query per text, tabs loaded for
// the text they were last shown with, results dropped when a newer query or another tab replaced
// them or the screen went, the rows of each tab, and what a tap on a row does.
#include "search_samples.h"

#include "redux/reducers/common_reducers.h"
#include "ui/connectors/global_search.h"

#include <gtest/gtest.h>

namespace vx::test {
namespace {

using namespace std::chrono_literals;

// A request waits in `loads` until the test answers it, in whatever order the test likes, and the
// delays pass only when the clock is advanced. Members are destroyed in reverse order, so `state`
// goes before the log and the recorded loads that its handlers refer to.
class GlobalSearchTest : public ::testing::Test
{
protected:
    GlobalSearchTest() { make(); }
    void make()
    {
        state = std::make_unique<GlobalSearchState>(GlobalSearchInputs {
            .selectContact =
                [this](ContactState chat, std::optional<MessageState> at) {
                    // One line per opened chat: its id, the message to open at with that message's
                    // chat and status, and the id of the chat's last message. The last part tells
                    // the list's own chat from a copy made for a row.
                    log << QStringLiteral("select %1 at %2 of %3 (%4); its last %5")
                               .arg(chat.serverId, at ? at->id : QString(),
                                    at ? at->chatId : QString(),
                                    at ? enumText(at->status) : QString(),
                                    chat.lastMsg ? chat.lastMsg->id.value_or(QString())
                                                 : QString());
                },
            .loadMessages = loads.loader(),
            .loadMediaContent = {},
            .markContentExpired = {},
            .downloads = nullptr,
            .openMediaViewer = {},
            .toast = [this](QString text) { log << QStringLiteral("toast ") + text; },
            .focusListSearch = [this] { log << QStringLiteral("focus"); },
            .onClose = [this] { log << QStringLiteral("close"); },
        });
        state->setContext(ownUser(), sampleContacts(), QString());
        for (QObject *page : { state->messagesObject(), state->mediaObject(), state->filesObject(),
                               state->linksObject(), state->grid()->tilesObject() })
            testers.watch(page);
    }
    // The text as the chats list stores it, then the search's delay.
    void typeAndWait(const QString &text)
    {
        state->setSearchString(text);
        clock.advance(GlobalSearchState::kLoadDelay);
    }
    // Answers a request and lets the shaping of its rows end.
    void answer(int call, QList<MessageState> messages)
    {
        // `call` is the request's place in the order of sending. A request that was never sent
        // fails here instead of reading past the end of the list.
        ASSERT_LT(call, loads.calls.size());
        loads.calls[call].reply(std::move(messages));
        settle();
    }
    static void settle() { settleWorkers(); }
    QStringList rows(int tab, const QByteArray &role = "rowKey") const
    {
        // The order has to follow the tab numbers, because the tests index this array with them: 0
        // messages, 1 media, 2 files, 3 links.
        const QObject *pages[] = { state->messagesObject(), state->mediaObject(),
                                   state->filesObject(), state->linksObject() };
        return column(const_cast<QObject *>(pages[tab]), role);
    }
    int shown(int tab) const { return state->counts()[tab].toInt(); }

    FakeClock clock;
    RecordedLoads loads;
    QStringList log;
    std::unique_ptr<GlobalSearchState> state;
    ModelTesters testers;
};

TEST_F(GlobalSearchTest, TypingQueriesOnceWhenTheTextRestsAndShowsChatRows)
{
    // Each key starts the delay again. Otherwise the wait begun at "h" would end after 750 ms,
    // between "he" at 500 and "hello" at 1000, and a request would already be recorded. With the
    // restart nothing is sent 749 ms after the last key, and one request at 750 ms.
    state->setSearchString(QStringLiteral("h"));
    EXPECT_TRUE(state->loading()) << "the indicator shows from the first key";
    clock.advance(500ms);
    state->setSearchString(QStringLiteral("he"));
    clock.advance(500ms);
    state->setSearchString(QStringLiteral("hello"));
    clock.advance(749ms);
    EXPECT_TRUE(loads.calls.isEmpty());
    clock.advance(1ms);
    ASSERT_EQ(loads.calls.size(), 1);
    EXPECT_EQ(loads.calls[0].filter.searchStr, QStringLiteral("hello"));
    EXPECT_FALSE(loads.calls[0].filter.linksOnly);
    EXPECT_EQ(loads.calls[0].filter.chatIds, QStringList());

    // The four messages cover the ways a row is named: ann's own chat needs no prefix, the team
    // chat names the sender or says You, and the chat "gone" comes out as deleted. The line break
    // in m1 becomes a space, while the letters keep their case.
    answer(0,
           { sampleMessage("m1", "ann", QStringLiteral("Hello\nthere")),
             sampleMessage("m2", "team", QStringLiteral("HELLO all"), MessageType::TEXT,
                           Json::object(), QStringLiteral("bob")),
             sampleMessage("m3", "team", QStringLiteral("hello from me"), MessageType::TEXT,
                           Json::object(), kOwnId),
             sampleMessage("m4", "gone", QStringLiteral("hello?")) });
    EXPECT_FALSE(state->loading());
    EXPECT_EQ(rows(0), (QStringList { "m1", "m2", "m3", "m4" }));
    EXPECT_EQ(rows(0, "title"), (QStringList { "Ann Lee", "Team", "Team", "Deleted chat" }));
    EXPECT_EQ(rows(0, "prefix"), (QStringList { "", "Bob Stone: ", "You: ", "" }));
    EXPECT_EQ(rows(0, "text"),
              (QStringList { "Hello there", "HELLO all", "hello from me", "hello?" }));
    EXPECT_EQ(rows(0, "deleted"), (QStringList { "false", "false", "false", "true" }));
    EXPECT_EQ(state->searchText(), QStringLiteral("hello"));
}

TEST_F(GlobalSearchTest, TabsLoadForTheTextTheyWereLastShownWith)
{
    typeAndWait(QStringLiteral("report"));
    answer(0, { sampleMessage("m1", "ann", QStringLiteral("the report is done")) });

    state->selectTab(GlobalSearchState::FilesTab);
    clock.advance(GlobalSearchState::kFocusDelay);
    EXPECT_EQ(log, QStringList { "focus" }) << "typing goes on in the chats list's field";
    clock.advance(GlobalSearchState::kLoadDelay);
    ASSERT_EQ(loads.calls.size(), 2);
    // Every file message: the names are matched here, not the texts.
    EXPECT_EQ(loads.calls[1].filter.searchStr, QString());
    EXPECT_EQ(loads.calls[1].filter.messageTypes, QList<MessageType> { MessageType::FILE });
    // The request carried no text, so the file names are matched after the answer, without regard
    // to case. f1 has two matching names and gives f1/0 and f1/1, the number being the file's
    // place in its message. f2 matches only by its caption and gives nothing. The blanks before
    // report-b.PDF are not shown.
    answer(1,
           { sampleMessage("f1", "ann", QString(), MessageType::FILE,
                           fileEntries({ { "a", "Report A.pdf" }, { "b", "  report-b.PDF" } })),
             sampleMessage("f2", "bob", QStringLiteral("the report"), MessageType::FILE,
                           fileEntries({ { "c", "notes.txt" } })),
             sampleMessage("f3", "bob", QString(), MessageType::FILE,
                           [] {
                               Json m = fileEntries({ { "d", "report.doc" } });
                               m["isContentExpired"] = true;
                               return m;
                           }()),
             sampleMessage("f4", "bob", QString(), MessageType::FILE, [] {
                 // The mark is present but false, so this row must stay: f3 and f4 differ in its
                 // value, not in having it.
                 Json m = fileEntries({ { "e", "Report.odt" } });
                 m["isContentExpired"] = false;
                 return m;
             }()) });
    EXPECT_EQ(rows(2), (QStringList { "f1/0", "f1/1", "f4/0" }))
        << "two matching files are two rows; a caption alone is none; only a true mark hides";
    EXPECT_EQ(rows(2, "text"), (QStringList { "Report A.pdf", "report-b.PDF", "Report.odt" }));
    EXPECT_EQ(rows(2, "attachment"), (QStringList { "true", "true", "true" }));

    // Both tabs were last loaded for "report" and the text has not changed, so going back and
    // forth sends nothing even after the full delay.
    state->selectTab(GlobalSearchState::MessagesTab);
    state->selectTab(GlobalSearchState::FilesTab);
    clock.advance(GlobalSearchState::kLoadDelay);
    EXPECT_EQ(loads.calls.size(), 2) << "both tabs are up to date";
    EXPECT_EQ(rows(0), QStringList { "m1" });
}

TEST_F(GlobalSearchTest, AnEmptyTextEmptiesAtOnceAndTheMediaTabShowsEveryPicture)
{
    typeAndWait(QStringLiteral("abc"));
    answer(0, { sampleMessage("m1", "ann", QStringLiteral("abc")) });
    // "abcd" starts a delayed load that is still waiting when the text is cleared. Clearing has to
    // empty the rows and end the indicator without a delay, and also cancel that load, or a second
    // request would appear once the delay passes.
    state->setSearchString(QStringLiteral("abcd"));
    state->setSearchString(QString());
    EXPECT_EQ(rows(0), QStringList()) << "emptied at once";
    EXPECT_FALSE(state->loading());
    EXPECT_EQ(shown(0), 0);
    clock.advance(GlobalSearchState::kLoadDelay);
    EXPECT_EQ(loads.calls.size(), 1) << "the waiting load was dropped";

    // An empty text means no rows and no request on the messages tab, but here it asks for every
    // media message and shows the grid.
    state->selectTab(GlobalSearchState::MediaTab);
    EXPECT_TRUE(state->gridShown());
    clock.advance(GlobalSearchState::kLoadDelay);
    ASSERT_EQ(loads.calls.size(), 2);
    EXPECT_TRUE(loads.calls[1].filter.isStringEmpty());
    EXPECT_EQ(loads.calls[1].filter.messageTypes, QList<MessageType> { MessageType::MEDIA });
    Json expired = mediaEntries({ { "p3", "c.jpg" } });
    expired["isContentExpired"] = true;
    Json kept = mediaEntries({ { "p4", "d.jpg" } });
    kept["isContentExpired"] = false;
    // Five entries come in and three tiles remain: p1, p2, p3, p4 and p1 again, less the expired
    // p3 and the second p1. The tab's count follows the tiles, while its list of rows stays empty.
    answer(1,
           { sampleMessage("g1", "ann", QString(), MessageType::MEDIA,
                           mediaEntries({ { "p1", "a.jpg" }, { "p2", "b.jpg" } })),
             sampleMessage("g2", "bob", QString(), MessageType::MEDIA, expired),
             sampleMessage("g3", "bob", QString(), MessageType::MEDIA, kept),
             // The same file forwarded: one tile.
             sampleMessage("g4", "team", QString(), MessageType::MEDIA,
                           mediaEntries({ { "p1", "a.jpg" } })) });
    EXPECT_EQ(column(state->grid()->tilesObject(), "mediaId"), (QStringList { "p1", "p2", "p4" }));
    EXPECT_EQ(shown(GlobalSearchState::MediaTab), 3);
    EXPECT_EQ(rows(GlobalSearchState::MediaTab), QStringList());

    // With a text the tab lists rows instead.
    typeAndWait(QStringLiteral("cat"));
    EXPECT_FALSE(state->gridShown());
    answer(2,
           { sampleMessage("g5", "ann", QStringLiteral("a cat"), MessageType::MEDIA,
                           mediaEntries({ { "p5", "cat.jpg" } })) });
    EXPECT_EQ(rows(GlobalSearchState::MediaTab), QStringList { "g5" });
}

TEST_F(GlobalSearchTest, OnlyTheNewestRequestGivesRows)
{
    typeAndWait(QStringLiteral("one"));
    typeAndWait(QStringLiteral("two"));
    ASSERT_EQ(loads.calls.size(), 2);
    // The answers come in the opposite order to the requests: the older one arrives last and would
    // replace the newer rows if arrival decided.
    answer(1, { sampleMessage("new", "ann", QStringLiteral("two")) });
    answer(0, { sampleMessage("old", "ann", QStringLiteral("one")) });
    EXPECT_EQ(rows(0), QStringList { "new" }) << "a query typed over gives nothing";

    // Another tab's request replaces a running one: that tab loads again when shown.
    typeAndWait(QStringLiteral("three"));
    // Call 2 for "three" is still unanswered when the links tab sends call 3. Its late answer must
    // neither fill the messages tab, which keeps the row found for "two", nor end the indicator,
    // which now belongs to call 3.
    state->selectTab(GlobalSearchState::LinksTab);
    clock.advance(GlobalSearchState::kLoadDelay);
    ASSERT_EQ(loads.calls.size(), 4);
    EXPECT_TRUE(loads.calls[3].filter.linksOnly);
    answer(2, { sampleMessage("late", "ann", QStringLiteral("three")) });
    EXPECT_EQ(rows(0), QStringList { "new" });
    EXPECT_TRUE(state->loading()) << "the links are still loading";
    answer(3, { sampleMessage("link", "bob", QStringLiteral("three www.example.org")) });
    EXPECT_EQ(rows(GlobalSearchState::LinksTab), QStringList { "link" });
    // The messages tab last got rows for "two" and its answer for "three" was dropped, so showing
    // it has to send that request once more.
    state->selectTab(GlobalSearchState::MessagesTab);
    clock.advance(GlobalSearchState::kLoadDelay);
    ASSERT_EQ(loads.calls.size(), 5);
    EXPECT_EQ(loads.calls[4].filter.searchStr, QStringLiteral("three"));

    // An answer after the screen went is dropped.
    state.reset();
    // The reply is called after its receiver was destroyed. No value is left to compare: the test
    // passes if the call and the work settled after it run through.
    loads.calls[4].reply({ sampleMessage("gone", "ann", QStringLiteral("three")) });
    settle();
}

TEST_F(GlobalSearchTest, ATapEndsTheListsSearchAndOpensTheChatAtTheMessage)
{
    typeAndWait(QStringLiteral("hi"));
    answer(0,
           { sampleMessage("m1", "ann", QStringLiteral("hi")),
             sampleMessage("m2", "gone", QStringLiteral("hi")) });
    state->openResult(GlobalSearchState::MessagesTab, 1);
    EXPECT_EQ(log, QStringList { "toast Chat has been deleted" }) << "and the search stays";
    log.clear();
    // The order in the log matters: the search is closed first, then the chat is selected.
    state->openResult(GlobalSearchState::MessagesTab, 0);
    // The chat as the list has it, not the row's copy with the found message as its last.
    EXPECT_EQ(log, (QStringList { "close", "select ann at m1 of ann (STATIC); its last m-ann" }));
    log.clear();
    // There are two rows and four tabs, so row 5 and tab 7 are out of range and must do nothing.
    state->openResult(GlobalSearchState::MessagesTab, 5);
    state->openResult(7, 0);
    EXPECT_TRUE(log.isEmpty());
}

// The connector over a store: only the text rebuilds the screen, and leaving its route by the
// back navigation ends the chats list's search once.
class GlobalSearchConnectorTest : public StoreFixture
{
protected:
    // Any name gives a route, so no real pages are needed. The idle route lies under the search
    // route, and the pop at the end returns to it.
    GlobalSearchConnectorTest()
    {
        nested.setRouteFactory([](const QString &name, std::any argument) {
            Route route;
            route.name = name;
            route.argument = std::move(argument);
            return std::optional<Route>(route);
        });
        nested.pushNamed(QStringLiteral("/idleScreen"));
    }
    Navigator nested;
};

TEST_F(GlobalSearchConnectorTest, OnlyTheTextRebuildsAndAPopEndsTheListsSearch)
{
    AppState initial;
    initial.user = ownUser();
    initial.contactList = initial.contactList.withAllContacts(sampleContacts());
    setState(initial);
    RecordedLoads loads;
    int closes = 0;
    const quint64 route = nested.pushNamed(QStringLiteral("/globalSearch"));
    GlobalSearchConnector connector(&store,
                                    { .selectContact = {},
                                      .loadMessages = loads.loader(),
                                      .loadMediaContent = {},
                                      .markContentExpired = {},
                                      .downloads = nullptr,
                                      .openMediaViewer = {},
                                      .toast = {},
                                      .focusListSearch = {},
                                      .onClose =
                                          [&closes] {
                                              ++closes;
                                          } },
                                    &nested, route);
    const int built = connector.publications();
    store.dispatch(SetGlobalSearchString({ .text = QStringLiteral("ann") }));
    EXPECT_EQ(connector.publications(), built + 1);
    EXPECT_EQ(connector.search()->searchText(), QStringLiteral("ann"));
    // Starting from the store's present state keeps the text "ann", so the contact list is the
    // only part that differs. The contact is copied before its alias changes, and the other two
    // are passed on as they are.
    AppState moved = store.state();
    ContactList renamed = sampleContacts();
    ContactState ann = *renamed[0];
    ann.alias = QStringLiteral("Ann Renamed");
    moved.contactList = moved.contactList.withAllContacts(
        ContactList { ContactRef(ann), renamed[1], renamed[2] });
    setState(moved);
    EXPECT_EQ(connector.publications(), built + 1) << "a contact change alone does not rebuild";

    // The connector is still alive here, so the one close counted comes from the navigation and
    // not from its destruction.
    nested.pop();
    EXPECT_EQ(closes, 1);
}

} // namespace
} // namespace vx::test
