#include "gateway_model.h"

#include "utils/clock.h"
#include "utils/uuid.h"

namespace vx::gateway {

const GatewayModel::Account &GatewayModel::addAccount(QString userId, QString serverId,
                                                      QString nickname)
{
    Account account { std::move(userId), serverId, std::move(nickname) };
    return *_accounts.insert(serverId, std::move(account));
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
    if (Clock::instance().monotonicMs() - it->issuedMs >= it->lifetimeMs)
        return std::nullopt;
    return it->serverId;
}

std::optional<QString> GatewayModel::redeemRefreshToken(const QString &token)
{
    auto it = _refreshTokens.find(token);
    if (it == _refreshTokens.end())
        return std::nullopt;
    QString serverId = *it;
    _refreshTokens.erase(it);
    return serverId;
}

GatewayModel::StoredFile &GatewayModel::storeFile(StoredFile file)
{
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
