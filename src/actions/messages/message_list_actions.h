#pragma once

#include "db/database.h"
#include "redux/reducer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vx {

// The local message search of the search screens. An absent or empty list does not filter.
struct SearchFilter
{
    // Matched anywhere in the content, as it is (the LIKE wildcards % and _ match themselves).
    QString text;
    // Keeps only messages whose content looks like a link, without service messages, stickers
    // and single emojis.
    bool linksOnly = false;
    std::optional<QStringList> senderIds;
    std::optional<QStringList> chatIds;
    std::optional<QList<MessageType>> types;
};

using MessagesCallback = std::function<void(QList<MessageState> messages)>;

// The media, file or voice messages of a chat for its media tabs: those of `type`, forwards and
// quotes of that kind (with `includeQuoted` also quotes of any media), without expired content,
// newest first. Database failures reach the store; the callback is then not called.
struct LoadContactMediaMessagesAction : Action
{
    QString chatId;
    MessageType type = MessageType::MEDIA;
    bool includeQuoted = false;
    MessagesCallback onResult;
    QCoro::Task<std::optional<AppState>> reduce();
};

// The messages of a chat whose content holds a link, newest first. Database failures reach the
// store; the callback is then not called.
struct LoadContactMessagesWithLinksAction : Action
{
    QString chatId;
    MessagesCallback onResult;
    QCoro::Task<std::optional<AppState>> reduce();
};

// The messages of every chat that match the filter, newest first. A database failure is logged
// ("DB access error: table=messages, method=LoadMessagesListAction") and gives an empty list.
struct LoadMessagesListAction : Action
{
    SearchFilter filter;
    MessagesCallback onResult;
    QCoro::Task<std::optional<AppState>> reduce();

    // The query of a filter, every value bound to a placeholder.
    static SqlStatement statement(const SearchFilter &filter);
};

// `text` for a LIKE pattern with ESCAPE '\': the escape character itself, % and _ escaped.
QString escapeLikePattern(const QString &text);

} // namespace vx
