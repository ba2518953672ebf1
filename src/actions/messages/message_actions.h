#pragma once

#include "model/dto/message_do.h"
#include "redux/reducer.h"

#include <QList>
#include <QString>

#include <optional>

namespace vx {

// Puts one row into the chat's conversation (loading the conversation first when it is not
// loaded) and then into the database, replacing a row with its id.
struct AddMessageAction : Action
{
    MessageDO message;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Changes the text of an own sent message on the service and then locally. The chat, its key
// and its kind are those of the message itself; a chat without a key of 128 characters sends
// nothing.
struct EditMessageAction : Action
{
    // Its id, chat and new (plain) content.
    MessageState message;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Deletes messages, chat by chat, each message by its own kind: the user's own messages that
// reached the service are deleted there first (and locally only when the service agrees);
// everything else (pending messages among them), and everything with `onlyLocal`, only locally
// and at once. A chat whose last message goes shows its newest remaining one. A pending message
// deleted so is never sent later: its queued resend reads its row again and finds it gone.
struct DeleteMessagesAction : Action
{
    QList<MessageState> messages;
    bool onlyLocal = false;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Flips the pin of each message, on this device only.
struct TogglePinMessagesAction : Action
{
    QList<MessageState> messages;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Opens a chat's conversation (when it has none yet) with its newest stored page and every
// pinned message; older pages follow through AddPageAction. Database failures reach the store,
// and no conversation is made.
struct LoadContactMessagesAction : Action
{
    static constexpr int kOpeningPages = 1;

    QString serverId;
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
