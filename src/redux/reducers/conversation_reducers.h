#pragma once

#include "model/wire/messages.h"
#include "redux/state_accessor.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace vx {

// Creates the chat's conversation (page 1) from loaded messages; one already there stays.
class LoadMessagesReducer : public Reducer
{
public:
    LoadMessagesReducer(std::optional<QString> chatId, QList<MessageState> messages,
                        QList<MessageState> pinnedMessages);
    std::optional<AppState> reduce() override;

private:
    std::optional<QString> _chatId;
    MessageList _messages;
    MessageList _pinned;
};

// Appends the message to its chat; one with the id already there is replaced in its place.
class AddMessageReducer : public Reducer
{
public:
    explicit AddMessageReducer(MessageState message)
        : _message(std::move(message))
    {
    }
    std::optional<AppState> reduce() override;

private:
    MessageRef _message;
};

// Per chat: the given messages move to the end in their order, replacing those with their ids.
class AddMessagesReducer : public Reducer
{
public:
    explicit AddMessagesReducer(QList<std::pair<QString, QList<MessageState>>> messages)
        : _messages(std::move(messages))
    {
    }
    std::optional<AppState> reduce() override;

private:
    QList<std::pair<QString, QList<MessageState>>> _messages;
};

// The pending message takes the server's id, SENT and the creation time, in its place; a later
// copy with the server id is dropped, an earlier one wins.
class SentMessageReducer : public Reducer
{
public:
    SentMessageReducer(QString chatId, QString pendingId, QString serverId, QDateTime createDate)
        : _chatId(std::move(chatId))
        , _pendingId(std::move(pendingId))
        , _serverId(std::move(serverId))
        , _createDate(std::move(createDate))
    {
    }
    std::optional<AppState> reduce() override;

private:
    QString _chatId;
    QString _pendingId;
    QString _serverId;
    QDateTime _createDate;
};

class EditMessageReducer : public Reducer
{
public:
    EditMessageReducer(QString chatId, QString messageId, QString content)
        : _chatId(std::move(chatId))
        , _messageId(std::move(messageId))
        , _content(std::move(content))
    {
    }
    std::optional<AppState> reduce() override;

private:
    QString _chatId;
    QString _messageId;
    QString _content;
};

// Raises the status of the listed messages (never lowers it).
class DeliveryProtocolReducer : public Reducer
{
public:
    DeliveryProtocolReducer(QStringList ids, QString chatId, MessageStatus status)
        : _ids(std::move(ids))
        , _chatId(std::move(chatId))
        , _status(status)
    {
    }
    std::optional<AppState> reduce() override;

private:
    QStringList _ids;
    QString _chatId;
    MessageStatus _status;
};

// Lays the given keys over the message's metadata.
class UpdateMessageMetadataReducer : public Reducer
{
public:
    UpdateMessageMetadataReducer(QString chatId, QString messageId, Json metadata)
        : _chatId(std::move(chatId))
        , _messageId(std::move(messageId))
        , _metadata(std::move(metadata))
    {
    }
    std::optional<AppState> reduce() override;

private:
    QString _chatId;
    QString _messageId;
    Json _metadata;
};

// Sets "mediaFiles" and drops "uploading" and "uploaded" from the message's metadata.
class UpdateMessageFilesReducer : public Reducer
{
public:
    UpdateMessageFilesReducer(QString chatId, QString messageId, QList<MediaFile> files)
        : _chatId(std::move(chatId))
        , _messageId(std::move(messageId))
        , _files(std::move(files))
    {
    }
    std::optional<AppState> reduce() override;

private:
    QString _chatId;
    QString _messageId;
    QList<MediaFile> _files;
};

// Toggles the pin of the listed messages; the pinned set stays in creation order.
class UpdateMessagesPinReducer : public Reducer
{
public:
    UpdateMessagesPinReducer(QString chatId, QStringList ids)
        : _chatId(std::move(chatId))
        , _ids(std::move(ids))
    {
    }
    std::optional<AppState> reduce() override;

private:
    QString _chatId;
    QStringList _ids;
};

class DeleteMessagesReducer : public Reducer
{
public:
    DeleteMessagesReducer(QString chatId, QStringList ids)
        : _chatId(std::move(chatId))
        , _ids(std::move(ids))
    {
    }
    std::optional<AppState> reduce() override;

private:
    QString _chatId;
    QStringList _ids;
};

// Empties the loaded chats; their entries and page counts stay.
class DeleteMessagesByChatIdsReducer : public Reducer
{
public:
    explicit DeleteMessagesByChatIdsReducer(QStringList chatIds)
        : _chatIds(std::move(chatIds))
    {
    }
    std::optional<AppState> reduce() override;

private:
    QStringList _chatIds;
};

// Chat id -> message ids; a loaded chat whose last message goes gets the empty last message.
class DeleteMessagesByChatsReducer : public Reducer
{
public:
    explicit DeleteMessagesByChatsReducer(QList<std::pair<QString, QStringList>> messages)
        : _messages(std::move(messages))
    {
    }
    std::optional<AppState> reduce() override;

private:
    QList<std::pair<QString, QStringList>> _messages;
};

class AddPageReducer : public Reducer
{
public:
    explicit AddPageReducer(QString chatId)
        : _chatId(std::move(chatId))
    {
    }
    std::optional<AppState> reduce() override;

private:
    QString _chatId;
};

// Shows the page of the selected chat that holds the message.
class LoadHistoryToMessageReducer : public Reducer
{
public:
    explicit LoadHistoryToMessageReducer(MessageState message)
        : _message(std::move(message))
    {
    }
    std::optional<AppState> reduce() override;

private:
    MessageState _message;
};

class SetDraftsReducer : public Reducer
{
public:
    explicit SetDraftsReducer(StateMap<DraftState> drafts)
        : _drafts(std::move(drafts))
    {
    }
    std::optional<AppState> reduce() override;

private:
    StateMap<DraftState> _drafts;
};

// An absent text keeps an existing draft's text.
class UpdateDraftReducer : public Reducer
{
public:
    UpdateDraftReducer(QString chatId, std::optional<QString> text)
        : _chatId(std::move(chatId))
        , _text(std::move(text))
    {
    }
    std::optional<AppState> reduce() override;

private:
    QString _chatId;
    std::optional<QString> _text;
};

} // namespace vx
