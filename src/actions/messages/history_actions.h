#pragma once

#include "redux/reducer.h"

#include <QString>

#include <optional>

namespace vx {

// Deletes the messages older than their chat's message lifetime (the contact option
// "messagesLifetimeDuration", seconds; below 1 or absent: the chat keeps everything). With both
// `chatId` and `duration` only that chat, with that lifetime (below 1: nothing goes); otherwise
// every chat with a lifetime.
struct ClearHistoryAction : Action
{
    std::optional<QString> chatId;
    std::optional<qint64> duration;
    QCoro::Task<std::optional<AppState>> reduce();
};

// The owner of a store's expiry timers (made on first use); deleting it stops them all.
QObject *messageExpiryTimers(AppStore &store);
void stopMessageExpiryTimers(AppStore &store);

// Deletes the messages whose expiration date has passed, at once and from every chat, and arms
// one timer for each of the others, which deletes it locally when its date comes, whatever chat
// is open then. Fails (nothing deleted, no timer armed) when the rows cannot be read.
struct HandleMessagesWithExpirationDate : Action
{
    QCoro::Task<std::optional<AppState>> reduce();
};

// Sends again, oldest first, the rows that were still pending when the program last stopped,
// with everything they had: their id, content, type, time-to-live and caller keys (quote,
// forward record), rebuilt from the stored metadata. Files are uploaded anew from their
// "uploading" entries (a new container for several); a forward of attachments first asks for
// access to them. A row whose chat no longer exists is deleted, not sent; a row a sending of this
// run holds is left to it. The chats are neither lifted nor their unread counts emptied.
struct ResendPendingMessagesAction : Action
{
    QCoro::Task<std::optional<AppState>> reduce();
};

// Puts a message holding the own server id into the support chat, right after its first message,
// and counts it as unread there. Loads the support chat's conversation first when needed.
struct CreateCopyOwnIdMessage : Action
{
    static inline const QString kSupportChatId = QStringLiteral("vantrelux");
    QCoro::Task<std::optional<AppState>> reduce();
};

// Asks the contact to call back, then ends the running call (CallManager).
struct SendCallbackRequestAction : Action
{
    ContactState contact;
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
