#include "http/file_message_http_api.h"

namespace vx {

RequestBody FileMessageHttpAPI::requestBody(const Json &request)
{
    // A request class is written by the mapper: indented by one space.
    return RequestBody(json::text(request));
}

MultipartUpload FileMessageHttpAPI::fileUpload(QString request, const FileData &file,
                                               QString listenerId)
{
    MultipartUpload upload;
    upload.fields = { { QStringLiteral("request"), std::move(request) } };
    upload.files = { UploadFile { file.name, file.file } };
    upload.progressListenerId = std::move(listenerId);
    return upload;
}

QString FileMessageHttpAPI::containerRequest(const FileData &file, const QString &containerId)
{
    Json request = Json::object();
    request["fileId"] = file.mediaType == MediaType::FILE ? Json() : Json(file.id().toStdString());
    request["messageId"] = containerId.toStdString();
    request["mediaType"] = std::string(enumName(file.mediaType));
    return json::text(request);
}

QCoro::Task<> FileMessageHttpAPI::deleteFileMessageContainer(QString containerId,
                                                             FailureCallback onFailure)
{
    return deliver<void>(
        [containerId] {
            return httpClient()->processAuthenticatedRequest<void>(
                HttpRequestType::DELETE,
                QStringLiteral("file/multi/") + encodePathSegment(containerId));
        },
        SuccessCallback<void>(), std::move(onFailure));
}

QCoro::Task<> FileMessageHttpAPI::addFilePermission(std::optional<QStringList> chatIds,
                                                    QStringList fileIds, FailureCallback onFailure,
                                                    SuccessCallback<void> onSuccess,
                                                    std::optional<QStringList> receiverIds)
{
    auto list = [](const QStringList &ids) {
        Json array = Json::array();
        for (const QString &id : ids)
            array.push_back(id.toStdString());
        return array;
    };
    Json body = Json::object();
    body["fileIds"] = list(fileIds);
    if (receiverIds)
        body["receivers"] = list(*receiverIds);
    if (chatIds)
        body["chats"] = list(*chatIds);
    return deliver<void>(
        [body] {
            return httpClient()->processAuthenticatedRequest<void>(
                HttpRequestType::PUT, QStringLiteral("file/receivers"), RequestBody(body));
        },
        std::move(onSuccess), std::move(onFailure), { onError<NotFoundException>(CaseCallback()) });
}

QCoro::Task<> FileMessageHttpAPI::isFileExists(QString fileId, FailureCallback onFailure,
                                               CaseCallback onNotFound,
                                               SuccessCallback<void> onSuccess)
{
    return deliver<void>(
        [fileId] {
            return httpClient()->processAuthenticatedRequest<void>(
                HttpRequestType::GET, QStringLiteral("file/presence/") + encodePathSegment(fileId));
        },
        std::move(onSuccess), std::move(onFailure),
        { onError<NotFoundException>(std::move(onNotFound)) });
}

QCoro::Task<> FileMessageHttpAPI::downloadFile(QString fileId, FailureCallback onFailure,
                                               CaseCallback onNotFound,
                                               SuccessCallback<std::optional<QByteArray>> onSuccess)
{
    return deliver<std::optional<QByteArray>>(
        [fileId] { return httpClient()->downloadFile(QStringLiteral("file"), fileId); },
        std::move(onSuccess), std::move(onFailure),
        { onError<NotFoundException>(std::move(onNotFound)) });
}

QCoro::Task<>
FileMessageHttpAPI::downloadThumbnail(QString fileId, FailureCallback onFailure,
                                      CaseCallback onNotFound,
                                      SuccessCallback<std::optional<QByteArray>> onSuccess)
{
    return deliver<std::optional<QByteArray>>(
        [fileId] { return httpClient()->downloadFile(QStringLiteral("file/thumbnail"), fileId); },
        std::move(onSuccess), std::move(onFailure),
        { onError<NotFoundException>(std::move(onNotFound)) });
}

} // namespace vx
