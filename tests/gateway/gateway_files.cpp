// The file service: file messages, containers, permissions and downloads.
#include "test_gateway.h"

#include "utils/clock.h"
#include "utils/uuid.h"

namespace vx::gateway {

namespace {

// The short description of a file that messages and answers carry; the bytes are fetched
// separately by id.
Json mediaFile(const GatewayModel::StoredFile &file)
{
    return Json { { "id", file.id.toStdString() },
                  { "name", file.name.toStdString() },
                  { "mediaType", file.mediaType.toStdString() } };
}

// Whether the bytes begin as a GIF, PNG, JPEG or WebP file does.
bool isPicture(const QByteArray &bytes)
{
    // The hex escape ends before "P", which is no hex digit, so the literal is the byte 0x89
    // followed by "PNG". "RIFF" alone does not settle WebP, since other formats share that
    // container: the name at offset 8, after the four size bytes, decides. Data too short for it
    // simply does not match.
    return bytes.startsWith("GIF8") || bytes.startsWith("\x89PNG")
        || bytes.startsWith("\xff\xd8\xff")
        || (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP");
}

// The service makes the thumbnails of pictures and videos itself; here a picture is its own
// thumbnail, anything else gets a stand-in of its first bytes.
std::optional<QByteArray> thumbnailOf(const GatewayModel::StoredFile &file)
{
    // Without a thumbnail the thumbnail route answers 40400 for the file.
    if (file.mediaType != QLatin1String("IMAGE") && file.mediaType != QLatin1String("VIDEO"))
        return std::nullopt;
    // The media type is only what the sender declared, so the bytes are looked at as well.
    if (file.mediaType == QLatin1String("IMAGE") && isPicture(file.bytes))
        return file.bytes;
    // At most 74 bytes: the prefix of 10 and up to 64 of the file. A shorter file is taken whole.
    return QByteArray("thumbnail:") + file.bytes.left(64);
}

// Builds the file to store from the "file" part and the JSON that describes it. Throws when the
// part is missing, before anything is stored.
GatewayModel::StoredFile fileOf(const GatewayRequest &request, const Json &description)
{
    GatewayModel::StoredFile file;
    const auto part = request.part(QStringLiteral("file"));
    if (!part)
        throw std::invalid_argument("no file part");
    // An id chosen by the sender is kept; a new one is made only when the description has none.
    file.id = textOf(description, "fileId");
    if (file.id.isEmpty())
        file.id = uuidV1();
    file.name = part->fileName.value_or(QString());
    file.mediaType = textOf(description, "mediaType", QStringLiteral("FILE"));
    file.bytes = part->data;
    // This has to follow the media type and the bytes, since the thumbnail is worked out from
    // both.
    file.thumbnail = thumbnailOf(file);
    file.owner = request.serverId;
    return file;
}

// The JSON description travels as a part of its own beside the file. A missing part throws, and so
// does one that is not valid JSON.
Json requestField(const GatewayRequest &request)
{
    const auto part = request.part(QStringLiteral("request"));
    if (!part)
        throw std::invalid_argument("no request part");
    return Json::parse(part->data.constBegin(), part->data.constEnd());
}

} // namespace

// Decides whether the caller may fetch a file. The cheap checks come first; only then are the
// readers tried as groups.
bool TestGateway::mayRead(const GatewayModel::StoredFile &file, const QString &caller)
{
    // Files a test seeded without an owner are open to everyone.
    if (file.everyoneReads || file.owner.isEmpty() || file.owner == caller
        || file.readers.contains(caller))
        return true;
    // `readers` mixes account ids and chat ids. An id that names no chat gives null and does not
    // match. Membership is looked up at the time of the request, so someone who joins the group
    // later can read the file and someone who has left cannot.
    return std::any_of(file.readers.begin(), file.readers.end(), [&](const QString &reader) {
        const ChatsModel::Chat *chat = _model.chats().chat(reader);
        return chat && chat->members.contains(caller);
    });
}

// Makes the files readable for each receiver, posts the message and returns one answer per
// receiver for the sender. With `toGroups` the receivers' keys are chat ids, otherwise server ids.
// The files must already be in the model, because their reader lists are changed in place.
Json TestGateway::deliverFileMessage(const QString &sender, const Json &receivers,
                                     const QList<GatewayModel::StoredFile *> &files,
                                     const Json &metadata, bool toGroups)
{
    Json media = Json::array();
    for (const GatewayModel::StoredFile *file : files)
        media.push_back(mediaFile(*file));
    Json answers = Json::array();
    if (!receivers.is_object())
        return answers;
    // Taken once, so all receivers and the answers share the same creation time.
    const qint64 now = Clock::instance().nowMs();
    for (const auto &[receiver, data] : receivers.items()) {
        const QString to = QString::fromStdString(receiver);
        // The receivers may fetch the files.
        for (GatewayModel::StoredFile *file : files) {
            // For a group this adds the chat's id and not its members, who are resolved in
            // `mayRead`. The check keeps a file sent again to the same receiver from listing it
            // twice.
            if (!file->readers.contains(to))
                file->readers << to;
        }
        // In a group message the chat stands as the sender, and the person who sent it is named in
        // the metadata below. The content is null when the receiver's data has no text.
        Json posted = { { "id", uuidV1().toStdString() },
                        { "sender", (toGroups ? to : sender).toStdString() },
                        { "type", toGroups ? "CHAT_FILE_MESSAGE" : "FILE_MESSAGE" },
                        { "content", data.is_object() ? data.value("text", Json()) : Json() },
                        { "metadata", metadata.is_object() ? metadata : Json::object() },
                        { "receiveStatus", "SENT" },
                        { "createDate", now } };
        // Set after the sender's metadata is copied in, so a "mediaFiles" entry of the sender's
        // own is replaced by the real list.
        posted["metadata"]["mediaFiles"] = media;
        if (toGroups) {
            posted["metadata"]["sender"] = sender.toStdString();
            if (const ChatsModel::Chat *chat = _model.chats().chat(to)) {
                // The sender is left out and learns of the message from the answer. A chat that
                // does not exist reaches nobody, but still gets its answer below.
                for (const QString &member : chat->members) {
                    if (member != sender)
                        _model.postMessage(member, posted);
                }
            }
        } else if (!_model.contacts().isBlocked(to, sender)) {
            // A receiver who blocked the sender gets nothing; the sender is not told.
            _model.postMessage(to, posted);
        }
        // "pendingId" hands back the sender's own mark for this receiver, so that the answer can
        // be matched to it. "fileId" names the last file only: with files a and b it is b, while
        // "mediaFiles" lists both.
        Json answer
            = { { "id", posted["id"] },
                { "pendingId", data.is_object() ? data.value("pendingId", Json()) : Json() },
                { "createDate", now },
                { "fileId", files.isEmpty() ? Json() : Json(files.last()->id.toStdString()) },
                { "mediaFiles", media } };
        answers.push_back(std::move(answer));
    }
    return answers;
}

void TestGateway::installFileEndpoints()
{
    // Shared by the two single-file routes, which differ only in whether the receivers are groups.
    // The file is stored first, and delivery then works on the stored one, so that the new readers
    // are kept.
    const auto sendSingle = [this](const GatewayRequest &request, bool toGroups) {
        const Json description = requestField(request);
        auto &file = _model.storeFile(fileOf(request, description));
        return GatewayReply::ok(
            deliverFileMessage(request.serverId, description.value("receivers", Json()), { &file },
                               description.value("metadata", Json()), toGroups));
    };
    route("POST", QStringLiteral("/api/server/file/message"),
          [sendSingle](const GatewayRequest &request) { return sendSingle(request, false); });
    route("POST", QStringLiteral("/api/server/file/chat"),
          [sendSingle](const GatewayRequest &request) { return sendSingle(request, true); });

    // Sending several files takes several requests. This one opens a container with the receivers
    // and the number of files; each PUT then adds one file, and the last of them delivers the
    // message to all receivers.
    route("POST", QStringLiteral("/api/server/file/multi"), [this](const GatewayRequest &request) {
        const Json description = request.json();
        GatewayModel::Container container;
        container.id = uuidV1();
        container.owner = request.serverId;
        const auto count = description.find("countFiles");
        // Without a whole number the count is 0, and such a container counts as full from the
        // start: 0 received is not below 0.
        container.countFiles
            = count != description.end() && count->is_number_integer() ? count->get<int>() : 0;
        if (description.contains("receivers") && description["receivers"].is_object()) {
            container.receiverData = description["receivers"];
            for (const auto &[receiver, data] : description["receivers"].items()) {
                // The two lists run in parallel: the pending id at an index belongs to the
                // receiver at the same index.
                container.receivers << QString::fromStdString(receiver);
                container.pendingIds << textOf(data, "pendingId");
            }
        }
        // Any type other than "CHAT" addresses single accounts.
        container.toGroups = textOf(description, "type") == QLatin1String("CHAT");
        container.metadata = description.value("metadata", Json::object());
        _model.createContainer(container);
        return GatewayReply::ok(Json { { "id", container.id.toStdString() } });
    });

    route("PUT", QStringLiteral("/api/server/file/multi"), [this](const GatewayRequest &request) {
        const Json description = requestField(request);
        // The "messageId" of the description is the container id that the opening request
        // returned.
        auto *container = _model.container(textOf(description, "messageId"));
        if (!container)
            return GatewayReply::error(40400, QStringLiteral("No such container"));
        if (container->owner != request.serverId)
            return GatewayReply::error(40300, QStringLiteral("Not your container"));
        // Checked before the file is stored, so a refused file leaves nothing behind. With a count
        // of 2, the first PUT brings `received` to 1 and returns the file, the second brings it to
        // 2 and delivers, and a third is refused here.
        if (container->received >= container->countFiles)
            return GatewayReply::error(40000, QStringLiteral("The container is full"));
        auto &file = _model.storeFile(fileOf(request, description));
        container->fileIds << file.id;
        // Not delivered before its last file: a half-filled container reaches nobody.
        if (++container->received < container->countFiles)
            return GatewayReply::ok(Json { { "fileId", file.id.toStdString() },
                                           { "mediaFiles", Json::array({ mediaFile(file) }) } });
        // The container keeps ids only, so the files are looked up again here, in the order they
        // were added. One that has been removed in the meantime is left out of the message.
        QList<GatewayModel::StoredFile *> files;
        for (const QString &id : container->fileIds) {
            if (GatewayModel::StoredFile *stored = _model.file(id))
                files << stored;
        }
        // The container stays in the model after delivery. Its full count is what later tells the
        // DELETE route to leave the files alone.
        return GatewayReply::ok(deliverFileMessage(request.serverId, container->receiverData, files,
                                                   container->metadata, container->toGroups));
    });

    route("DELETE", QStringLiteral("/api/server/file/multi/{id}"),
          [this](const GatewayRequest &request) {
              const QString id = request.params.value(QStringLiteral("id"));
              const GatewayModel::Container *container = _model.container(id);
              if (!container)
                  return GatewayReply::error(40400, QStringLiteral("No such container"));
              if (container->owner != request.serverId)
                  return GatewayReply::error(40300, QStringLiteral("Not your container"));
              // The files of a container that was never delivered go with it.
              if (container->received < container->countFiles) {
                  // Receivers of a delivered message may still fetch its files, so this runs only
                  // for an unfinished container. It reads the ids through `container` and must
                  // come before the container is removed.
                  for (const QString &file : container->fileIds)
                      _model.removeFile(file);
              }
              // `container` points into the model and must not be used after this; `id` is a copy
              // of its own.
              _model.removeContainer(id);
              return GatewayReply::ok();
          });

    route("PUT", QStringLiteral("/api/server/file/receivers"),
          [this](const GatewayRequest &request) {
              const Json body = request.json();
              for (const auto &id : body.value("fileIds", Json::array())) {
                  auto *file = _model.file(QString::fromStdString(id.get<std::string>()));
                  if (!file)
                      return GatewayReply::error(40400, QStringLiteral("No such file"));
                  // Accounts and chats go into the same reader list, and `mayRead` tells them
                  // apart when the file is fetched.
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
        if (!mayRead(*file, request.serverId))
            return GatewayReply::error(40300, QStringLiteral("Not a receiver of the file"));
        // A size of 0 or more marks a file whose content is generated for the reply, so its stored
        // bytes are not used; a negative size means the stored bytes are sent.
        if (file->generatedSize >= 0)
            return GatewayReply::generatedFile(file->name, file->generatedSize, file->withLength);
        return GatewayReply::file(file->name, file->bytes);
    });

    route("GET", QStringLiteral("/api/server/file/thumbnail/{id}"),
          [this](const GatewayRequest &request) {
              // Not const, because a request may count down the misses below.
              auto *file = _model.file(request.params.value(QStringLiteral("id")));
              if (!file || !file->thumbnail)
                  return GatewayReply::error(40400, QStringLiteral("No such thumbnail"));
              if (!mayRead(*file, request.serverId))
                  return GatewayReply::error(40300, QStringLiteral("Not a receiver of the file"));
              // Plays a thumbnail that is still being made: with 2 misses set, two requests get
              // 40400 and the third gets the picture. The count comes after the reader check, so a
              // refused caller does not use up a miss.
              if (file->thumbnailMisses > 0) {
                  --file->thumbnailMisses;
                  return GatewayReply::error(40400, QStringLiteral("Thumbnail not made yet"));
              }
              return GatewayReply::file(file->name, *file->thumbnail);
          });
}

} // namespace vx::gateway
