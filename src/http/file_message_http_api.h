#pragma once

#include "http/base/api_call.h"
#include "http/base/api_exceptions.h"
#include "http/base/base_http_client.h"
#include "model/dto/file_data.h"
#include "model/wire/messages.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// File messages: single-file messages to a person or a group, multi-file containers, file
// permissions, presence checks and downloads. Stateless; every call uses the registered
// BaseHttpClient and hands its outcome to the callbacks (api_call.h).
class FileMessageHttpAPI
{
public:
    // POST "file/multi": a container for a message of several files.
    static QCoro::Task<>
    createFileMessageContainer(CreateFileMessageRequest request, FailureCallback onFailure,
                               SuccessCallback<CreateFileMessageContainerResponse> onSuccess);

    // Multipart PUT "file/multi": one file into a container, with the field "request" (an
    // UploadFileToContainerRequest: no file id for a FILE, else the file's base name). T is one
    // UploadFileResponse for every file but the last, and the list of them (one per receiver)
    // for the last. An upload stopped by the client: onInterrupted.
    template<typename T>
    static QCoro::Task<> uploadFileToContainer(FileData file, QString containerId,
                                               FailureCallback onFailure,
                                               SuccessCallback<T> onSuccess, InterruptedCases cases,
                                               QString progressListenerId = {})
    {
        MultipartUpload upload = fileUpload(json::toText(containerRequest(file, containerId)), file,
                                            std::move(progressListenerId));
        return deliver<T>(
            [upload] {
                return httpClient()->sendListenableMultipartRequest<T>(
                    QStringLiteral("file/multi"), HttpRequestType::PUT, upload);
            },
            std::move(onSuccess), std::move(onFailure),
            { onError<RequestInterruptedException>(std::move(cases.onInterrupted)) });
    }

    // DELETE file/multi/{containerId}; failures only.
    static QCoro::Task<> deleteFileMessageContainer(QString containerId, FailureCallback onFailure);

    // Multipart POST file/message (to persons): the field "request" and one file part; one
    // answer per receiver. An upload stopped by the client: onInterrupted.
    static QCoro::Task<> sendSingleFileMessage(CreateFileMessageRequest request, FileData file,
                                               FailureCallback onFailure,
                                               SuccessCallback<QList<UploadFileResponse>> onSuccess,
                                               InterruptedCases cases,
                                               QString progressListenerId = {});

    // The same to a group: multipart POST file/chat.
    static QCoro::Task<>
    sendChatSingleFileMessage(CreateFileMessageRequest request, FileData file,
                              FailureCallback onFailure,
                              SuccessCallback<QList<UploadFileResponse>> onSuccess,
                              InterruptedCases cases, QString progressListenerId = {});

    // PUT "file/receivers": {"fileIds", then "receivers" and "chats" when given}. A
    // NotFoundException reaches no callback at all.
    static QCoro::Task<> addFilePermission(std::optional<QStringList> chatIds, QStringList fileIds,
                                           FailureCallback onFailure,
                                           SuccessCallback<void> onSuccess,
                                           std::optional<QStringList> receiverIds = std::nullopt);

    // GET file/presence/{fileId}.
    static QCoro::Task<> isFileExists(QString fileId, FailureCallback onFailure,
                                      SuccessCallback<void> onSuccess, NotFoundCases cases);

    // GET file/{fileId}, streamed into `targetPath` (BaseHttpClient::saveFile); success once the
    // file is in place.
    static QCoro::Task<> downloadFile(QString fileId, QString targetPath, FailureCallback onFailure,
                                      SuccessCallback<void> onSuccess, NotFoundCases cases);

    // GET file/thumbnail/{fileId}, the same way.
    static QCoro::Task<> downloadThumbnail(QString fileId, QString targetPath,
                                           FailureCallback onFailure,
                                           SuccessCallback<void> onSuccess, NotFoundCases cases);

    // The "request" field of a container upload.
    static UploadFileToContainerRequest containerRequest(const FileData &file,
                                                         const QString &containerId);

private:
    static MultipartUpload fileUpload(QString request, const FileData &file, QString listenerId);
    static QCoro::Task<> sendSingle(QString path, CreateFileMessageRequest request, FileData file,
                                    FailureCallback onFailure,
                                    SuccessCallback<QList<UploadFileResponse>> onSuccess,
                                    InterruptedCases cases, QString progressListenerId);
};

} // namespace vx
