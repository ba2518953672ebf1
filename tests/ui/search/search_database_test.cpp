// Both searches over the program's store and a real database file: the global search's query
// and the in-chat search's loaded messages find the same texts of every script, and a result
// opens its chat at the message.
#include "action_fixture.h"
#include "search_samples.h"
#include "search_scripts.h"

#include "db/dao/message_dao.h"
#include "ui/connectors/global_search.h"
#include "ui/connectors/messages_search.h"

namespace vx::test {
namespace {

// Writes messages into a real database through the DAO and runs the same typed texts through both
// searches, wired with the program's own loaders. The global search asks the database again for a
// text once its delay has passed, while the in-chat search loads the chat once and matches in
// memory. Their results must hold the same messages, in opposite orders. The chat has to be stored
// before either search starts.
class SearchDatabaseTest : public ActionTest
{
protected:
    // `at` is a number of milliseconds on top of a fixed time, so rising values give rows a
    // definite order; equal ones would leave it open.
    void add(const QString &id, const QString &chatId, const QString &content, qint64 at)
    {
        MessageDO row(chatId, content, QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + at), id,
                      QStringLiteral("{}"), MessageStatus::READ, MessageType::TEXT);
        // The contact is the sender and the user the receiver, so these are incoming messages.
        row.sender = chatId;
        row.receiver = kServerId;
        await(MessageDAO().insert(row));
    }
    static QStringList keys(const SearchResultsModel &model)
    {
        QStringList ids;
        for (const SearchResultRow &row : model.rows())
            ids << row.key;
        return ids;
    }
    static void settle() { settleWorkers(); }
};

TEST_F(SearchDatabaseTest, BothSearchesFindTheSameTextsOfEveryScript)
{
    const QString chat = QStringLiteral("person-2");
    addContact(chat, ContactType::PERSON, QString());
    qint64 at = 0;
    for (const ScriptText &text : scriptTexts())
        add(QString::fromLatin1(text.id), chat, text.content, ++at);

    // Only the opening of a chat is replaced, to record it as "contact/message"; the rest stays
    // the program's.
    GlobalSearchInputs inputs = GlobalSearchConnector::programInputs(store.get(), nullptr);
    QStringList opened;
    inputs.selectContact = [&opened](ContactState contact, std::optional<MessageState> message) {
        opened << contact.serverId + QLatin1Char('/') + (message ? message->id : QString());
    };
    GlobalSearchState global(inputs);
    global.setContext(store->state().user, store->state().contactList.allContacts(), QString());

    MessagesSearchState inChat(
        { .params = { .chatId = chat, .onMessageSelected = {} },
          .loadChatMessages = MessagesSearchConnector::programLoader(store.get()),
          .close = {} });
    inChat.start();
    // The in-chat search lists nothing while loading, so the comparison must wait for the whole
    // chat.
    ASSERT_TRUE(pumpUntil([&] { return !inChat.loading(); }));
    EXPECT_EQ(inChat.items().size(), qsizetype(scriptTexts().size()));

    for (const ScriptSearch &search : scriptSearches()) {
        SCOPED_TRACE(search.name);
        global.setSearchString(search.typed);
        // The request leaves after the delay, so the clock is moved first, then the load awaited,
        // then the workers that make the rows.
        advance(GlobalSearchState::kLoadDelay);
        ASSERT_TRUE(pumpUntil([&] { return !global.loading(); }));
        settle();
        // The expected ids are oldest first, as the chat search lists them; the global page is
        // newest first, so {a, b} is compared there as {b, a}.
        QStringList newestFirst = search.found;
        std::reverse(newestFirst.begin(), newestFirst.end());
        EXPECT_EQ(keys(global.page(GlobalSearchState::MessagesTab)), newestFirst);

        // No clock to move here: the text is matched against messages already loaded.
        inChat.setText(search.typed);
        settle();
        EXPECT_EQ(keys(inChat.results()), search.found);
    }

    global.setSearchString(QStringLiteral("東京"));
    advance(GlobalSearchState::kLoadDelay);
    ASSERT_TRUE(pumpUntil([&] { return !global.loading(); }));
    settle();
    // Row 0 is the newest match, here the message "cjk", and the opener must get that message
    // along with its chat.
    global.openResult(GlobalSearchState::MessagesTab, 0);
    EXPECT_EQ(opened, QStringList { chat + QStringLiteral("/cjk") });
}

} // namespace
} // namespace vx::test
