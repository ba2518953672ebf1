// The user service: registration, the own account, public data and avatars.
#include "test_gateway.h"

#include "utils/uuid.h"

namespace vx::gateway {

namespace {

// The text under `key`: none when absent or null; throws for any other type.
std::optional<QString> optionalText(const Json &object, const char *key)
{
    // A body that is no object has no keys and so reads as "none" here; callers that care must
    // check the type themselves.
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw std::invalid_argument(std::string("not a text: ") + key);
    return QString::fromStdString(it->get<std::string>());
}

// A key, once stored, stays: changing it would make every pair key sent with it unreadable.
bool changesKey(const QString &stored, const std::optional<QString> &update)
{
    // Storing a first key and sending the stored one again both pass. With "A" stored, an update
    // to "A" is fine and one to "B" is refused.
    return update && !stored.isEmpty() && *update != stored;
}

} // namespace

// Registers the handlers with the gateway's route table. They share the accounts in _model, and
// except for registration they rely on answer() having put the token's account into
// request.serverId.
void TestGateway::installUserEndpoints()
{
    route(
        "POST", QStringLiteral("/api/server/user"),
        [this](const GatewayRequest &request) {
            QString alias, userId, publicKey, privateKey;
            ContactsModel::Registration registration;
            // Every field is read before the model is touched, so a bad body leaves no half-made
            // account. Broken JSON and a missing field both end as 40000, the latter with a text
            // such as "missing alias".
            try {
                const Json body = request.json();
                alias = requiredText(body, "alias");
                userId = requiredText(body, "userId");
                registration.platform = requiredText(body, "platform");
                registration.version = requiredText(body, "version");
                registration.deviceId = requiredText(body, "deviceId");
                publicKey = requiredText(body, "publicKey");
                privateKey = requiredText(body, "privateKey");
            } catch (const std::exception &e) {
                return GatewayReply::error(40000, QString::fromUtf8(e.what()));
            }
            // The server id is made here and is the key for all later lookups; the client learns
            // it from the reply. The account is fetched again under that id without a null check,
            // so addAccount has to come first.
            const QString serverId = uuidV1();
            _model.addAccount(userId, serverId, alias);
            auto *account = _model.account(serverId);
            account->publicKey = publicKey;
            account->privateKey = privateKey;
            _model.contacts().setRegistration(serverId, registration);
            return GatewayReply::ok(Json { { "serverId", serverId.toStdString() } });
        },
        false);

    route("GET", QStringLiteral("/api/server/user"), [this](const GatewayRequest &request) {
        const auto *account = _model.accountByServerId(request.serverId);
        if (!account)
            return GatewayReply::error(40400, QStringLiteral("No such user"));
        // The own profile is requested with true as the second argument, which the lookup by id
        // below leaves at its default.
        return GatewayReply::ok(profileOf(*account, true));
    });

    route("PUT", QStringLiteral("/api/server/user"), [this](const GatewayRequest &request) {
        auto *account = _model.account(request.serverId);
        if (!account)
            return GatewayReply::error(40400, QStringLiteral("No such user"));
        std::optional<QString> alias, publicKey, privateKey;
        try {
            const Json body = request.json();
            // Without this check a JSON list would read as an update with no fields and be
            // answered with success.
            if (!body.is_object())
                throw std::invalid_argument("not an object");
            alias = optionalText(body, "alias");
            publicKey = optionalText(body, "publicKey");
            privateKey = optionalText(body, "privateKey");
        } catch (const std::exception &e) {
            return GatewayReply::error(40000, QString::fromUtf8(e.what()));
        }
        // Both keys are checked before anything is written. A request with a new alias and a
        // different public key gets 40300 and the old alias stays.
        if (changesKey(account->publicKey, publicKey)
            || changesKey(account->privateKey, privateKey))
            return GatewayReply::error(40300, QStringLiteral("The key pair is immutable"));
        // Absent and null fields leave the stored value alone, so a client can send just what
        // changes.
        if (alias)
            account->alias = *alias;
        if (publicKey)
            account->publicKey = *publicKey;
        if (privateKey)
            account->privateKey = *privateKey;
        return GatewayReply::ok();
    });

    // Cannot swallow the avatar route below: this pattern has four segments,
    // "/api/server/user/avatar/{id}" has five, and matches() demands equal counts.
    route("GET", QStringLiteral("/api/server/user/{id}"), [this](const GatewayRequest &request) {
        const auto *account = _model.accountByServerId(request.params.value(QStringLiteral("id")));
        if (!account)
            return GatewayReply::error(40400, QStringLiteral("No such user"));
        return GatewayReply::ok(profileOf(*account));
    });

    route("POST", QStringLiteral("/api/server/user/avatar"), [this](const GatewayRequest &request) {
        auto *account = _model.account(request.serverId);
        const auto file = request.part(QStringLiteral("file"));
        if (!account || !file || file->data.isEmpty())
            return GatewayReply::error(40000, QStringLiteral("No avatar"));
        QStringList receivers;
        // The receivers come as a form field holding a JSON list. Broken JSON throws out of the
        // handler and answer() makes it a 500; as this runs before the old avatar is removed, the
        // account then still has it.
        if (const auto field = request.part(QStringLiteral("receivers")))
            receivers = textsOf(Json::parse(field->data.constBegin(), field->data.constEnd()));
        // The old image has to go while its reference is still known, since the next statement
        // overwrites it.
        if (!account->avatarRefId.isEmpty())
            _model.removeAvatar(account->avatarRefId);
        account->avatarRefId = _model.storeAvatar(file->data);
        // Posted after storing, so each message carries the new reference. Without a receivers
        // field nobody is told.
        for (const QString &receiver : receivers) {
            _model.postMessage(receiver,
                               Json { { "sender", request.serverId.toStdString() },
                                      { "type", "UPDATE_AVATAR" },
                                      { "content", account->avatarRefId.toStdString() } });
        }
        return GatewayReply::ok(Json { { "avatarRefId", account->avatarRefId.toStdString() } });
    });

    route("GET", QStringLiteral("/api/server/user/avatar/{id}"),
          [this](const GatewayRequest &request) {
              const QString id = request.params.value(QStringLiteral("id"));
              const auto bytes = _model.avatar(id);
              if (!bytes)
                  return GatewayReply::error(40400, QStringLiteral("No such avatar"));
              // The name ends in ".jpg" whatever the bytes are, and file() labels them
              // application/octet-stream.
              return GatewayReply::file(id + QStringLiteral(".jpg"), *bytes);
          });

    route("DELETE", QStringLiteral("/api/server/user/avatar"),
          [this](const GatewayRequest &request) {
              auto *account = _model.account(request.serverId);
              // Nothing to delete: the service refuses.
              if (!account || account->avatarRefId.isEmpty())
                  return GatewayReply::error(40300, QStringLiteral("No avatar"));
              // The body is optional here. Parsing an empty one would throw, so it is taken as no
              // receivers. This too runs before the removal, so invalid JSON leaves the avatar in
              // place.
              const QStringList receivers
                  = request.body.isEmpty() ? QStringList() : textsOf(request.json());
              // Removal needs the reference, so it comes before clear(). Once cleared, a second
              // DELETE is refused with 40300.
              _model.removeAvatar(account->avatarRefId);
              account->avatarRefId.clear();
              for (const QString &receiver : receivers) {
                  _model.postMessage(receiver,
                                     Json { { "sender", request.serverId.toStdString() },
                                            { "type", "UPDATE_AVATAR" },
                                            { "content", "" } });
              }
              return GatewayReply::ok();
          });
}

} // namespace vx::gateway
