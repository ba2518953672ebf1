#pragma once

#include "redux/reducer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <exception>

namespace vx {

// Sends copies of messages to other chats, oldest first, each as a FORWARD text whose metadata
// says where it came from. The receivers are given access to the attachments first. Everything
// is read from the messages themselves and their own chats, never from the selected chat. With
// one receiver its chat opens, otherwise the forward screen closes (ChatNavigator).
struct ForwardAction : Action
{
    QList<MessageState> messages;
    QList<ContactState> receivers;
    // The user chose to hide who wrote the messages.
    bool hideSender = false;

    QCoro::Task<std::optional<AppState>> reduce();

    // {"forward": {"from", "originDate"}, the message's keys but "sender" (a forward of a forward
    // keeps its first record; no local path), "mediaType": the message's effective type}.
    static Json forwardMetadata(const MessageState &message, bool hideSender,
                                const QString &fallbackSender = {});
};

// One request for access to files (PUT "file/receivers").
struct FileAccessOutcome
{
    enum class Kind {
        Granted,
        // The service holds the files no more (404): nothing to grant.
        Gone,
        Failed,
    };
    Kind kind = Kind::Failed;
    std::exception_ptr error;
    QStringList stack;
};
QCoro::Task<FileAccessOutcome> requestFileAccess(QStringList fileIds, QStringList chatIds,
                                                 QStringList receiverIds);

// The ids of the message's "mediaFiles".
QStringList mediaFileIdsOf(const Json &metadata);

} // namespace vx
