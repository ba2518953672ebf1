/*
 * Builds the requests that send, share, check, fetch and delete message files, and leaves the
 * routing of each outcome to callApi or deliver. Calls with a JSON body or none go through
 * callApi; uploads and downloads need a client method of their own, so they are wrapped in a
 * lambda for deliver. The two single-file sends share one body and differ only in their path. A
 * list of cases at the end of a call gives one exception type a callback of its own instead of
 * onFailure.
 */
#include "http/file_message_http_api.h"

namespace vx {

// Used by sendSingle and by uploadFileToContainer in the header, so both kinds of upload have the
// same shape: one text field and one file part.
MultipartUpload FileMessageHttpAPI::fileUpload(QString request, const FileData &file,
                                               QString listenerId)
{
    MultipartUpload upload;
    upload.fields = { { QStringLiteral("request"), std::move(request) } };
    // Only the name and the file go into the part; for a container upload, containerRequest puts
    // the id and media type into the request text.
    upload.files = { UploadFile { file.name, file.file } };
    upload.progressListenerId = std::move(listenerId);
    return upload;
}

UploadFileToContainerRequest FileMessageHttpAPI::containerRequest(const FileData &file,
                                                                  const QString &containerId)
{
    UploadFileToContainerRequest request;
    // For MediaType::FILE the fileId stays as a fresh request has it; every other type, including
    // one added later, takes the id.
    if (file.mediaType != MediaType::FILE)
        request.fileId = file.id();
    request.containerId = containerId;
    request.mediaType = file.mediaType;
    return request;
}

QCoro::Task<> FileMessageHttpAPI::createFileMessageContainer(
    CreateFileMessageRequest request, FailureCallback onFailure,
    SuccessCallback<CreateFileMessageContainerResponse> onSuccess)
{
    // A request class is written by the mapper: indented by one space.
    return callApi<CreateFileMessageContainerResponse>(
        HttpRequestType::POST, QStringLiteral("file/multi"), RequestBody(json::toText(request)),
        std::move(onSuccess), std::move(onFailure));
}

// Not a coroutine itself: the request text and the upload are built before deliver is called, and
// only the sending is left to the returned task.
QCoro::Task<> FileMessageHttpAPI::sendSingle(QString path, CreateFileMessageRequest request,
                                             FileData file, FailureCallback onFailure,
                                             SuccessCallback<QList<UploadFileResponse>> onSuccess,
                                             InterruptedCases cases, QString progressListenerId)
{
    MultipartUpload upload = fileUpload(json::toText(request), file, std::move(progressListenerId));
    // The lambda holds its own copies of path and upload, because the transfer can still be
    // running when this function's locals are gone.
    return deliver<QList<UploadFileResponse>>(
        [path, upload] {
            return httpClient()->sendListenableMultipartRequest<QList<UploadFileResponse>>(
                path, HttpRequestType::POST, upload);
        },
        std::move(onSuccess), std::move(onFailure),
        { onError<RequestInterruptedException>(std::move(cases.onInterrupted)) });
}

QCoro::Task<>
FileMessageHttpAPI::sendSingleFileMessage(CreateFileMessageRequest request, FileData file,
                                          FailureCallback onFailure,
                                          SuccessCallback<QList<UploadFileResponse>> onSuccess,
                                          InterruptedCases cases, QString progressListenerId)
{
    // Each argument is moved on, so none of them may be read after this call.
    return sendSingle(QStringLiteral("file/message"), std::move(request), std::move(file),
                      std::move(onFailure), std::move(onSuccess), std::move(cases),
                      std::move(progressListenerId));
}

QCoro::Task<>
FileMessageHttpAPI::sendChatSingleFileMessage(CreateFileMessageRequest request, FileData file,
                                              FailureCallback onFailure,
                                              SuccessCallback<QList<UploadFileResponse>> onSuccess,
                                              InterruptedCases cases, QString progressListenerId)
{
    return sendSingle(QStringLiteral("file/chat"), std::move(request), std::move(file),
                      std::move(onFailure), std::move(onSuccess), std::move(cases),
                      std::move(progressListenerId));
}

QCoro::Task<> FileMessageHttpAPI::deleteFileMessageContainer(QString containerId,
                                                             FailureCallback onFailure)
{
    // The empty success callback means that nobody is told of a removal that worked. The id goes
    // to ApiPath apart from the fixed prefix instead of being joined to it here.
    return callApi<void>(HttpRequestType::DELETE,
                         ApiPath(QStringLiteral("file/multi/"), containerId), std::nullopt,
                         SuccessCallback<void>(), std::move(onFailure));
}

QCoro::Task<> FileMessageHttpAPI::addFilePermission(std::optional<QStringList> chatIds,
                                                    QStringList fileIds, FailureCallback onFailure,
                                                    SuccessCallback<void> onSuccess,
                                                    std::optional<QStringList> receiverIds)
{
    Json body = Json::object();
    body["fileIds"] = json::write(fileIds);
    // An absent list leaves its key out, while a given but empty list is still written, so the two
    // make different requests. With one file id, receivers and no chats, the body has "fileIds"
    // and "receivers" only.
    if (receiverIds)
        body["receivers"] = json::write(*receiverIds);
    if (chatIds)
        body["chats"] = json::write(*chatIds);
    // The empty CaseCallback claims NotFoundException and then has nothing to run. Without this
    // entry the exception would go to onFailure like any other.
    return callApi<void>(HttpRequestType::PUT, QStringLiteral("file/receivers"), RequestBody(body),
                         std::move(onSuccess), std::move(onFailure),
                         { onError<NotFoundException>(CaseCallback()) });
}

// The outcome is told by which callback runs, as there is no value to pass: onSuccess for a file
// that is present, onNotFound for a missing one. onFailure leaves the question open.
QCoro::Task<> FileMessageHttpAPI::isFileExists(QString fileId, FailureCallback onFailure,
                                               SuccessCallback<void> onSuccess, NotFoundCases cases)
{
    return callApi<void>(HttpRequestType::GET, ApiPath(QStringLiteral("file/presence/"), fileId),
                         std::nullopt, std::move(onSuccess), std::move(onFailure),
                         { onError<NotFoundException>(std::move(cases.onNotFound)) });
}

QCoro::Task<> FileMessageHttpAPI::downloadFile(QString fileId, QString targetPath,
                                               FailureCallback onFailure,
                                               SuccessCallback<void> onSuccess, NotFoundCases cases)
{
    // saveFile writes the target itself, so there is no data to deliver. Both texts are copied
    // into the lambda, since the transfer may outlast this function.
    return deliver<void>(
        [fileId, targetPath] {
            return httpClient()->saveFile(QStringLiteral("file"), fileId, targetPath);
        },
        std::move(onSuccess), std::move(onFailure),
        { onError<NotFoundException>(std::move(cases.onNotFound)) });
}

// Takes the same file id as downloadFile and differs only in the path prefix, so a caller that
// wants to keep both pictures must give two different target paths.
QCoro::Task<> FileMessageHttpAPI::downloadThumbnail(QString fileId, QString targetPath,
                                                    FailureCallback onFailure,
                                                    SuccessCallback<void> onSuccess,
                                                    NotFoundCases cases)
{
    return deliver<void>(
        [fileId, targetPath] {
            return httpClient()->saveFile(QStringLiteral("file/thumbnail"), fileId, targetPath);
        },
        std::move(onSuccess), std::move(onFailure),
        { onError<NotFoundException>(std::move(cases.onNotFound)) });
}

} // namespace vx
