/*
 * Sends files with an optional caption. SendFileMessageAction sorts the chats by kind and
 * dispatches one action per kind. Such an action builds rows that describe the local files, plans
 * the requests with everything encrypted, then uploads a single file directly or several into a
 * container created first. fileSent replaces the local descriptions with the served media before
 * the base class stores the rows as sent. An interrupted upload deletes the pending rows and ends
 * the sending, while a failure goes to the base class, which may queue a resend.
 */
#include "actions/messages/file_message_actions.h"

#include "actions/messages/message_actions.h"
#include "actions/messages/message_metadata.h"
#include "actions/messages/stored_metadata.h"
#include "actions/messages/video_thumbnail.h"
#include "http/base/multipart_form.h"
#include "http/file_message_http_api.h"
#include "model/message_types.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux/store.h"
#include "redux/store_ref.h"
#include "system/logger.h"
#include "utils/clock.h"
#include "utils/uuid.h"

#include <QFileInfo>
#include <QPointer>

namespace vx {

namespace {

std::string nameOf(MessageType type)
{
    return std::string(enumName(type));
}

std::string nameOf(MediaType type)
{
    return std::string(enumName(type));
}

bool anyMissing(const QList<FileData> &files)
{
    return std::any_of(files.begin(), files.end(),
                       [](const FileData &file) { return !QFileInfo::exists(file.file); });
}

// A file that went while its upload was being built counts as a missing file: its rows go.
std::exception_ptr asMissingFile(std::exception_ptr error, const QList<FileData> &files)
{
    try {
        std::rethrow_exception(error);
    } catch (const UploadFileException &e) {
        // The base class deletes the rows on a FileReadException, so the error is changed only
        // when a file is really gone. An upload error with all files in place stays as it is, like
        // every other type.
        if (anyMissing(files))
            return std::make_exception_ptr(FileReadException(e.message()));
    } catch (...) {
    }
    return error;
}

} // namespace

// One request of the sending: these receivers' rows, their captions under their keys, the
// metadata that travels.
struct AbstractFileMessageAction::Upload
{
    // The ids the rows have before the answer. The later steps use them to pick this request's
    // rows among all rows of the action.
    QStringList pendingIds;
    // Keyed by the chat's serverId.
    OrderedMap<FileMessageRequestData> receivers;
    Json metadata;
};

// What the callbacks of one request said.
struct AbstractFileMessageAction::Outcome
{
    enum class Kind { None, Succeeded, Failed, Interrupted };
    // Stays None when no callback has run; the upload then counts as not sent.
    Kind kind = Kind::None;
    std::exception_ptr error;
    QStringList stack;
    QList<UploadFileResponse> answers;
    QString containerId;

    // The callbacks write through `this`, so the outcome must not move and must outlive the
    // request. Its users keep it as a local and await the request before they read it.
    FailureCallback failure()
    {
        return [this](std::exception_ptr e, const QStringList &s) {
            kind = Kind::Failed;
            error = std::move(e);
            stack = s;
        };
    }
    CaseCallback interrupted()
    {
        return [this] {
            kind = Kind::Interrupted;
        };
    }
};

// The bytes uploaded in one attempt, from the percent of each file's upload; never backwards (a
// retried request starts again from 0), and exactly at the end of each file once it is through.
class AbstractFileMessageAction::Progress
{
public:
    Progress(FileSendingProgress report, qint64 total)
        : _report(std::move(report))
        , _total(total)
    {
    }

    void at(qint64 done)
    {
        // Once 500 has been reported, a retry that counts up from 0 stays silent until it passes
        // 500.
        if (!_report || done <= _done)
            return;
        _done = done;
        _report(done, _total);
    }

    // Follows the upload registered under `listenerId` for a file of `size` bytes that starts at
    // `offset`, as long as the returned guard lives.
    static std::unique_ptr<QObject> follow(std::shared_ptr<Progress> progress,
                                           const QString &listenerId, qint64 offset, qint64 size)
    {
        // The guard is the context of the connection below, and destroying it ends the connection.
        // Without a report function it comes back unconnected.
        auto guard = std::make_unique<QObject>();
        if (!progress->_report)
            return guard;
        const std::shared_ptr<BaseHttpClient> client = httpClient();
        // A shared pointer inside the handler would let the client keep itself alive through its
        // own connection.
        QPointer<BaseHttpClient> weak = client.get();
        QObject::connect(client.get(), &BaseHttpClient::uploadingStarted, guard.get(),
                         [=](const QString &id) {
                             // The client sends this signal for its other uploads too; they are
                             // told apart by the id.
                             if (id != listenerId || !weak)
                                 return;
                             weak->subscribeToUploadingProgress(id, [=](int percent) {
                                 // For a file of 400 bytes that starts at 1000, 50 percent gives
                                 // 1000 + 400 * 50 / 100 = 1200. Dividing first would turn every
                                 // percent below 100 into 0.
                                 progress->at(offset + size * percent / 100);
                             });
                         });
        return guard;
    }

private:
    FileSendingProgress _report;
    qint64 _total;
    // Below zero, so that the first report of 0 gets through.
    qint64 _done = -1;
};

// Reads back what buildMessages() stored under kUploading: the local path as the key, with the
// file name and media type as its value. A row without that object gives an empty list, and a row
// that was sent has lost it in fileSent().
QList<FileData> SendFileMessageAction::filesOf(const MessageDO &row)
{
    QList<FileData> result;
    const Json uploading = row.decodedMetadata().value(metadata::kUploading, Json::object());
    if (!uploading.is_object())
        return result;
    for (const auto &[path, entry] : uploading.items()) {
        const QString local = QString::fromStdString(path);
        // The fallbacks for an entry without usable details: the last part of the path as the
        // name, and FILE as the type. An unknown type name also ends as FILE.
        QString name = metadata::baseName(local);
        MediaType type = MediaType::FILE;
        if (entry.is_object()) {
            const Json fileName = entry.value("fileName", Json());
            if (fileName.is_string())
                name = QString::fromStdString(fileName.get<std::string>());
            const Json mediaType = entry.value("mediaType", Json());
            if (mediaType.is_string())
                type = enumFromName<MediaType>(mediaType.get<std::string>())
                           .value_or(MediaType::FILE);
        }
        result.append(FileData(name, local, type));
    }
    return result;
}

QCoro::Task<std::optional<AppState>> SendFileMessageAction::reduce()
{
    // A stored row has one chat, so without explicit receivers at most one of the three kinds is
    // filled.
    const auto [persons, groups, statics] = receiversByKind(contactList(), receivers, dbMessage);
    std::optional<QList<MessageDO>> stored;
    if (dbMessage)
        stored = QList<MessageDO> { *dbMessage };
    // Files given by the caller win over those described in the stored row. With neither the list
    // is empty, and sendMessage() refuses it.
    const QList<FileData> attachments
        = files ? *files : (dbMessage ? filesOf(*dbMessage) : QList<FileData>());
    // The kinds differ only in their receivers and files; stored rows, metadata, text, ttl and
    // progress report are the same for each.
    const auto sending = [&](QList<ContactState> kind, QList<FileData> sent) {
        return FileSendingArgs { .sending = { .storedRows = stored,
                                              .metadata = metadata,
                                              .receivers = std::move(kind),
                                              .text = text,
                                              .ttl = ttl },
                                 .files = std::move(sent),
                                 .onProgress = onProgress };
    };
    if (!persons.isEmpty()) {
        auto action = std::make_shared<SendPersonFileMessageAction>(sending(persons, attachments));
        co_await store().dispatchFuture(action);
        // The kinds are sent one after another, and a cancelled sending also stops those that have
        // not started, so their rows are never built.
        if (action->isCancelled())
            co_return std::nullopt;
    }
    if (!groups.isEmpty()) {
        auto action
            = std::make_shared<SendGroupChatFileMessageAction>(sending(groups, attachments));
        co_await store().dispatchFuture(action);
        if (action->isCancelled())
            co_return std::nullopt;
    }
    if (!statics.isEmpty()) {
        // Only files given by the caller are used here, not those of a stored row. No cancel check
        // follows: the base class makes no request for static chats, so there is no upload to
        // interrupt.
        auto action = std::make_shared<SendPersonFileMessageAction>(
            sending(statics, files.value_or(QList<FileData>())));
        co_await store().dispatchFuture(action);
    }
    co_return std::nullopt;
}

AbstractFileMessageAction::AbstractFileMessageAction(FileSendingArgs args)
    : AbstractMessageAction(std::move(args.sending))
    , _files(std::move(args.files))
    , _fileMessageType(retrieveMessageTypeByFiles(_files))
    , _onProgress(std::move(args.onProgress))
{
}

MessageType AbstractFileMessageAction::visualType() const
{
    // A quote in the caller's metadata decides the type of the row. The type derived from the
    // files is then carried in kReplyType instead.
    const std::optional<Json> &caller = args().metadata;
    return caller && caller->is_object() && caller->contains(metadata::kQuote) ? MessageType::QUOTE
                                                                               : _fileMessageType;
}

void AbstractFileMessageAction::buildMessages()
{
    const QDateTime now = Clock::instance().now();
    Json rowMetadata = metadata();
    QList<MediaFile> local;
    Json uploading = Json::object();
    for (const FileData &file : _files) {
        MediaFile media;
        media.id = file.id();
        // The local path stands in the name until fileSent() puts the served media in place of
        // this list.
        media.name = file.file;
        media.mediaType = file.mediaType;
        local.append(std::move(media));
        // The path is the key, so a file listed twice has one entry here but two in the media
        // list.
        uploading[file.file.toStdString()]
            = { { "fileName", file.name.toStdString() }, { "mediaType", nameOf(file.mediaType) } };
    }
    rowMetadata[metadata::kMediaFiles] = json::write(local);
    rowMetadata[metadata::kUploading] = std::move(uploading);
    // Starts empty; fileUploadedToContainer() reports the growing list to the state.
    rowMetadata[metadata::kUploaded] = Json::array();
    const MessageType type = visualType();
    if (type == MessageType::QUOTE)
        rowMetadata[metadata::kReplyType] = nameOf(_fileMessageType);
    // All rows share this text, in the indented layout, unlike the compact one of text messages.
    const QString text = metadata::indented(rowMetadata);
    const QString own = user().serverId;
    rows().clear();
    for (const ContactState &receiver : receivers()) {
        MessageDO row(receiver.serverId, args().text, now, uuidV1(), text,
                      receiver.type == ContactType::STATIC ? MessageStatus::STATIC
                                                           : MessageStatus::PENDING,
                      type);
        row.sender = own;
        row.receiver = receiver.serverId;
        row.userTime = now;
        if (args().ttl)
            row.expirationDate = now.addSecs(*args().ttl);
        rows().append(std::move(row));
    }
}

Json AbstractFileMessageAction::requestMetadata(const ContactState &receiver) const
{
    // The attachments' local descriptions stay on the device.
    Json own = metadata::withoutLocalPaths(metadata());
    // They describe files by their paths on this device and serve only the local row.
    for (const char *key : { metadata::kMediaFiles, metadata::kUploading, metadata::kUploaded })
        own.erase(key);
    if (visualType() != MessageType::QUOTE)
        return own;
    Json result = Json::object();
    // The reply type comes from the files; one among the other keys is skipped in the loop, so it
    // cannot replace this value.
    result[metadata::kReplyType] = nameOf(_fileMessageType);
    for (const auto &[key, value] : own.items()) {
        if (key != metadata::kReplyType)
            result[key] = value;
    }
    const Json quote = result.value(metadata::kQuote, Json());
    // Encrypted under this receiver's key, so the result fits this chat alone. Throws when the
    // chat has no usable key; a quote that is not a string is left as it is.
    if (quote.is_string())
        result[metadata::kQuote]
            = encryptContent(QString::fromStdString(quote.get<std::string>()), receiver)
                  .toStdString();
    return result;
}

QList<AbstractFileMessageAction::Upload> AbstractFileMessageAction::plannedUploads() const
{
    // Rows that reached the service in an earlier attempt are not sent again.
    QList<ContactState> pending;
    for (const ContactState &receiver : receivers()) {
        const MessageDO *row = rowOf(receiver.serverId);
        // There is no row when another sending holds it, and then this receiver is left out as
        // well.
        if (row && row->status == MessageStatus::PENDING)
            pending.append(receiver);
    }
    // A quote is encrypted for each receiver: one request each. Everything is encrypted before
    // anything is sent, so a chat without a key stops the whole sending.
    const bool each = visualType() == MessageType::QUOTE;
    QList<Upload> uploads;
    for (const ContactState &receiver : pending) {
        // With A and C pending and B sent, a plain file gives one request for A and C, a quote one
        // request for A and one for C. The shared request can take its metadata from the first
        // receiver because only a quote makes it depend on the chat.
        if (uploads.isEmpty() || each) {
            Upload upload;
            upload.metadata = requestMetadata(receiver);
            uploads.append(std::move(upload));
        }
        // Not null: a receiver is in the pending list only if its row was found.
        const MessageDO *row = rowOf(receiver.serverId);
        FileMessageRequestData data;
        // The caption is encrypted per receiver even in a shared request, since each chat has its
        // own entry there. A row without a caption sends an empty text.
        data.text = encryptContent(row->content.value_or(QString()), receiver);
        data.pendingId = row->id;
        uploads.last().receivers.insert(receiver.serverId, std::move(data));
        uploads.last().pendingIds.append(row->id);
    }
    return uploads;
}

// The success callback is left unused: fileSent() passes the answers to the base class itself,
// after it has changed the rows.
QCoro::Task<> AbstractFileMessageAction::sendMessage(SuccessCallback<QList<CreateMessageResponse>>,
                                                     FailureCallback onFailure)
{
    // Both exceptions are caught in the base class's reduce() and go to its onFailure. A missing
    // file ends there with the deletion of the rows.
    if (_files.isEmpty())
        throw ArgumentError(QStringLiteral("A file message without files"));
    if (anyMissing(_files))
        throw FileReadException(QStringLiteral("A file of the message no longer exists"));
    const QList<Upload> uploads = plannedUploads();
    qint64 bytes = 0;
    for (const FileData &file : _files)
        bytes += QFileInfo(file.file).size();
    // Every request uploads all files again: files of 300 and 700 bytes quoted to three chats make
    // 3 * 1000 = 3000 bytes in total.
    auto progress = std::make_shared<Progress>(_onProgress, bytes * uploads.size());
    progress->at(0);
    // A member coroutine does not keep its object alive; this pointer does, through every
    // suspension below.
    const std::shared_ptr<AbstractMessageAction> keep = shared_from_this();
    qint64 offset = 0;
    // One request at a time, and the first that is not sent ends the loop. Rows of the requests
    // before it are already marked as sent, so a resend plans only the rest.
    for (const Upload &upload : uploads) {
        if (_cancelled)
            co_return;
        QCoro::Task<bool> sending = _files.size() == 1
            ? sendOne(upload, progress, offset, onFailure)
            : sendInContainer(upload, progress, offset, onFailure);
        const bool sent = co_await std::move(sending);
        if (!sent)
            co_return;
        // With 1000 bytes per request, the second one reports from 1000 on and the third from
        // 2000.
        offset += bytes;
    }
}

QCoro::Task<bool> AbstractFileMessageAction::sendOne(Upload upload,
                                                     std::shared_ptr<Progress> progress,
                                                     qint64 offset, FailureCallback onFailure)
{
    const FileData file = _files.first();
    const qint64 size = QFileInfo(file.file).size();
    CreateFileMessageRequest request;
    request.receivers = upload.receivers;
    // The service keeps it as the media id; a document gets one of the service's.
    if (file.mediaType != MediaType::FILE)
        request.fileId = file.id();
    request.ttl = args().ttl;
    request.mediaType = file.mediaType;
    request.metadata = upload.metadata;

    // The callbacks refer to this local, which stays in the coroutine's frame while the request is
    // awaited.
    Outcome outcome;
    SuccessCallback<QList<UploadFileResponse>> succeeded = [&outcome](QList<UploadFileResponse> a) {
        outcome.kind = Outcome::Kind::Succeeded;
        outcome.answers = std::move(a);
    };
    // The path serves as the listener id and must be the same string that is passed last to
    // sendSingle(), or no progress is seen. The guard follows the upload until this coroutine
    // ends.
    const std::unique_ptr<QObject> following = Progress::follow(progress, file.file, offset, size);
    QCoro::Task<> sending
        = sendSingle(std::move(request), file, outcome.failure(), std::move(succeeded),
                     InterruptedCases { .onInterrupted = outcome.interrupted() }, file.file);
    co_await std::move(sending);

    switch (outcome.kind) {
    case Outcome::Kind::Succeeded: {
        // The percent reports need not reach the end, so the exact end is set here.
        progress->at(offset + size);
        QCoro::Task<> sent = fileSent(std::move(outcome.answers), upload.pendingIds);
        co_await std::move(sent);
        if (file.mediaType == MediaType::VIDEO)
            askForVideoThumbnail(file);
        co_return true;
    }
    case Outcome::Kind::Interrupted:
        // There is no container to delete for a single file.
        cancelled(std::nullopt);
        co_return false;
    case Outcome::Kind::Failed:
        // Only a reported failure reaches the base class, which decides between deleting the rows
        // and a resend.
        onFailure(asMissingFile(outcome.error, _files), outcome.stack);
        co_return false;
    case Outcome::Kind::None:
        break;
    }
    co_return false;
}

QCoro::Task<bool> AbstractFileMessageAction::sendInContainer(Upload upload,
                                                             std::shared_ptr<Progress> progress,
                                                             qint64 offset,
                                                             FailureCallback onFailure)
{
    CreateFileMessageRequest request;
    request.receivers = upload.receivers;
    // The count is fixed when the container is created; the loop below uploads exactly this many
    // files, one after another.
    request.countFiles = _files.size();
    request.ttl = args().ttl;
    request.type = containerType();
    request.metadata = upload.metadata;

    Outcome created;
    SuccessCallback<CreateFileMessageContainerResponse> madeContainer
        = [&created](CreateFileMessageContainerResponse container) {
              created.kind = Outcome::Kind::Succeeded;
              created.containerId = container.id;
          };
    QCoro::Task<> creating = FileMessageHttpAPI::createFileMessageContainer(
        std::move(request), created.failure(), std::move(madeContainer));
    co_await std::move(creating);
    // No container exists yet, so there is nothing to delete. Without a failure report the sending
    // just ends.
    if (created.kind != Outcome::Kind::Succeeded) {
        if (created.kind == Outcome::Kind::Failed)
            onFailure(created.error, created.stack);
        co_return false;
    }
    const QString containerId = created.containerId;

    // Starts where the earlier requests ended, so that the progress runs on across requests.
    qint64 done = offset;
    for (qsizetype i = 0; i < _files.size(); ++i) {
        if (_cancelled)
            co_return false;
        const FileData file = _files[i];
        const qint64 size = QFileInfo(file.file).size();
        const bool last = i == _files.size() - 1;
        Outcome outcome;
        const std::unique_ptr<QObject> following
            = Progress::follow(progress, file.file, done, size);
        // The upload of the last file is answered with the list that fileSent() needs. Those
        // before it give a single answer, from which only the success is used.
        if (last) {
            SuccessCallback<QList<UploadFileResponse>> uploaded
                = [&outcome](QList<UploadFileResponse> answers) {
                      outcome.kind = Outcome::Kind::Succeeded;
                      outcome.answers = std::move(answers);
                  };
            QCoro::Task<> sending
                = FileMessageHttpAPI::uploadFileToContainer<QList<UploadFileResponse>>(
                    file, containerId, outcome.failure(), std::move(uploaded),
                    InterruptedCases { .onInterrupted = outcome.interrupted() }, file.file);
            co_await std::move(sending);
        } else {
            SuccessCallback<UploadFileResponse> uploaded = [&outcome](UploadFileResponse) {
                outcome.kind = Outcome::Kind::Succeeded;
            };
            QCoro::Task<> sending = FileMessageHttpAPI::uploadFileToContainer<UploadFileResponse>(
                file, containerId, outcome.failure(), std::move(uploaded),
                InterruptedCases { .onInterrupted = outcome.interrupted() }, file.file);
            co_await std::move(sending);
        }
        switch (outcome.kind) {
        case Outcome::Kind::Succeeded:
            break;
        case Outcome::Kind::Interrupted:
            // Passes the container on, so that it is deleted along with the pending rows.
            cancelled(containerId);
            co_return false;
        case Outcome::Kind::Failed:
        case Outcome::Kind::None:
            // The container would wait for files that never come: it goes, and the resend
            // starts a new one.
            deleteContainer(containerId);
            if (outcome.kind == Outcome::Kind::Failed)
                onFailure(asMissingFile(outcome.error, _files), outcome.stack);
            co_return false;
        }
        // For files of 300 and 700 bytes and an offset of 1000, the reported ends are 1300 and
        // 2000.
        done += size;
        progress->at(done);
        // Must come before fileSent(): the rows are found by their pending ids, which the
        // service's ids replace there.
        QCoro::Task<> shown = fileUploadedToContainer(i, upload.pendingIds);
        co_await std::move(shown);
        if (last) {
            QCoro::Task<> sent = fileSent(std::move(outcome.answers), upload.pendingIds);
            co_await std::move(sent);
        }
    }
    co_return true;
}

QCoro::Task<> AbstractFileMessageAction::fileSent(QList<UploadFileResponse> answers,
                                                  QStringList pendingIds)
{
    // Without an answer there is nothing to apply, and the rows keep their local descriptions.
    if (answers.isEmpty())
        co_return;
    // The media of the first answer stands for all rows of the request, as they carry the same
    // files.
    const QList<MediaFile> media = answers.first().mediaFiles.value_or(QList<MediaFile>());
    const Json served = json::write(media);
    const std::string own = user().serverId.toStdString();
    // Positions, not ids: the base class changes the ids below, and the rows must be found again
    // after that.
    QList<qsizetype> sentRows;
    for (qsizetype i = 0; i < rows().size(); ++i) {
        MessageDO &row = rows()[i];
        if (!pendingIds.contains(row.id))
            continue;
        Json object = row.decodedMetadata();
        object[metadata::kMediaFiles] = served;
        object[metadata::kSender] = own;
        // The upload notes go once the files are served; without them filesOf() finds nothing to
        // upload for this row.
        object.erase(metadata::kUploading);
        object.erase(metadata::kUploaded);
        // Set before the base class runs, because it writes the whole row to the database.
        row.setMetadata(metadata::indented(object));
        sentRows.append(i);
    }
    QList<CreateMessageResponse> plain;
    // Only the CreateMessageResponse part is passed on; the media has been put into the rows
    // above.
    for (const UploadFileResponse &answer : answers)
        plain.append(answer);
    // Names the base version, which stores the rows as sent, releases them and updates the chat.
    QCoro::Task<> applied = AbstractMessageAction::onSuccess(std::move(plain));
    co_await std::move(applied);
    for (const qsizetype i : sentRows) {
        const MessageDO &row = rows()[i];
        // Sent last, because row.id is now the final id and the open chat knows the message by it
        // only after the base class's update.
        store().dispatch(UpdateMessageFilesReducer(
            { .chatId = row.receiver.value_or(row.chatId), .messageId = row.id, .files = media }));
    }
}

QCoro::Task<> AbstractFileMessageAction::fileUploadedToContainer(qsizetype index,
                                                                 QStringList pendingIds)
{
    const FileData &file = _files[index];
    if (file.mediaType == MediaType::VIDEO)
        askForVideoThumbnail(file);
    // Built from the start each time, so a change holds the whole list: after index 1 of a, b, c
    // it is a, b.
    Json uploaded = Json::array();
    for (qsizetype i = 0; i <= index; ++i)
        uploaded.push_back(_files[i].file.toStdString());
    const Json change = { { metadata::kUploaded, uploaded } };
    for (const MessageDO &row : rows()) {
        if (!pendingIds.contains(row.id))
            continue;
        // Only the state learns of the uploaded files; the row held here is not changed, so a
        // resend starts with the full file list.
        store().dispatch(UpdateMessageMetadataReducer({ .chatId = row.receiver.value_or(row.chatId),
                                                        .messageId = row.id,
                                                        .metadata = change }));
    }
    co_return;
}

void AbstractFileMessageAction::cancelled(std::optional<QString> containerId)
{
    // Stops the request loop in sendMessage().
    _cancelled = true;
    QList<MessageDO> pending;
    for (const MessageDO &row : rows()) {
        // Rows that an earlier request delivered stay; only those still pending are deleted on
        // this device.
        if (row.status == MessageStatus::PENDING)
            pending.append(row);
    }
    if (!pending.isEmpty())
        store().dispatch(
            DeleteMessagesAction({ .messages = messageStatesOf(pending), .onlyLocal = true }));
    if (containerId)
        deleteContainer(*containerId);
}

void AbstractFileMessageAction::deleteContainer(const QString &containerId)
{
    // The reference and the name are copied for the callback, which may run after this action is
    // gone. A failed deletion is only logged, and not even that once the store no longer exists.
    const StoreRef owner = store();
    const QString action = name();
    // Not awaited: the store may be gone when it fails.
    FileMessageHttpAPI::deleteFileMessageContainer(
        containerId, [owner, action](std::exception_ptr error, const QStringList &stack) {
            if (AppStore *alive = owner.lock())
                logErrorInterceptor(alive->logger(), action, error, stack);
        });
}

void AbstractFileMessageAction::askForVideoThumbnail(const FileData &file)
{
    // For a video this is also the id that sendOne() gives the service as fileId.
    fetchVideoThumbnail(&store(), file.file, file.id());
}

QCoro::Task<>
SendPersonFileMessageAction::sendSingle(CreateFileMessageRequest request, FileData file,
                                        FailureCallback onFailure,
                                        SuccessCallback<QList<UploadFileResponse>> onSuccess,
                                        InterruptedCases cases, QString listenerId)
{
    // The arguments are moved into the call, so the returned task does not depend on this
    // function's parameters.
    return FileMessageHttpAPI::sendSingleFileMessage(std::move(request), std::move(file),
                                                     std::move(onFailure), std::move(onSuccess),
                                                     std::move(cases), std::move(listenerId));
}

// Groups differ from persons here only in the request used for a single file. For several files
// the container's type comes from containerType().
QCoro::Task<>
SendGroupChatFileMessageAction::sendSingle(CreateFileMessageRequest request, FileData file,
                                           FailureCallback onFailure,
                                           SuccessCallback<QList<UploadFileResponse>> onSuccess,
                                           InterruptedCases cases, QString listenerId)
{
    return FileMessageHttpAPI::sendChatSingleFileMessage(std::move(request), std::move(file),
                                                         std::move(onFailure), std::move(onSuccess),
                                                         std::move(cases), std::move(listenerId));
}

} // namespace vx
