#pragma once

#include "http/base/api_call.h"
#include "model/dto/message_do.h"
#include "model/wire/messages.h"
#include "redux/reducer.h"
#include "redux/store_ref.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

namespace vx {

class AppStore;
class ContactListState;
class MessageResendQueue;

// A message that must not leave the device: its chat has no usable key.
VX_DECLARE_EXCEPTION(UnencryptableMessageException, Exception)

// What every sending is made with.
struct MessageSendingArgs
{
    // Rows stored before, sent again (a pending message after a restart); none: new rows are
    // built and stored.
    std::optional<QList<MessageDO>> storedRows;
    // The caller's metadata keys (a quote record, a sticker's or a link's "mediaType", ...).
    std::optional<Json> metadata;
    // Row i is sent to receiver i; a receiver listed twice is sent once.
    QList<ContactState> receivers;
    std::optional<QString> text;
    // Seconds; none: the message does not expire.
    std::optional<qint64> ttl;
    MessageType type = MessageType::TEXT;
};

// The chats a text or file goes to, by kind: the given receivers, else the chat of the stored
// row sent again, else the selected chat. Other kinds (channels, archived groups) get nothing.
struct ReceiversByKind
{
    QList<ContactState> persons;
    QList<ContactState> groups;
    QList<ContactState> statics;
};
ReceiversByKind receiversByKind(const ContactListState &list,
                                const std::optional<QList<ContactState>> &receivers,
                                const std::optional<MessageDO> &dbMessage);

// The steps every sending follows: build one row per receiver, show and store them as pending,
// lift each chat, send, turn each pending row into the sent one when the service answers, and
// put a sending that failed on the network into the resend queue. The same object is
// dispatched again for a resend: its rows and its failure count carry over.
//
// A resend (the queued one, or rows handed in from the database) is the sender of its rows
// only: rows another sending holds are left to it (MessageResendQueue::claim). It reads its rows
// and receivers again first, so a row deleted meanwhile or sent by other means is not sent and a
// replaced key is used; it neither lifts its chats again nor empties the open chat's unread
// count.
class AbstractMessageAction : public Action,
                              public std::enable_shared_from_this<AbstractMessageAction>
{
public:
    explicit AbstractMessageAction(MessageSendingArgs args);
    virtual ~AbstractMessageAction();

    QCoro::Task<std::optional<AppState>> reduce();

    const QList<MessageDO> &dbMessages() const { return _dbMessages; }
    int resendAttempts() const { return _resendAttempts; }
    // The metadata of this sending: the caller's keys, "ttl" and "client-version".
    const Json &metadata() const { return _metadata; }

    // `text` under the chat's key; throws UnencryptableMessageException when the chat has no key
    // of 128 characters, so nothing leaves the device in plain text. An empty text stays empty.
    static QString encryptContent(const QString &text, const ContactState &contact);

protected:
    // Fills dbMessages() with one row per receiver.
    virtual void buildMessages() = 0;
    // Sends the rows; the answers go to onSuccess, a failure to onFailure, each awaited.
    virtual QCoro::Task<> sendMessage(SuccessCallback<QList<CreateMessageResponse>> onSuccess,
                                      FailureCallback onFailure)
        = 0;
    // Applies the service's answers, one per row that reached it.
    virtual QCoro::Task<> onSuccess(QList<CreateMessageResponse> answers);

    // The text rows: one per receiver, of `type`, with `rowMetadata` ("replyType" "TEXT" added
    // for a quote) in the compact layout.
    void buildTextMessages(MessageType type, const Json &rowMetadata);
    // The row sent to that receiver's chat.
    const MessageDO *rowOf(const QString &receiverId) const;

    const MessageSendingArgs &args() const { return _args; }
    const QList<ContactState> &receivers() const { return _receivers; }
    QList<MessageDO> &rows() { return _dbMessages; }

private:
    // Takes the rows no other sending holds and drops the others; false when none is left.
    bool claimRows();
    void release(const QString &rowId);
    // Drops the rows that are gone from the database and takes over the status of the others.
    QCoro::Task<> refreshRows();
    // The receivers as the contact list holds them now; those no longer there are dropped.
    void refreshReceivers();
    bool anyPending() const;
    void onFailure(std::exception_ptr error, const QStringList &stack);
    void scheduleResend(const std::exception_ptr &error);
    // The queued resend: waits 3 s for a retry, then dispatches the same action again.
    static QCoro::Task<> resendAgain(std::shared_ptr<AbstractMessageAction> self, StoreRef store,
                                     bool delayed);
    QCoro::Task<> updateState(MessageDO row);
    void startExpiryTimer();
    std::shared_ptr<MessageResendQueue> resendQueue() const;

    MessageSendingArgs _args;
    QList<ContactState> _receivers;
    Json _metadata;
    QList<MessageDO> _dbMessages;
    bool _built = false;
    int _resendAttempts = 0;
    // A resend of this sending waits in the queue.
    bool _resendQueued = false;
    // The queue that knows the rows' senders, and the rows this sending holds there.
    std::weak_ptr<MessageResendQueue> _owners;
    QStringList _claimed;
};

// Whether a failed sending may go again: the network or the authorization failed.
bool qualifiesForResend(const std::exception_ptr &error);

} // namespace vx
