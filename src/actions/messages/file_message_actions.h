#pragma once

#include "actions/messages/abstract_message_action.h"
#include "model/dto/file_data.h"

#include <functional>

namespace vx {

// (bytes of the attachments uploaded so far, bytes of all uploads of the attempt).
using FileSendingProgress = std::function<void(qint64 done, qint64 total)>;

// Sends files (images, videos, voice notes, documents), one or several in one message, with an
// optional caption, quote and time-to-live: the receivers are sorted by kind, persons and groups
// are uploaded to the service, the support chat keeps its rows locally. Without receivers, the
// chat of `dbMessage` or else the selected chat. A stored pending row (`dbMessage`) is sent again
// with its attachments rebuilt from its "uploading" entries. Once the user has cancelled the
// upload to persons, the groups get nothing either.
struct SendFileMessageAction : Action
{
    std::optional<QString> text;
    std::optional<QList<ContactState>> receivers;
    std::optional<QList<FileData>> files;
    std::optional<MessageDO> dbMessage;
    std::optional<Json> metadata;
    // Seconds.
    std::optional<qint64> ttl;
    // Kept from the composer; the sending does not depend on it.
    std::optional<bool> isSilent;
    // Progress of each upload attempt (persons first, then groups): at the end of each file it
    // stands exactly at the bytes of the files so far.
    FileSendingProgress onProgress;

    QCoro::Task<std::optional<AppState>> reduce();

    // The attachments of a stored row: one per entry of its "uploading", in order (key: the
    // local path; "fileName": the shown name; "mediaType": FILE when missing or unknown).
    static QList<FileData> filesOf(const MessageDO &row);
};

struct FileSendingArgs
{
    MessageSendingArgs sending;
    QList<FileData> files;
    FileSendingProgress onProgress;
};

// The shared steps of the person and group file actions: the file rows (the local files while
// the upload runs, the service's media once it has completed), one multipart message for a
// single file, a container filled file by file for several, progress per listener id (the
// local path) and cancellation through it (BaseHttpClient::stopUploading). A container stops at
// the first file that fails: the half-filled container is deleted on the service and the
// failure goes to the resend policy, whose resend starts a new container.
//
// Nothing of the message but the attachments leaves the device in plain text: the caption and
// a quote travel under each receiver's key, so a quote goes in one upload per receiver.
class AbstractFileMessageAction : public AbstractMessageAction
{
public:
    explicit AbstractFileMessageAction(FileSendingArgs args);

    const QList<FileData> &files() const { return _files; }
    MessageType fileMessageType() const { return _fileMessageType; }
    // QUOTE when the metadata holds a quote, else fileMessageType(): the type of the rows.
    MessageType visualType() const;
    bool isCancelled() const { return _cancelled; }

protected:
    void buildMessages() override;
    QCoro::Task<> sendMessage(SuccessCallback<QList<CreateMessageResponse>> onSuccess,
                              FailureCallback onFailure) override;

    // The single-file message request ("file/message" or "file/chat").
    virtual QCoro::Task<> sendSingle(CreateFileMessageRequest request, FileData file,
                                     FailureCallback onFailure,
                                     SuccessCallback<QList<UploadFileResponse>> onSuccess,
                                     InterruptedCases cases, QString listenerId)
        = 0;
    virtual ContainerType containerType() const = 0;

private:
    struct Upload;
    struct Outcome;
    class Progress;

    QList<Upload> plannedUploads() const;
    Json requestMetadata(const ContactState &receiver) const;
    QCoro::Task<bool> sendOne(Upload upload, std::shared_ptr<Progress> progress, qint64 offset,
                              FailureCallback onFailure);
    QCoro::Task<bool> sendInContainer(Upload upload, std::shared_ptr<Progress> progress,
                                      qint64 offset, FailureCallback onFailure);
    // The rows of the upload take the service's media, then go the way of every sent row.
    QCoro::Task<> fileSent(QList<UploadFileResponse> answers, QStringList pendingIds);
    QCoro::Task<> fileUploadedToContainer(qsizetype index, QStringList pendingIds);
    // Deletes the rows still pending, locally; nothing more of this sending is uploaded.
    void cancelled(std::optional<QString> containerId);
    void deleteContainer(const QString &containerId);
    void askForVideoThumbnail(const FileData &file);

    QList<FileData> _files;
    MessageType _fileMessageType;
    FileSendingProgress _onProgress;
    bool _cancelled = false;
};

class SendPersonFileMessageAction : public AbstractFileMessageAction
{
public:
    using AbstractFileMessageAction::AbstractFileMessageAction;

protected:
    QCoro::Task<> sendSingle(CreateFileMessageRequest request, FileData file,
                             FailureCallback onFailure,
                             SuccessCallback<QList<UploadFileResponse>> onSuccess,
                             InterruptedCases cases, QString listenerId) override;
    ContainerType containerType() const override { return ContainerType::MESSAGE; }
};

class SendGroupChatFileMessageAction : public AbstractFileMessageAction
{
public:
    using AbstractFileMessageAction::AbstractFileMessageAction;

protected:
    QCoro::Task<> sendSingle(CreateFileMessageRequest request, FileData file,
                             FailureCallback onFailure,
                             SuccessCallback<QList<UploadFileResponse>> onSuccess,
                             InterruptedCases cases, QString listenerId) override;
    ContainerType containerType() const override { return ContainerType::CHAT; }
};

} // namespace vx
