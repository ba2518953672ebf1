#pragma once

#include "http/base/api_call.h"
#include "http/base/api_exceptions.h"
#include "http/base/base_http_client.h"
#include "model/dto/file_data.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// File messages: single-file messages to a person or a group, multi-file containers, file
// permissions, presence checks and downloads. Stateless; every call uses the registered
// BaseHttpClient. Requests are given as their JSON (a CreateFileMessageRequest written by the
// mapper); answers are read as T, JSON unless the caller asks for a wire class.
class FileMessageHttpAPI
{
public:
    using Json = nlohmann::ordered_json;

    // POST "file/multi": a container for a message of several files (the answer's "id").
    template<typename T = Json>
    static QCoro::Task<> createFileMessageContainer(Json request, FailureCallback onFailure,
                                                    SuccessCallback<T> onSuccess)
    {
        return deliver<T>(
            [request] {
                return httpClient()->processAuthenticatedRequest<T>(
                    HttpRequestType::POST, QStringLiteral("file/multi"), requestBody(request));
            },
            std::move(onSuccess), std::move(onFailure));
    }

    // Multipart PUT "file/multi": one file into a container. Its "request" field holds
    // "fileId" (null for a FILE, else the file's base name), "messageId" (the container) and
    // "mediaType".
    template<typename T = Json>
    static QCoro::Task<>
    uploadFileToContainer(FileData file, QString containerId, CaseCallback onInterrupted,
                          FailureCallback onFailure, SuccessCallback<T> onSuccess,
                          QString progressListenerId = {})
    {
        MultipartUpload upload
            = fileUpload(containerRequest(file, containerId), file, std::move(progressListenerId));
        return deliver<T>(
            [upload] {
                return httpClient()->sendListenableMultipartRequest<T>(
                    QStringLiteral("file/multi"), HttpRequestType::PUT, upload);
            },
            std::move(onSuccess), std::move(onFailure),
            { onError<RequestInterruptedException>(std::move(onInterrupted)) });
    }

    // DELETE file/multi/{containerId}; failures only.
    static QCoro::Task<> deleteFileMessageContainer(QString containerId, FailureCallback onFailure);

    // Multipart POST file/message (to persons): the "request" field and one file part.
    template<typename T = Json>
    static QCoro::Task<>
    sendSingleFileMessage(Json request, FileData file, CaseCallback onInterrupted,
                          FailureCallback onFailure, SuccessCallback<T> onSuccess,
                          QString progressListenerId = {})
    {
        return sendSingle<T>(QStringLiteral("file/message"), std::move(request), std::move(file),
                             std::move(onInterrupted), std::move(onFailure), std::move(onSuccess),
                             std::move(progressListenerId));
    }

    // The same to a group: multipart POST file/chat.
    template<typename T = Json>
    static QCoro::Task<>
    sendChatSingleFileMessage(Json request, FileData file, CaseCallback onInterrupted,
                              FailureCallback onFailure, SuccessCallback<T> onSuccess,
                              QString progressListenerId = {})
    {
        return sendSingle<T>(QStringLiteral("file/chat"), std::move(request), std::move(file),
                             std::move(onInterrupted), std::move(onFailure), std::move(onSuccess),
                             std::move(progressListenerId));
    }

    // PUT "file/receivers": {"fileIds", then "receivers" and "chats" when given}. A
    // NotFoundException reaches no callback at all.
    static QCoro::Task<> addFilePermission(std::optional<QStringList> chatIds, QStringList fileIds,
                                           FailureCallback onFailure,
                                           SuccessCallback<void> onSuccess,
                                           std::optional<QStringList> receiverIds = std::nullopt);

    // GET file/presence/{fileId}.
    static QCoro::Task<> isFileExists(QString fileId, FailureCallback onFailure,
                                      CaseCallback onNotFound, SuccessCallback<void> onSuccess);

    // GET file/{fileId}: the bytes, or none.
    static QCoro::Task<> downloadFile(QString fileId, FailureCallback onFailure,
                                      CaseCallback onNotFound,
                                      SuccessCallback<std::optional<QByteArray>> onSuccess);

    // GET file/thumbnail/{fileId}.
    static QCoro::Task<> downloadThumbnail(QString fileId, FailureCallback onFailure,
                                           CaseCallback onNotFound,
                                           SuccessCallback<std::optional<QByteArray>> onSuccess);

    // The "request" field of a container upload, as the JSON mapper writes it.
    static QString containerRequest(const FileData &file, const QString &containerId);

private:
    static RequestBody requestBody(const Json &request);
    static MultipartUpload fileUpload(QString request, const FileData &file, QString listenerId);

    template<typename T>
    static QCoro::Task<> sendSingle(QString path, Json request, FileData file,
                                    CaseCallback onInterrupted, FailureCallback onFailure,
                                    SuccessCallback<T> onSuccess, QString progressListenerId)
    {
        MultipartUpload upload
            = fileUpload(json::text(request), file, std::move(progressListenerId));
        return deliver<T>(
            [path, upload] {
                return httpClient()->sendListenableMultipartRequest<T>(path, HttpRequestType::POST,
                                                                       upload);
            },
            std::move(onSuccess), std::move(onFailure),
            { onError<RequestInterruptedException>(std::move(onInterrupted)) });
    }
};

} // namespace vx
