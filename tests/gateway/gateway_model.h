#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx::gateway {

// The gateway's in-memory state: accounts, tokens, files. Later endpoints add their own.
// Token ages are taken from vx::Clock's monotonic clock, so tests move them with FakeClock.
class GatewayModel
{
public:
    struct Account
    {
        QString userId;
        QString serverId;
        QString nickname;
    };
    struct Tokens
    {
        QString accessToken;
        QString refreshToken;
        int ttlMinutes = 0;
    };
    struct StoredFile
    {
        QString id;
        QString name;
        QString mediaType;
        QByteArray bytes;
        std::optional<QByteArray> thumbnail;
        QString owner;
        QStringList readers;
    };
    struct Container
    {
        QString id;
        QString owner;
        int countFiles = 0;
        int received = 0;
        QStringList receivers;
        QStringList pendingIds;
    };

    // --- accounts
    const Account &addAccount(QString userId, QString serverId, QString nickname = {});
    const Account *accountByServerId(const QString &serverId) const;

    // --- tokens
    void setTokenTtlMinutes(int minutes) { _ttlMinutes = minutes; }
    int tokenTtlMinutes() const { return _ttlMinutes; }
    Tokens issueTokens(const QString &serverId);
    // The account of a valid, unexpired access token.
    std::optional<QString> accountOfAccessToken(const QString &token) const;
    // Takes a refresh token (each is good once): the account, or none.
    std::optional<QString> redeemRefreshToken(const QString &token);
    // Every access token stops being accepted (the next request gets 401).
    void revokeAccessTokens() { _accessTokens.clear(); }
    // Every refresh token stops being accepted (a refresh gets 403).
    void revokeRefreshTokens() { _refreshTokens.clear(); }
    int issuedTokens() const { return _issued; }

    // --- files
    StoredFile &storeFile(StoredFile file);
    StoredFile *file(const QString &id);
    Container &createContainer(Container container);
    Container *container(const QString &id);
    bool removeContainer(const QString &id) { return _containers.remove(id) > 0; }

private:
    struct AccessToken
    {
        QString serverId;
        qint64 issuedMs = 0;
        qint64 lifetimeMs = 0;
    };

    QHash<QString, Account> _accounts;
    QHash<QString, AccessToken> _accessTokens;
    QHash<QString, QString> _refreshTokens;
    QHash<QString, StoredFile> _files;
    QHash<QString, Container> _containers;
    int _ttlMinutes = 15;
    int _issued = 0;
};

} // namespace vx::gateway
