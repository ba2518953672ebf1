/*
 * Checks how a search filter becomes one SQL query over the messages table, and what the message
 * lists of the app answer for stored rows. The first tests need no database: they compare the
 * built SQL and its bound values, then the rules for merging, copying and matching filters. The
 * later tests store rows through the DAO, run a list action on them and compare the ids that reach
 * its onResult callback. Answers come newest first, so the creation times given to the rows decide
 * the expected order.
 */
#include "action_fixture.h"

#include "actions/messages/message_list_actions.h"
#include "db/dao/message_dao.h"
#include "search_scripts.h"

#include <QFile>

namespace vx::test {
namespace {

// Keeps the order of the messages, so comparing the ids checks the sorting as well as the
// selection.
QStringList idsOf(const QList<MessageState> &messages)
{
    QStringList ids;
    for (const MessageState &m : messages)
        ids.append(m.id);
    return ids;
}

// Turns each bound value into text, so one list of strings can be compared whatever types the
// columns have.
QStringList paramsOf(const SqlStatement &statement)
{
    QStringList params;
    for (const ColumnValue &value : statement.params)
        params.append(value.textForm());
    return params;
}

TEST(MessageSearchStatement, EveryValueIsBoundToAPlaceholder)
{
    const QString order = QStringLiteral(" ORDER BY createDate DESC");
    const struct
    {
        const char *name;
        SearchFilter filter;
        QString where;
        QStringList params;
    } cases[] = {
        { "no filter", {}, QString(), {} },
        { "text in two chats",
          { .searchStr = QStringLiteral("ABC"), .chatIds = QStringList { "c1", "c2" } },
          QStringLiteral(" WHERE chatId IN (?, ?) AND fold_case(content) LIKE ? ESCAPE '\\'"),
          { "c1", "c2", "%abc%" } },
        { "links only",
          { .linksOnly = true },
          QStringLiteral(" WHERE type NOT IN (?, ?, ?) AND (content LIKE ? OR content LIKE ? OR "
                         "content LIKE ?)"),
          { "SERVICE", "STICKER", "EMOJI", "%http%", "%www%", "%@%" } },
        { "every condition in order",
          { .searchStr = QStringLiteral("x"),
            .linksOnly = true,
            .senderIds = QStringList { "s1" },
            .chatIds = QStringList { "c1" },
            .messageTypes = QList<MessageType> { MessageType::TEXT, MessageType::QUOTE } },
          QStringLiteral(" WHERE chatId IN (?) AND sender IN (?) AND type IN (?, ?) AND type NOT "
                         "IN (?, ?, ?) AND (content LIKE ? OR content LIKE ? OR content LIKE ?) "
                         "AND fold_case(content) LIKE ? ESCAPE '\\'"),
          { "c1", "s1", "TEXT", "QUOTE", "SERVICE", "STICKER", "EMOJI", "%http%", "%www%", "%@%",
            "%x%" } },
        { "empty lists do not filter",
          { .senderIds = QStringList(),
            .chatIds = QStringList(),
            .messageTypes = QList<MessageType>() },
          QString(),
          {} },
        { "an empty text sets no condition", { .searchStr = QString() }, QString(), {} },
        { "wildcards and the escape character match themselves",
          { .searchStr = QStringLiteral("50%_A\\b") },
          QStringLiteral(" WHERE fold_case(content) LIKE ? ESCAPE '\\'"),
          { "%50\\%\\_a\\\\b%" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SqlStatement statement = LoadMessagesListAction::statement(c.filter);
        EXPECT_EQ(statement.sql, QStringLiteral("SELECT * FROM messages") + c.where + order);
        EXPECT_EQ(paramsOf(statement), c.params);
        // Every question mark in the SQL needs exactly one value; a list of two chats, for
        // example, must give two marks and two values.
        EXPECT_EQ(statement.sql.count(QLatin1Char('?')), statement.params.size());
    }
}

TEST(SearchFilterValues, CopyMergeAndMatch)
{
    // The two filters share chat "b" and each sets something the other lacks, so the merge shows
    // for each field which side wins.
    const SearchFilter ab { .searchStr = QStringLiteral("x"),
                            .linksOnly = true,
                            .chatIds = QStringList { "a", "b" } };
    const SearchFilter bc { .chatIds = QStringList { "b", "c" },
                            .messageTypes = QList<MessageType> { MessageType::FILE } };
    // Lists are joined without duplicates in the order of the left filter, so {a, b} with {b, c}
    // gives {a, b, c}. The text of the right filter wins only when it is present, while its flag
    // wins even when it was left at false.
    const SearchFilter merged = ab.merge(bc);
    EXPECT_EQ(merged.chatIds, (QStringList { "a", "b", "c" }));
    EXPECT_EQ(merged.senderIds, QStringList());
    EXPECT_EQ(merged.messageTypes, QList<MessageType> { MessageType::FILE });
    EXPECT_EQ(merged.searchStr, QStringLiteral("x")) << "the other has no text";
    EXPECT_FALSE(merged.linksOnly) << "the other's flag";
    // An empty text counts as present, so it replaces "x"; an absent one would have kept it.
    EXPECT_EQ(ab.merge({ .searchStr = QString() }).searchStr, QString())
        << "the other's empty text";
    const SearchFilter none = SearchFilter().merge(SearchFilter());
    // Merging two absent lists gives present but empty ones. The query stays the same, since an
    // empty list does not filter.
    EXPECT_TRUE(none.senderIds && none.chatIds && none.messageTypes);
    EXPECT_TRUE(none.chatIds->isEmpty());

    const SearchFilter copied = ab.copy();
    // A copy without arguments takes over the lists but not the flag, which goes back to false.
    EXPECT_FALSE(copied.linksOnly);
    EXPECT_EQ(copied.chatIds, ab.chatIds);
    EXPECT_FALSE(SearchFilter().copy().chatIds) << "an absent list stays absent";

    EXPECT_TRUE(SearchFilter { .searchStr = QString() }.isStringEmpty());
    EXPECT_FALSE(SearchFilter().isSame({ .searchStr = QString() })) << "absent is not empty";
    // Only the text is compared here: the filters count as the same although their flag and chat
    // lists differ.
    EXPECT_TRUE(ab.isSame({ .searchStr = QStringLiteral("x") }));

    const SearchFilter report { .searchStr = QStringLiteral("report") };
    // Absent candidates are skipped, and one candidate that holds the text in any case is enough.
    // With no candidates at all nothing matches.
    EXPECT_TRUE(report.matchSearchStr({ std::nullopt, QStringLiteral("  Annual REPORT.pdf  ") }));
    EXPECT_FALSE(report.matchSearchStr({ std::nullopt, QStringLiteral("notes.txt") }));
    EXPECT_FALSE(report.matchSearchStr({}));
    // Folding may change the length of a text: "ß" becomes "ss", so both sides read "strasse".
    EXPECT_TRUE(SearchFilter { .searchStr = QStringLiteral("straße") }.matchSearchStr(
        { QStringLiteral("STRASSE.odt") }));
}

class MessageListsTest : public ActionTest
{
protected:
    // The time is in milliseconds since the epoch and decides the place in the answer. The sender
    // does not follow the chat: a row in another chat still comes from kPerson unless a sender is
    // given.
    void add(const QString &id, const QString &chatId, const QString &content, qint64 at,
             MessageType type = MessageType::TEXT, const QString &metadata = QStringLiteral("{}"),
             const QString &sender = kPerson)
    {
        MessageDO row(chatId, content, QDateTime::fromMSecsSinceEpoch(at), id, metadata,
                      MessageStatus::READ, type);
        row.sender = sender;
        row.receiver = kServerId;
        await(MessageDAO().insert(row));
    }
    // Takes the action by value because it sets the callback on it and then moves it into the run.
    // The callback writes to a local variable, so the action must have answered by the time run
    // returns. An action that never answers gives "no answer", which keeps it apart from one that
    // answers with an empty list.
    template<typename A> QStringList listed(A action)
    {
        std::optional<QList<MessageState>> result;
        action.onResult = [&result](QList<MessageState> messages) {
            result = std::move(messages);
        };
        run(std::move(action));
        EXPECT_TRUE(result.has_value());
        return result ? idsOf(*result) : QStringList { "no answer" };
    }
    // A log that cannot be opened reads as empty text, so a check for a logged line then fails
    // instead of passing unnoticed.
    QString dbLog() const
    {
        QFile file(loggers->getLogger(Module::DB)->filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST_F(MessageListsTest, SearchFindsTheTextAsTyped)
{
    // The rows come in near pairs: were % or _ to act as a wildcard, "50%" would also find "plain"
    // and "file_name" would also find "dash".
    add(QStringLiteral("percent"), kPerson, QStringLiteral("a discount of 50% today"), 1);
    add(QStringLiteral("plain"), kPerson, QStringLiteral("a discount of 50 today"), 2);
    add(QStringLiteral("underscore"), kOtherPerson, QStringLiteral("file_name.txt"), 3,
        MessageType::TEXT, QStringLiteral("{}"), kServerId);
    add(QStringLiteral("dash"), kOtherPerson, QStringLiteral("file-name.txt"), 4);
    add(QStringLiteral("backslash"), kPerson, QStringLiteral("C:\\temp"), 5);
    add(QStringLiteral("upper"), kPerson, QStringLiteral("ABC and more"), 6);
    // A sticker's content is searched like any other text, so "abc" finds it; only the links-only
    // condition leaves stickers out.
    add(QStringLiteral("sticker"), kPerson, QStringLiteral("{\"id\":\"abc\"}"), 7,
        MessageType::STICKER);

    const struct
    {
        const char *name;
        SearchFilter filter;
        QStringList found;
    } cases[] = {
        { "a percent sign", { .searchStr = QStringLiteral("50%") }, { "percent" } },
        { "an underscore", { .searchStr = QStringLiteral("file_name") }, { "underscore" } },
        { "a backslash", { .searchStr = QStringLiteral("C:\\t") }, { "backslash" } },
        { "any case, newest first",
          { .searchStr = QStringLiteral("abc") },
          { "sticker", "upper" } },
        { "of one chat",
          { .searchStr = QStringLiteral("50"), .chatIds = QStringList { kPerson } },
          { "plain", "percent" } },
        { "by sender", { .senderIds = QStringList { kServerId } }, { "underscore" } },
        { "by type",
          { .messageTypes = QList<MessageType> { MessageType::STICKER } },
          { "sticker" } },
        { "nothing", { .searchStr = QStringLiteral("%%") }, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listed(LoadMessagesListAction({ .filter = c.filter })), c.found);
    }
}

TEST_F(MessageListsTest, SearchFoldsTheCaseOfEveryScript)
{
    // Oldest first, so that the newest-first answer lists them backwards.
    qint64 at = 0;
    // Each row gets its own time, because rows with equal times would have no defined order.
    for (const ScriptText &text : scriptTexts())
        add(QString::fromLatin1(text.id), kPerson, text.content, ++at);
    for (const ScriptSearch &search : scriptSearches()) {
        SCOPED_TRACE(search.name);
        // Reversing works in place and the expected list is const, so a copy is turned around.
        QStringList newestFirst = search.found;
        std::reverse(newestFirst.begin(), newestFirst.end());
        EXPECT_EQ(listed(LoadMessagesListAction({ .filter = { .searchStr = search.typed } })),
                  newestFirst);
    }
}

TEST_F(MessageListsTest, LinksAreMessagesWhoseTextHoldsALink)
{
    add(QStringLiteral("web"), kPerson, QStringLiteral("see https://example.org/x"), 1);
    add(QStringLiteral("bare www"), kPerson, QStringLiteral("www.example.org"), 2);
    add(QStringLiteral("mail"), kPerson, QStringLiteral("write to a@example.org"), 3);
    add(QStringLiteral("at"), kPerson, QStringLiteral("meet @ noon"), 4);
    // Holds a real link, yet is missing from both answers below because of its type.
    add(QStringLiteral("service"), kPerson, QStringLiteral("joined via https://x.org"), 5,
        MessageType::SERVICE);
    add(QStringLiteral("other chat"), kOtherPerson, QStringLiteral("http://example.org"), 6);
    add(QStringLiteral("plain"), kPerson, QStringLiteral("no link"), 7);

    // The chat's list keeps what the link pattern matches; the search's links-only flag keeps
    // what the three patterns match.
    EXPECT_EQ(listed(LoadContactMessagesWithLinksAction({ .chatId = kPerson })),
              (QStringList { "mail", "web" }));
    // Without a chat in the filter the search covers all chats. "meet @ noon" counts here because
    // a lone @ fits one of the three patterns.
    EXPECT_EQ(listed(LoadMessagesListAction({ .filter = { .linksOnly = true } })),
              (QStringList { "other chat", "at", "mail", "bare www", "web" }));
}

TEST_F(MessageListsTest, MediaListsOfAChat)
{
    add(QStringLiteral("media"), kPerson, QString(), 1, MessageType::MEDIA);
    // The metadata is spread over lines with a space after the colon, so finding this row must not
    // depend on compact JSON.
    add(QStringLiteral("forward"), kPerson, QString(), 2, MessageType::FORWARD,
        QStringLiteral("{\n \"mediaType\": \"MEDIA\"\n}"));
    // Its own type is QUOTE and only the quoted message is media, so it is listed only when quoted
    // messages are asked for.
    add(QStringLiteral("quoting media"), kPerson, QStringLiteral("look"), 3, MessageType::QUOTE,
        QStringLiteral("{\"quotedMessageType\":\"MEDIA\",\"replyType\":\"TEXT\"}"));
    // Media whose content has expired stays out of the list, with or without quoted messages.
    add(QStringLiteral("expired"), kPerson, QString(), 4, MessageType::MEDIA,
        QStringLiteral("{\"isContentExpired\":true}"));
    add(QStringLiteral("other chat"), kOtherPerson, QString(), 5, MessageType::MEDIA);
    EXPECT_EQ(
        listed(LoadContactMediaMessagesAction({ .chatId = kPerson, .type = MessageType::MEDIA })),
        (QStringList { "forward", "media" }));
    EXPECT_EQ(listed(LoadContactMediaMessagesAction(
                  { .chatId = kPerson, .type = MessageType::MEDIA, .includeQuoted = true })),
              (QStringList { "quoting media", "forward", "media" }));
}

TEST_F(MessageListsTest, ASearchThatFailsIsLoggedAndFindsNothing)
{
    add(QStringLiteral("a"), kPerson, QStringLiteral("abc"), 1);
    // With the table renamed, the SELECT itself fails, although a matching row is still stored
    // under the other name.
    await(database->run<void>(DbKind::Main, [](Database &db) {
        db.exec(QStringLiteral("ALTER TABLE messages RENAME TO messages_away"));
    }));
    // The failed search must still answer, with an empty list; a missing answer would show up as
    // "no answer".
    EXPECT_EQ(listed(LoadMessagesListAction({ .filter = { .searchStr = QStringLiteral("abc") } })),
              QStringList());
    EXPECT_TRUE(dbLog().contains(
        QStringLiteral("DB access error: table=messages, method=LoadMessagesListAction")));
}

} // namespace
} // namespace vx::test
