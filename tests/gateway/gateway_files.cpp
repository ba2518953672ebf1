// The file service: file messages, containers, permissions and downloads.
#include "test_gateway.h"

#include "utils/clock.h"
#include "utils/uuid.h"

namespace vx::gateway {

namespace {

Json mediaFile(const GatewayModel::StoredFile &file)
{
    return Json { { "id", file.id.toStdString() },
                  { "name", file.name.toStdString() },
                  { "mediaType", file.mediaType.toStdString() } };
}

// One answer per receiver of a sent file message.
Json uploadAnswers(const Json &receivers, const GatewayModel::StoredFile &file)
{
    Json answers = Json::array();
    if (!receivers.is_object())
        return answers;
    for (const auto &[receiver, data] : receivers.items()) {
        Json answer = { { "id", uuidV1().toStdString() },
                        { "pendingId", textOf(data, "pendingId").toStdString() },
                        { "createDate", Clock::instance().nowMs() },
                        { "fileId", file.id.toStdString() },
                        { "mediaFiles", Json::array({ mediaFile(file) }) } };
        answers.push_back(std::move(answer));
    }
    return answers;
}

GatewayModel::StoredFile fileOf(const GatewayRequest &request, const Json &description)
{
    GatewayModel::StoredFile file;
    const auto part = request.part(QStringLiteral("file"));
    if (!part)
        throw std::invalid_argument("no file part");
    file.id = textOf(description, "fileId");
    if (file.id.isEmpty())
        file.id = uuidV1();
    file.name = part->fileName.value_or(QString());
    file.mediaType = textOf(description, "mediaType", QStringLiteral("FILE"));
    file.bytes = part->data;
    file.owner = request.serverId;
    return file;
}

Json requestField(const GatewayRequest &request)
{
    const auto part = request.part(QStringLiteral("request"));
    if (!part)
        throw std::invalid_argument("no request part");
    return Json::parse(part->data.constBegin(), part->data.constEnd());
}

} // namespace

void TestGateway::installFileEndpoints()
{
    const auto sendSingle = [this](const GatewayRequest &request) {
        const Json description = requestField(request);
        auto &file = _model.storeFile(fileOf(request, description));
        return GatewayReply::ok(uploadAnswers(description.value("receivers", Json()), file));
    };
    route("POST", QStringLiteral("/api/server/file/message"), sendSingle);
    route("POST", QStringLiteral("/api/server/file/chat"), sendSingle);

    route("POST", QStringLiteral("/api/server/file/multi"), [this](const GatewayRequest &request) {
        const Json description = request.json();
        GatewayModel::Container container;
        container.id = uuidV1();
        container.owner = request.serverId;
        const auto count = description.find("countFiles");
        container.countFiles
            = count != description.end() && count->is_number_integer() ? count->get<int>() : 0;
        if (description.contains("receivers") && description["receivers"].is_object()) {
            for (const auto &[receiver, data] : description["receivers"].items()) {
                container.receivers << QString::fromStdString(receiver);
                container.pendingIds << textOf(data, "pendingId");
            }
        }
        _model.createContainer(container);
        return GatewayReply::ok(Json { { "id", container.id.toStdString() } });
    });

    route("PUT", QStringLiteral("/api/server/file/multi"), [this](const GatewayRequest &request) {
        const Json description = requestField(request);
        auto *container = _model.container(textOf(description, "messageId"));
        if (!container)
            return GatewayReply::error(40400, QStringLiteral("No such container"));
        auto &file = _model.storeFile(fileOf(request, description));
        if (++container->received < container->countFiles)
            return GatewayReply::ok(Json { { "fileId", file.id.toStdString() },
                                           { "mediaFiles", Json::array({ mediaFile(file) }) } });
        Json receivers = Json::object();
        for (qsizetype i = 0; i < container->receivers.size(); ++i)
            receivers[container->receivers[i].toStdString()]
                = { { "pendingId", container->pendingIds[i].toStdString() } };
        return GatewayReply::ok(uploadAnswers(receivers, file));
    });

    route("DELETE", QStringLiteral("/api/server/file/multi/{id}"),
          [this](const GatewayRequest &request) {
              if (!_model.removeContainer(request.params.value(QStringLiteral("id"))))
                  return GatewayReply::error(40400, QStringLiteral("No such container"));
              return GatewayReply::ok();
          });

    route("PUT", QStringLiteral("/api/server/file/receivers"),
          [this](const GatewayRequest &request) {
              const Json body = request.json();
              for (const auto &id : body.value("fileIds", Json::array())) {
                  auto *file = _model.file(QString::fromStdString(id.get<std::string>()));
                  if (!file)
                      return GatewayReply::error(40400, QStringLiteral("No such file"));
                  for (const char *key : { "receivers", "chats" }) {
                      for (const auto &reader : body.value(key, Json::array()))
                          file->readers << QString::fromStdString(reader.get<std::string>());
                  }
              }
              return GatewayReply::ok();
          });

    route("GET", QStringLiteral("/api/server/file/presence/{id}"),
          [this](const GatewayRequest &request) {
              if (!_model.file(request.params.value(QStringLiteral("id"))))
                  return GatewayReply::error(40400, QStringLiteral("No such file"));
              return GatewayReply::ok();
          });

    route("GET", QStringLiteral("/api/server/file/{id}"), [this](const GatewayRequest &request) {
        const auto *file = _model.file(request.params.value(QStringLiteral("id")));
        if (!file)
            return GatewayReply::error(40400, QStringLiteral("No such file"));
        if (file->generatedSize >= 0)
            return GatewayReply::generatedFile(file->name, file->generatedSize, file->withLength);
        return GatewayReply::file(file->name, file->bytes);
    });

    route("GET", QStringLiteral("/api/server/file/thumbnail/{id}"),
          [this](const GatewayRequest &request) {
              const auto *file = _model.file(request.params.value(QStringLiteral("id")));
              if (!file || !file->thumbnail)
                  return GatewayReply::error(40400, QStringLiteral("No such thumbnail"));
              return GatewayReply::file(file->name, *file->thumbnail);
          });
}

} // namespace vx::gateway
