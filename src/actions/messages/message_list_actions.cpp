/*
 * Reads stored messages for chat tabs and searches and passes them to the action's callback; the
 * app state stays as it is, since each `reduce` returns nullopt. The two chat actions go through
 * MessageDAO, while the search turns its filter into a single SQL statement and runs it as a job
 * on the database worker. The filter helpers fold case through the same functions as the
 * statement, and `escapeLikePattern` lets user text enter a LIKE pattern literally. Placeholders
 * are positional, so conditions and parameters must grow in the same order.
 */
#include "actions/messages/message_list_actions.h"

#include "db/dao/message_dao.h"
#include "format/case_folding.h"
#include "format/text_utils.h"
#include "redux/store.h"

#include <QRegularExpression>

namespace vx {

namespace {

// "<column> IN (?, ?, ...)" with the values bound in order.
void addIn(QStringList &conditions, std::vector<ColumnValue> &params, const QString &column,
           const QStringList &values)
{
    // Marks and values are added in step: column "sender" with values a and b gives "sender IN (?,
    // ?)" and two parameters. Callers check for an empty list first, as that would give "IN ()".
    QStringList marks;
    for (const QString &value : values) {
        marks.append(QStringLiteral("?"));
        params.emplace_back(value);
    }
    conditions.append(column + QStringLiteral(" IN (") + marks.join(QStringLiteral(", "))
                      + QLatin1Char(')'));
}

// `into` followed by the entries of `more` it does not hold yet, without repeats.
template<typename List>
List joined(const std::optional<List> &into, const std::optional<List> &more)
{
    // An absent list counts as empty, and repeats inside the first list go too: [a, b, a] joined
    // with [b, c] gives [a, b, c].
    List result;
    for (const std::optional<List> *list : { &into, &more }) {
        if (!*list)
            continue;
        for (const auto &entry : **list)
            if (!result.contains(entry))
                result.append(entry);
    }
    return result;
}

} // namespace

SearchFilter SearchFilter::copy() const
{
    return { .searchStr = searchStr,
             .linksOnly = false,
             .senderIds = senderIds,
             .chatIds = chatIds,
             .messageTypes = messageTypes };
}

SearchFilter SearchFilter::merge(const SearchFilter &other) const
{
    // The other's text wins by being present, so a present but empty one clears this one's text.
    // The links flag is replaced, not combined: merging with a filter that lacks it turns it off.
    return { .searchStr = other.searchStr ? other.searchStr : searchStr,
             .linksOnly = other.linksOnly,
             .senderIds = joined(senderIds, other.senderIds),
             .chatIds = joined(chatIds, other.chatIds),
             .messageTypes = joined(messageTypes, other.messageTypes) };
}

bool SearchFilter::matchSearchStr(const QList<std::optional<QString>> &texts) const
{
    // The blanks around each searched text are trimmed below; those of the filter's text are not
    // trimmed here.
    const QString needle = foldCase(searchStr.value_or(QString()));
    for (const std::optional<QString> &text : texts)
        if (containsFolded(QStringView(text.value_or(QString())).trimmed(), needle))
            return true;
    return false;
}

QString escapeLikePattern(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        // The backslash needs escaping as well, or one typed by the user would act on the
        // character after it. The text 5%_a becomes 5\%\_a.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

QCoro::Task<std::optional<AppState>> LoadContactMediaMessagesAction::reduce()
{
    const std::vector<MessageDO> rows
        = co_await MessageDAO().getMessagesOfTypes(includeQuoted, chatId, type);
    // The callback is optional, and calling an empty std::function would throw.
    if (onResult)
        onResult(messageStatesOf(rows));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> LoadContactMessagesWithLinksAction::reduce()
{
    const std::vector<MessageDO> rows = co_await MessageDAO().getMessagesWithLinks(chatId);
    QList<MessageState> linked;
    for (const MessageDO &row : rows) {
        // The query only preselects rows; the regular expression decides which of them hold a
        // link. Rows without content are skipped, and the order of the query is kept.
        if (row.content && linkRegExp().match(*row.content).hasMatch())
            linked.append(MessageState::fromModel(row));
    }
    if (onResult)
        onResult(std::move(linked));
    co_return std::nullopt;
}

SqlStatement LoadMessagesListAction::statement(const SearchFilter &filter)
{
    QStringList conditions;
    // Each block below adds its condition together with its parameters, so the nth "?" of the
    // joined text meets the nth value. An absent or empty list adds nothing and so does not
    // restrict the search.
    SqlStatement statement;
    if (filter.chatIds && !filter.chatIds->isEmpty())
        addIn(conditions, statement.params, QStringLiteral("chatId"), *filter.chatIds);
    if (filter.senderIds && !filter.senderIds->isEmpty())
        addIn(conditions, statement.params, QStringLiteral("sender"), *filter.senderIds);
    if (filter.messageTypes && !filter.messageTypes->isEmpty()) {
        // Types are compared by their enum text, so the values are converted before they are
        // bound.
        QStringList names;
        for (MessageType type : *filter.messageTypes)
            names.append(enumText(type));
        addIn(conditions, statement.params, QStringLiteral("type"), names);
    }
    if (filter.linksOnly) {
        conditions.append(QStringLiteral("type NOT IN (?, ?, ?)"));
        for (MessageType type : { MessageType::SERVICE, MessageType::STICKER, MessageType::EMOJI })
            statement.params.emplace_back(enumText(type));
        // The parentheses are needed because AND binds tighter than OR: without them a row
        // matching a later pattern would pass whatever the other conditions say. The test is
        // coarse, as a content with a lone "@" passes, and no regular expression follows here.
        conditions.append(QStringLiteral("(content LIKE ? OR content LIKE ? OR content LIKE ?)"));
        for (const char *pattern : { "%http%", "%www%", "%@%" })
            statement.params.emplace_back(pattern);
    }
    if (!filter.isStringEmpty()) {
        conditions.append(QStringLiteral("fold_case(content) LIKE ? ESCAPE '\\'"));
        // Folding comes before escaping, and the outer % signs are added last so that they stay
        // wildcards: the text 50% is bound as %50\%%.
        statement.params.emplace_back(
            QLatin1Char('%') + escapeLikePattern(foldCase(*filter.searchStr)) + QLatin1Char('%'));
    }
    // A filter without conditions selects the whole table, as there is no LIMIT.
    statement.sql = QStringLiteral("SELECT * FROM messages");
    if (!conditions.isEmpty())
        statement.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    statement.sql += QStringLiteral(" ORDER BY createDate DESC");
    return statement;
}

QCoro::Task<std::optional<AppState>> LoadMessagesListAction::reduce()
{
    const MessageDAO messages;
    // Read and converted on the worker: a search of many rows keeps the event loop free.
    std::function<QList<MessageState>(Database &)> job = [query = statement(filter)](Database &db) {
        // The statement was built in the capture, before the job is handed over, so the job owns
        // its query and reads nothing from the action.
        return messageStatesOf(CRUDRepository<MessageDO>::fromMaps(db.query(query)));
    };
    QList<MessageState> none;
    const QString method = QStringLiteral("LoadMessagesListAction");
    QList<MessageState> found = co_await runGuarded<QList<MessageState>>(
        messages.context(), method, std::move(job), std::move(none));
    if (onResult)
        onResult(std::move(found));
    co_return std::nullopt;
}

} // namespace vx
