/*
 * Keeps the test gateway's accounts, avatars, message queues, tokens, files and containers in
 * hashes that live as long as the model. Messages pass through one function that brings them to a
 * common form, then appends them to the account's queue and to a log that removals do not touch.
 * Access tokens carry their issue time and lifetime and are checked when used, while refresh
 * tokens are erased on use. Lookups that give pointers or references point into the hashes, so
 * they should not be kept across later insertions or removals.
 */
#include "gateway_model.h"

#include "utils/clock.h"
#include "utils/uuid.h"

namespace vx::gateway {

// An account with the same server id is replaced. The alias starts as a copy of the nickname and
// has to be taken before the nickname is moved away.
const GatewayModel::Account &GatewayModel::addAccount(QString userId, QString serverId,
                                                      QString nickname)
{
    Account account;
    account.userId = std::move(userId);
    account.serverId = serverId;
    account.alias = nickname;
    account.nickname = std::move(nickname);
    account.lastActivityMs = Clock::instance().nowMs();
    return *_accounts.insert(serverId, std::move(account));
}

GatewayModel::Account *GatewayModel::account(const QString &serverId)
{
    auto it = _accounts.find(serverId);
    return it == _accounts.end() ? nullptr : &*it;
}

QString GatewayModel::storeAvatar(QByteArray bytes)
{
    const QString id = uuidV1();
    _avatars.insert(id, std::move(bytes));
    return id;
}

std::optional<QByteArray> GatewayModel::avatar(const QString &id) const
{
    auto it = _avatars.constFind(id);
    return it == _avatars.constEnd() ? std::nullopt : std::optional<QByteArray>(*it);
}

// In the ordinary case the owner of the queue and the receiver named in the message are the same
// account.
Json GatewayModel::postMessage(const QString &receiver, Json message)
{
    return postOwnCopy(receiver, receiver, std::move(message));
}

// `account` owns the queue, while `receiver` is only the default for the message's "receiver"
// field. The message is rebuilt field by field, so that readers of the queue can rely on a string
// "id", a "receiver", a "createDate" and an object as "metadata".
Json GatewayModel::postOwnCopy(const QString &account, const QString &receiver, Json message)
{
    if (!_accounts.contains(account))
        return nullptr;
    if (!message.is_object())
        message = Json::object();
    Json queued = Json::object();
    const auto id = message.find("id");
    queued["id"] = id != message.end() && id->is_string() && !id->get<std::string>().empty()
        ? id->get<std::string>()
        : uuidV1().toStdString();
    // A copy for the owner's other devices of what the owner sent names the partner instead.
    const auto given = message.find("receiver");
    queued["receiver"] = given != message.end() && given->is_string() ? given->get<std::string>()
                                                                      : receiver.toStdString();
    for (const char *key : { "sender", "type", "content" }) {
        if (message.contains(key))
            queued[key] = message[key];
    }
    queued["createDate"]
        = message.contains("createDate") ? message["createDate"] : Json(Clock::instance().nowMs());
    if (message.contains("userTime"))
        queued["userTime"] = message["userTime"];
    // Metadata of another type becomes {} here, and since the key is then present, the loop below
    // does not bring the bad value back.
    queued["metadata"] = message.contains("metadata") && message["metadata"].is_object()
        ? message["metadata"]
        : Json::object();
    // Carries over fields not handled above, such as "receiveStatus", without overwriting those
    // already settled.
    for (const auto &[key, value] : message.items()) {
        if (!queued.contains(key))
            queued[key] = value;
    }
    _queues[account].append(queued);
    _posted.append(queued);
    if (_queueListener)
        _queueListener(receiver, queued);
    return queued;
}

QList<Json> GatewayModel::pendingMessages(const QString &serverId) const
{
    return _queues.value(serverId);
}

int GatewayModel::removeMessages(const QString &serverId, const QStringList &ids)
{
    auto it = _queues.find(serverId);
    if (it == _queues.end())
        return 0;
    // Ids that are not in the queue are ignored and do not count. value() would throw on an "id"
    // that is not a string, but postOwnCopy always queues a string.
    return int(it->removeIf([&](const Json &message) {
        return ids.contains(QString::fromStdString(message.value("id", std::string())));
    }));
}

// The pointer leads into the queue itself, so a change made through it shows in the next
// pendingMessages; the copy in _posted stays as it was.
Json *GatewayModel::pendingMessage(const QString &serverId, const QString &id)
{
    auto it = _queues.find(serverId);
    if (it == _queues.end())
        return nullptr;
    for (Json &message : *it) {
        if (QString::fromStdString(message.value("id", std::string())) == id)
            return &message;
    }
    return nullptr;
}

const GatewayModel::Account *GatewayModel::accountByServerId(const QString &serverId) const
{
    auto it = _accounts.constFind(serverId);
    return it == _accounts.constEnd() ? nullptr : &*it;
}

GatewayModel::Tokens GatewayModel::issueTokens(const QString &serverId)
{
    Tokens tokens { QStringLiteral("access-") + uuidV1(), QStringLiteral("refresh-") + uuidV1(),
                    _ttlMinutes };
    // The lifetime is fixed at issue, so a later setTokenTtlMinutes affects new tokens only.
    // Widening to qint64 before multiplying avoids int overflow; 15 minutes give 900000 ms.
    _accessTokens.insert(
        tokens.accessToken,
        AccessToken { serverId, Clock::instance().monotonicMs(), qint64(_ttlMinutes) * 60 * 1000 });
    _refreshTokens.insert(tokens.refreshToken, serverId);
    ++_issued;
    return tokens;
}

std::optional<QString> GatewayModel::accountOfAccessToken(const QString &token) const
{
    auto it = _accessTokens.constFind(token);
    if (it == _accessTokens.constEnd())
        return std::nullopt;
    // The end is exclusive: a token of 900000 ms is accepted at an age of 899999 and refused at
    // 900000. Expired tokens stay in the hash and are refused each time.
    if (Clock::instance().monotonicMs() - it->issuedMs >= it->lifetimeMs)
        return std::nullopt;
    return it->serverId;
}

std::optional<QString> GatewayModel::redeemRefreshToken(const QString &token)
{
    auto it = _refreshTokens.find(token);
    if (it == _refreshTokens.end())
        return std::nullopt;
    // Copied before the erase, which invalidates the iterator. A second try with the same token
    // finds nothing.
    QString serverId = *it;
    _refreshTokens.erase(it);
    return serverId;
}

GatewayModel::StoredFile &GatewayModel::storeFile(StoredFile file)
{
    // The key is copied out before the file is given up to the insert. A file with the same id is
    // replaced.
    const QString id = file.id;
    return *_files.insert(id, std::move(file));
}

GatewayModel::StoredFile *GatewayModel::file(const QString &id)
{
    auto it = _files.find(id);
    return it == _files.end() ? nullptr : &*it;
}

GatewayModel::Container &GatewayModel::createContainer(Container container)
{
    const QString id = container.id;
    return *_containers.insert(id, std::move(container));
}

GatewayModel::Container *GatewayModel::container(const QString &id)
{
    auto it = _containers.find(id);
    return it == _containers.end() ? nullptr : &*it;
}

} // namespace vx::gateway
