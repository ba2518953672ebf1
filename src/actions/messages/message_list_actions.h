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
    // Text the content must hold, in any case of any script (case-folded on both sides), taken
    // as it is: the LIKE wildcards % and _ match themselves. Absent or empty: no condition.
    std::optional<QString> searchStr;
    // Keeps only messages whose content looks like a link, without service messages, stickers
    // and single emojis.
    bool linksOnly = false;
    std::optional<QStringList> senderIds;
    std::optional<QStringList> chatIds;
    std::optional<QList<MessageType>> messageTypes;

    bool isStringEmpty() const { return !searchStr || searchStr->isEmpty(); }
    // Two filters are the same search when their texts are equal (an absent text differs from an
    // empty one); the other fields take no part.
    bool isSame(const SearchFilter &other) const { return searchStr == other.searchStr; }
    // The same text and lists, without the links flag.
    SearchFilter copy() const;
    // The other's text when it has one (else this one's), the other's links flag, and each list
    // as this one's entries followed by the other's new ones (always present, maybe empty).
    SearchFilter merge(const SearchFilter &other) const;
    // Whether one of the texts (absent as ""), trimmed, holds the filter's text, both
    // case-folded; false for no texts. Only for a filter with a text.
    bool matchSearchStr(const QList<std::optional<QString>> &texts) const;

    bool operator==(const SearchFilter &) const = default;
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

// The messages of every chat that match the filter, newest first, read and converted on the
// database worker. A database failure is logged ("DB access error: table=messages,
// method=LoadMessagesListAction") and gives an empty list.
struct LoadMessagesListAction : Action
{
    SearchFilter filter;
    MessagesCallback onResult;
    QCoro::Task<std::optional<AppState>> reduce();

    // The query of a filter, every value bound to a placeholder; the text is matched through
    // fold_case on both sides, with its wildcards escaped.
    static SqlStatement statement(const SearchFilter &filter);
};

// `text` for a LIKE pattern with ESCAPE '\': the escape character itself, % and _ escaped.
QString escapeLikePattern(const QString &text);

} // namespace vx
