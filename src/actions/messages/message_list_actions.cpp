#include "actions/messages/message_list_actions.h"

#include "db/dao/message_dao.h"
#include "format/text_utils.h"
#include "redux/store.h"

#include <QRegularExpression>

namespace vx {

namespace {

QList<MessageState> statesOf(const std::vector<MessageDO> &rows)
{
    QList<MessageState> states;
    states.reserve(qsizetype(rows.size()));
    for (const MessageDO &row : rows)
        states.append(MessageState::fromModel(row));
    return states;
}

// "<column> IN (?, ?, ...)" with the values bound in order.
void addIn(QStringList &conditions, std::vector<ColumnValue> &params, const QString &column,
           const QStringList &values)
{
    QStringList marks;
    for (const QString &value : values) {
        marks.append(QStringLiteral("?"));
        params.emplace_back(value);
    }
    conditions.append(column + QStringLiteral(" IN (") + marks.join(QStringLiteral(", "))
                      + QLatin1Char(')'));
}

} // namespace

QString escapeLikePattern(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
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
    if (onResult)
        onResult(statesOf(rows));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> LoadContactMessagesWithLinksAction::reduce()
{
    const std::vector<MessageDO> rows = co_await MessageDAO().getMessagesWithLinks(chatId);
    QList<MessageState> linked;
    for (const MessageDO &row : rows) {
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
    SqlStatement statement;
    if (filter.chatIds && !filter.chatIds->isEmpty())
        addIn(conditions, statement.params, QStringLiteral("chatId"), *filter.chatIds);
    if (filter.senderIds && !filter.senderIds->isEmpty())
        addIn(conditions, statement.params, QStringLiteral("sender"), *filter.senderIds);
    if (filter.types && !filter.types->isEmpty()) {
        QStringList names;
        for (MessageType type : *filter.types)
            names.append(enumText(type));
        addIn(conditions, statement.params, QStringLiteral("type"), names);
    }
    if (filter.linksOnly) {
        conditions.append(QStringLiteral("type NOT IN (?, ?, ?)"));
        for (MessageType type : { MessageType::SERVICE, MessageType::STICKER, MessageType::EMOJI })
            statement.params.emplace_back(enumText(type));
        conditions.append(QStringLiteral("(content LIKE ? OR content LIKE ? OR content LIKE ?)"));
        for (const char *pattern : { "%http%", "%www%", "%@%" })
            statement.params.emplace_back(pattern);
    }
    if (!filter.text.isEmpty()) {
        conditions.append(QStringLiteral("content LIKE ? ESCAPE '\\'"));
        statement.params.emplace_back(QLatin1Char('%') + escapeLikePattern(filter.text)
                                      + QLatin1Char('%'));
    }
    statement.sql = QStringLiteral("SELECT * FROM messages");
    if (!conditions.isEmpty())
        statement.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    statement.sql += QStringLiteral(" ORDER BY createDate DESC");
    return statement;
}

QCoro::Task<std::optional<AppState>> LoadMessagesListAction::reduce()
{
    const MessageDAO messages;
    std::function<std::vector<MessageDO>(Database &)> job
        = [query = statement(filter)](Database &db) {
              return CRUDRepository<MessageDO>::fromMaps(db.query(query));
          };
    std::vector<MessageDO> none;
    const QString method = QStringLiteral("LoadMessagesListAction");
    const std::vector<MessageDO> rows = co_await runGuarded<std::vector<MessageDO>>(
        messages.context(), method, std::move(job), std::move(none));
    if (onResult)
        onResult(statesOf(rows));
    co_return std::nullopt;
}

} // namespace vx
