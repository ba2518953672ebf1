// The search in one chat over a recording loader: one load, oldest first; the typed text in
// lower case with its blanks, at most 50 characters; the rows of the authors; a text typed over
// gives nothing; what a tap does with and without the opener's callback.
#include "search_samples.h"
#include "search_scripts.h"

#include "ui/connectors/messages_search.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vx::test {
namespace {

// Drives the in-chat search state with no window and no database: its inputs are lambdas that
// write to a log and keep the loader's reply. The state is opened first; the reply then waits
// until a test answers it, so the time of loading can be looked at too. Typed text and answers
// both start folding or matching on worker threads, so the helpers settle those before a test
// reads the rows back through the results model.
class MessagesSearchTest : public ::testing::Test
{
protected:
    void open(bool withCallback = true)
    {
        // With no callback asked for, onMessageSelected stays empty, which is the case the last
        // test needs.
        MessagesSearchParams params { .chatId = QStringLiteral("team"), .onMessageSelected = {} };
        if (withCallback)
            params.onMessageSelected = [this](MessageState message) {
                log << QStringLiteral("selected ") + message.id;
            };
        // A second open() in one test replaces the state and starts a new load, whose reply
        // overwrites the pending one.
        state = std::make_unique<MessagesSearchState>(
            MessagesSearchState::Inputs { .params = params,
                                          .loadChatMessages =
                                              [this](QString chatId, MessagesCallback reply) {
                                                  log << QStringLiteral("load ") + chatId;
                                                  pending = std::move(reply);
                                              },
                                          .close =
                                              [this] {
                                                  log << QStringLiteral("close");
                                              } });
        // The user and contacts are set before the load, since the rows take their titles from
        // them, as "Me Myself" for the id "own".
        state->setContext(ownUser(), sampleContacts(), QString());
        // Watched before the start, so that the first rows put into the model are checked as well.
        testers.watch(state->resultsObject());
        state->start();
        // Started twice on purpose: the log must still hold a single load.
        state->start();
    }
    // Answers the load (newest first, as the database gives them) and lets the folding end.
    void answer(QList<MessageState> newestFirst)
    {
        // A failed assertion leaves only this helper, not the test; it keeps an empty callback
        // from being called.
        ASSERT_TRUE(pending);
        pending(std::move(newestFirst));
        settle();
    }
    void type(const QString &text)
    {
        state->setText(text);
        settle();
    }
    static void settle() { settleWorkers(); }
    QStringList rows(const QByteArray &role = "rowKey") const
    {
        return column(state->resultsObject(), role);
    }

    // Members are destroyed from the last to the first: the testers go before the model they
    // watch, and the state before the log and the reply its lambdas write to.
    QStringList log;
    MessagesCallback pending;
    std::unique_ptr<MessagesSearchState> state;
    ModelTesters testers;
};

TEST_F(MessagesSearchTest, LoadsOnceAndListsTheAuthorsOfMatchesOldestFirst)
{
    open();
    EXPECT_EQ(log, QStringList { "load team" });
    EXPECT_TRUE(state->loading());
    type(QStringLiteral("hello"));
    EXPECT_EQ(state->count(), 0) << "nothing is listed while loading";
    // Five messages come in newest first; "bye" is the one without the text, so five items are
    // kept and four rows listed, turned round to m1 up to m4.
    answer({ sampleMessage("m4", "team", QStringLiteral("HELLO again"), MessageType::TEXT,
                           Json::object(), QStringLiteral("stranger"), 4),
             sampleMessage("m3", "team", QStringLiteral("joined: hello"), MessageType::SERVICE,
                           Json::object(), QString(), 3),
             sampleMessage("m2", "team", QStringLiteral("hello from me"), MessageType::TEXT,
                           Json::object(), kOwnId, 2),
             sampleMessage("m1", "team", QStringLiteral("Hello, all"), MessageType::TEXT,
                           Json::object(), QStringLiteral("ann"), 1),
             sampleMessage("m0", "team", QStringLiteral("bye"), MessageType::TEXT, Json::object(),
                           QStringLiteral("bob"), 0) });
    EXPECT_FALSE(state->loading());
    EXPECT_EQ(state->items().size(), 5);
    EXPECT_EQ(rows(), (QStringList { "m1", "m2", "m3", "m4" }))
        << "the text typed before the load is searched once it is there";
    // A message without a sender is the chat's, named "Service message"; an author who is no
    // contact is a temporary contact of that id.
    EXPECT_EQ(rows("title"),
              (QStringList { "Ann Lee", "Me Myself", "Service message", "stranger" }));
    // The service message has no sender, so its row carries the chat's id, "team".
    EXPECT_EQ(rows("serverId"), (QStringList { "ann", "own", "team", "stranger" }));
    state->setText(QString());
    settle();
    EXPECT_EQ(state->count(), 0) << "an empty field lists nothing";

    type(QStringLiteral("JOINED"));
    EXPECT_EQ(state->searchText(), QStringLiteral("joined"));
    EXPECT_EQ(rows(), QStringList { "m3" });
    // Blanks typed around the text count.
    type(QStringLiteral(" hello"));
    EXPECT_EQ(rows(), QStringList { "m3" });
    // 60 letters typed, the first 50 kept.
    type(QString(60, QLatin1Char('x')));
    EXPECT_EQ(state->searchText().size(), 50);
}

TEST_F(MessagesSearchTest, MatchesTheCaseOfEveryScriptAsTheDatabaseDoes)
{
    open();
    QList<MessageState> newestFirst;
    int minute = 0;
    // The texts get rising minutes and are prepended, so the list ends up newest first as the
    // loader's answer must be. The minute goes into a QTime, which is valid up to 59.
    for (const ScriptText &text : scriptTexts())
        newestFirst.prepend(sampleMessage(QString::fromLatin1(text.id), "team", text.content,
                                          MessageType::TEXT, Json::object(), QStringLiteral("ann"),
                                          minute++));
    answer(newestFirst);
    for (const ScriptSearch &search : scriptSearches()) {
        SCOPED_TRACE(search.name);
        // One loaded state serves all the searches, each text typed over the one before; the
        // expected ids are oldest first.
        type(search.typed);
        EXPECT_EQ(rows(), search.found);
    }
}

TEST_F(MessagesSearchTest, ATextTypedOverGivesNothing)
{
    open();
    answer({ sampleMessage("ab", "team", QStringLiteral("ab")),
             sampleMessage("a", "team", QStringLiteral("a")) });
    // Both messages contain "a" but just one contains "ab". Had the rows of "a" been listed first,
    // going on to "ab" would have had to take one out, and the spy would count it.
    QSignalSpy removed(state->resultsObject(), SIGNAL(rowsRemoved(QModelIndex, int, int)));
    state->setText(QStringLiteral("a"));
    // No settling between the two texts: the second must overtake the first while its result is
    // still on the way.
    state->setText(QStringLiteral("ab"));
    settle();
    EXPECT_EQ(rows(), QStringList { "ab" });
    EXPECT_EQ(removed.count(), 0) << "the rows of \"a\" were never shown";
    // An answer after the screen went is dropped.
    state->setText(QStringLiteral("b"));
    // The state goes while the search for "b" may still be running; settling then lets a late
    // result arrive with nobody to take it, and the test passes if nothing breaks.
    state.reset();
    settle();
}

TEST_F(MessagesSearchTest, ATapHandsTheMessageToTheOpenerAndCloses)
{
    open();
    answer({ sampleMessage("m1", "team", QStringLiteral("found")) });
    type(QStringLiteral("found"));
    // Drops the "load team" entry, so that the log holds just what the taps do.
    log.clear();
    // There is one row, so index 3 is out of range and must leave no trace in the log.
    state->openResult(3);
    state->openResult(0);
    EXPECT_EQ(log, (QStringList { "selected m1", "close" }));

    log.clear();
    open(false);
    answer({ sampleMessage("m1", "team", QStringLiteral("found")) });
    type(QStringLiteral("found"));
    log.clear();
    state->openResult(0);
    EXPECT_TRUE(log.isEmpty()) << "opened without a callback, a tap leaves the screen open";
}

} // namespace
} // namespace vx::test
