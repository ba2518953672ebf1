#pragma once

#include "model/wire/messages.h"
#include "redux/reducer.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace vx {

// Creates the chat's conversation (page 1) from loaded messages; one already there stays.
struct LoadMessagesReducer : StateReducer
{
    std::optional<QString> chatId;
    // The newest stored messages, oldest first.
    QList<MessageState> messages;
    // Every pinned message of the chat.
    QList<MessageState> pinnedMessages;
    // False when `messages` begin with the chat's first stored message.
    bool olderInDatabase = true;
    std::optional<AppState> reduce() const;
};

// Appends the message to its chat; when one with the id is already there, nothing changes.
struct AddMessageReducer : StateReducer
{
    MessageState message;
    std::optional<AppState> reduce() const;
};

// Per chat: the given messages move to the end in their order, replacing those with their ids.
struct AddMessagesReducer : StateReducer
{
    QList<std::pair<QString, QList<MessageState>>> messages;
    std::optional<AppState> reduce() const;
};

// The pending message takes the server's id, SENT and the creation time, in its place; a later
// copy with the server id is dropped, an earlier one wins.
struct SentMessageReducer : StateReducer
{
    QString chatId;
    QString pendingId;
    QString serverId;
    QDateTime createDate;
    std::optional<AppState> reduce() const;
};

struct EditMessageReducer : StateReducer
{
    QString chatId;
    QString messageId;
    QString content;
    std::optional<AppState> reduce() const;
};

// Raises the status of the listed messages (never lowers it).
struct DeliveryProtocolReducer : StateReducer
{
    QStringList ids;
    QString chatId;
    MessageStatus status;
    std::optional<AppState> reduce() const;
};

// Lays the given keys over the message's metadata.
struct UpdateMessageMetadataReducer : StateReducer
{
    QString chatId;
    QString messageId;
    Json metadata;
    std::optional<AppState> reduce() const;
};

// Sets "mediaFiles" and drops "uploading" and "uploaded" from the message's metadata.
struct UpdateMessageFilesReducer : StateReducer
{
    QString chatId;
    QString messageId;
    QList<MediaFile> files;
    std::optional<AppState> reduce() const;
};

// Toggles the pin of the listed messages; the pinned set stays in creation order. A listed
// message older than the loaded window is toggled in the pinned set from its copy in `messages`
// (the stored rows with their new pin).
struct UpdateMessagesPinReducer : StateReducer
{
    QString chatId;
    QStringList ids;
    QList<MessageState> messages;
    std::optional<AppState> reduce() const;
};

struct DeleteMessagesReducer : StateReducer
{
    QString chatId;
    QStringList ids;
    std::optional<AppState> reduce() const;
};

// Empties the loaded chats (whose stored messages are gone too); their entries and page counts
// stay.
struct DeleteMessagesByChatIdsReducer : StateReducer
{
    QStringList chatIds;
    std::optional<AppState> reduce() const;
};

// Chat id -> message ids; a loaded chat whose last message goes gets the empty last message.
struct DeleteMessagesByChatsReducer : StateReducer
{
    QList<std::pair<QString, QStringList>> messages;
    std::optional<AppState> reduce() const;
};

// Shows one page more, once the messages of that page are loaded: `olderMessages` (oldest
// first, read from the database before the first loaded message) go in front of the window,
// those already there or not older than its first message left out. `olderInDatabase`, when
// given, tells whether still older ones are stored.
struct AddPageReducer : StateReducer
{
    QString chatId;
    QList<MessageState> olderMessages;
    std::optional<bool> olderInDatabase;
    std::optional<AppState> reduce() const;
};

// Shows the page of the selected chat that holds the message, after putting `olderMessages` in
// front of the window as AddPageReducer does.
struct LoadHistoryToMessageReducer : StateReducer
{
    MessageState message;
    QList<MessageState> olderMessages;
    std::optional<bool> olderInDatabase;
    std::optional<AppState> reduce() const;
};

struct SetDraftsReducer : StateReducer
{
    StateMap<DraftState> drafts;
    std::optional<AppState> reduce() const;
};

// An absent text keeps an existing draft's text.
struct UpdateDraftReducer : StateReducer
{
    QString chatId;
    std::optional<QString> text;
    std::optional<AppState> reduce() const;
};

} // namespace vx
