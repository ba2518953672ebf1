#pragma once

#include "db/crud_repository.h"
#include "model/dto/message_do.h"
#include "model/model_enums.h"

#include <QHash>

#include <optional>
#include <vector>

namespace vx {

// A place in a chat's order of messages: by creation time, then by id.
struct MessageCursor
{
    qint64 createDateMs = 0;
    QString id;

    static MessageCursor of(const MessageDO &message);
    bool operator==(const MessageCursor &) const = default;
};

// The table "messages" of the main database.
class MessageDAO : public BaseDAO<MessageDO>
{
public:
    explicit MessageDAO(std::shared_ptr<DBProvider> provider = registeredDbProvider());

    QCoro::Task<std::optional<MessageDO>> findById(QString id) const;
    // Every message whose id is listed, oldest first within each slice of 500 ids.
    QCoro::Task<std::vector<MessageDO>> getByIds(QStringList ids) const;
    // Messages matching every condition, oldest first.
    QCoro::Task<std::vector<MessageDO>> getList(ColumnMap conditions = {}) const;
    // Ids of the chat's RECEIVED messages not sent by `ownId`.
    QCoro::Task<QStringList> getUnread(QString chatId, QString ownId) const;
    // RECEIVED messages of the chat whose receiver is not the chat itself.
    QCoro::Task<qint64> getUnreadCount(QString chatId) const;
    // Chat id -> RECEIVED messages not sent by `ownId`; chats without any are absent.
    QCoro::Task<QHash<QString, qint64>> getUnreadCounts(QString ownId) const;
    // Chat id -> {id, sender, content, createDate, status, metadata, type} of its newest message.
    QCoro::Task<QHash<QString, ColumnMap>> getLastMessagesByContacts(QStringList chatIds) const;
    // Chat id -> its messages created at or after `sinceMs`, in row order.
    QCoro::Task<QHash<QString, std::vector<MessageDO>>>
    getNewMessagesByContacts(qint64 sinceMs) const;

    // The chat's messages of type `type`, with forwards and quotes of it (and, with
    // `includeQuotedMedia`, quotes of any media), without expired content; newest first.
    // Failures reach the caller.
    QCoro::Task<std::vector<MessageDO>> getMessagesOfTypes(bool includeQuotedMedia, QString chatId,
                                                           MessageType type) const;
    // The chat's messages whose text may hold a link; newest first. Failures reach the caller.
    QCoro::Task<std::vector<MessageDO>> getMessagesWithLinks(QString chatId) const;
    // The resend queue: PENDING messages, oldest first. Failures reach the caller.
    QCoro::Task<std::vector<MessageDO>> getPendingMessages() const;
    // Failures reach the caller.
    QCoro::Task<std::vector<MessageDO>> getMessagesWithExpirationDate() const;
    // Deletes messages whose expiration date has passed; gives how many. Failures reach the
    // caller.
    QCoro::Task<qint64> removeExpiredMessages() const;

    QCoro::Task<> deleteAllByChatIds(QStringList chatIds) const;
    QCoro::Task<> confirmRead(QStringList ids) const;
    QCoro::Task<> confirmReceived(QStringList ids) const;
    // Rewrites the row with id `id` from `message`, whose own id may differ (a pending id
    // becoming the server's).
    QCoro::Task<> updateById(QString id, MessageDO message) const;

    // Paging through one chat in the order (createDate, id), so that opening and scrolling a chat
    // reads only the rows shown. Each gives its rows oldest first; failures reach the caller.
    // The newest `limit` messages.
    QCoro::Task<std::vector<MessageDO>> getNewestPage(QString chatId, int limit) const;
    // The `limit` messages just before `before`.
    QCoro::Task<std::vector<MessageDO>> getPageBefore(QString chatId, MessageCursor before,
                                                      int limit) const;
    // The messages from `from` (included) up to `before` (excluded).
    QCoro::Task<std::vector<MessageDO>> getRange(QString chatId, MessageCursor from,
                                                 MessageCursor before) const;
    // The pinned messages.
    QCoro::Task<std::vector<MessageDO>> getPinnedMessages(QString chatId) const;
    // The first message of the chat, or none.
    QCoro::Task<std::optional<MessageDO>> getOldestMessage(QString chatId) const;
    // The statements of the pages, newest row first (exposed for tests).
    static SqlStatement newestPageStatement(const QString &chatId, int limit);
    static SqlStatement pageBeforeStatement(const QString &chatId, const MessageCursor &before,
                                            int limit);
    static SqlStatement pinnedStatement(const QString &chatId);

    // The start-up's statements over every chat (exposed for tests): the unread counts, each
    // chat's newest row, the self-deleting rows.
    static SqlStatement unreadCountsStatement(const QString &ownId);
    static SqlStatement lastMessagesStatement(const QStringList &chatIds);
    static SqlStatement expiringStatement();

    // The condition and values of getMessagesOfTypes (exposed for tests).
    static SqlStatement messagesOfTypesStatement(bool includeQuotedMedia, const QString &chatId,
                                                 MessageType type);

private:
    QCoro::Task<> setStatus(QString method, QStringList ids, MessageStatus status) const;
};

} // namespace vx
