// The service's own endpoints: client configuration, backups, sticker packs and help entries.
#include "test_gateway.h"

#include "utils/clock.h"

namespace vx::gateway {

namespace {

// Lists a pack's stickers in their order, without the picture bytes; a client fetches those by id
// from the sticker/{id} route. Starting from an array makes an empty pack come out as [] and not
// as null.
Json stickersOf(const ServiceModel::StickerPack &pack)
{
    Json list = Json::array();
    for (const ServiceModel::Sticker &sticker : pack.stickers) {
        list.push_back(Json { { "id", sticker.id.toStdString() },
                              { "packId", pack.id.toStdString() },
                              { "lead", sticker.lead } });
    }
    return list;
}

} // namespace

// Registers handlers that translate between requests and the ServiceModel, which keeps all the
// state. The model reports something missing as a null pointer or false, and the handlers turn
// that into a 40400 reply.
void TestGateway::installServiceEndpoints()
{
    // Lambdas keep the pointer: the model lives as long as the gateway.
    ServiceModel *const service = &_model.service();

    route("GET", QStringLiteral("/api/server/system/client-config"),
          [service](const GatewayRequest &) {
              if (!service->config())
                  return GatewayReply::error(40400, QStringLiteral("No configuration"));
              return GatewayReply::ok(*service->config());
          });

    // --- error logs: one file part "log"
    route("POST", QStringLiteral("/api/server/system/log"),
          [service](const GatewayRequest &request) {
              const auto log = request.part(QStringLiteral("log"));
              // A part without a file name is a plain form field and is refused like a missing
              // one. The log is filed under the account that sent the request.
              if (!log || !log->fileName)
                  return GatewayReply::error(40000, QStringLiteral("No log file"));
              service->addLog({ request.serverId, *log->fileName, log->data });
              return GatewayReply::ok();
          });

    // --- backups

    route("POST", QStringLiteral("/api/server/backup"), [service](const GatewayRequest &request) {
        const auto check = request.part(QStringLiteral("check-string"));
        const auto database = request.part(QStringLiteral("database"));
        // The check string must not be empty, since a later download is compared with it. The
        // database must be a file part, but its content is not examined. Nothing is stored until
        // every part has passed, so a bad upload leaves an earlier backup in place.
        if (!check || check->data.isEmpty() || !database || !database->fileName)
            return GatewayReply::error(40000, QStringLiteral("No check string or database"));
        ServiceModel::Backup backup;
        backup.bytes = database->data;
        backup.checkString = QString::fromUtf8(check->data);
        // Taken from the same clock that ServiceModel::backup reads for expiry, so moving that
        // clock ages the backup.
        backup.createdMs = Clock::instance().nowMs();
        // The lifetime is optional, and without it the backup does not expire. If it is sent it
        // must be a whole number of seconds above zero: "0", "-5" and "abc" are all refused.
        if (const auto ttl = request.part(QStringLiteral("ttl"))) {
            bool number = false;
            const qint64 seconds = ttl->data.toLongLong(&number);
            if (!number || seconds <= 0)
                return GatewayReply::error(40000, QStringLiteral("Bad ttl"));
            backup.ttlSeconds = seconds;
        }
        // Copied before the backup is moved into the model. The client gets the same time here as
        // from backup/info.
        const qint64 created = backup.createdMs;
        service->storeBackup(request.serverId, std::move(backup));
        return GatewayReply::ok(created);
    });

    route("GET", QStringLiteral("/api/server/backup/info"),
          [service](const GatewayRequest &request) {
              // The lookup drops a backup whose lifetime is over, so an expired one is answered
              // like one that never existed.
              const auto *backup = service->backup(request.serverId);
              if (!backup)
                  return GatewayReply::error(40400, QStringLiteral("No backup"));
              return GatewayReply::ok(backup->createdMs);
          });

    route("DELETE", QStringLiteral("/api/server/backup"), [service](const GatewayRequest &request) {
        // A second DELETE finds nothing and gets 40400.
        if (!service->removeBackup(request.serverId))
            return GatewayReply::error(40400, QStringLiteral("No backup"));
        return GatewayReply::ok();
    });

    // A restore runs before the account has a token: the check string is the proof.
    route(
        "GET", QStringLiteral("/api/server/backup/database/{serverId}"),
        [service](const GatewayRequest &request) {
            // The account comes from the path and not from request.serverId, as this route runs
            // without a login.
            const QString serverId = request.params.value(QStringLiteral("serverId"));
            const QString check = QString::fromUtf8(request.header("check-string").value_or(""));
            // The model's result doubles as the reply code, with 0 for a match. Calling it is not
            // a plain read: a wrong string is counted and can lock the account's downloads for a
            // while.
            switch (service->checkDownload(serverId, check)) {
            case 0:
                return GatewayReply::file(QStringLiteral("database"),
                                          service->backup(serverId)->bytes);
            case 40300:
                return GatewayReply::error(40300, QStringLiteral("Wrong check string"));
            case 42300:
                return GatewayReply::error(42300, QStringLiteral("Too many attempts"));
            default:
                return GatewayReply::error(40400, QStringLiteral("No backup"));
            }
        },
        false);

    // --- stickers ("sticker/packs" before "sticker/{id}", which would take it too)

    route("GET", QStringLiteral("/api/server/sticker/packs"), [service](const GatewayRequest &) {
        // One object keyed by pack id, with the same arrays the single-pack route returns; with no
        // packs it is {}.
        Json packs = Json::object();
        for (const ServiceModel::StickerPack &pack : service->stickerPacks())
            packs[pack.id.toStdString()] = stickersOf(pack);
        return GatewayReply::ok(packs);
    });

    route("GET", QStringLiteral("/api/server/sticker/pack/{id}"),
          [service](const GatewayRequest &request) {
              const auto *pack = service->stickerPack(request.params.value(QStringLiteral("id")));
              if (!pack)
                  return GatewayReply::error(40400, QStringLiteral("No such sticker pack"));
              return GatewayReply::ok(stickersOf(*pack));
          });

    route("GET", QStringLiteral("/api/server/sticker/{id}"),
          [service](const GatewayRequest &request) {
              // Sticker ids are looked up across all packs, so the request needs no pack id. The
              // id also serves as the file name.
              const auto *sticker = service->sticker(request.params.value(QStringLiteral("id")));
              if (!sticker)
                  return GatewayReply::error(40400, QStringLiteral("No such sticker"));
              return GatewayReply::file(sticker->id, sticker->bytes);
          });

    // --- help

    route("GET", QStringLiteral("/api/server/faq/questions"),
          [service](const GatewayRequest &) { return GatewayReply::ok(service->questions()); });
}

} // namespace vx::gateway
