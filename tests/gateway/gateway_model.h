#pragma once

#include "gateway_calls_model.h"
#include "gateway_channels_model.h"
#include "gateway_chats_model.h"
#include "gateway_contacts_model.h"
#include "gateway_service_model.h"
#include "gateway_types.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx::gateway {

// The gateway's in-memory state: accounts, tokens, files and every account's queue of server
// messages not yet confirmed. Each area's endpoints keep their own state in a class of their
// own, reached from here. Token ages are taken from vx::Clock's monotonic clock and message
// dates from its wall clock, so tests move them with FakeClock.
class GatewayModel
{
public:
    struct Account
    {
        QString userId;
        QString serverId;
        QString nickname;
        // The public profile (user/{id}); keys as the client registered them.
        QString alias;
        QString personalId;
        QString avatarRefId;
        QString publicKey;
        QString privateKey;
        qint64 lastActivityMs = 0;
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
        // As the request gave them: receiver id to {"text", "pendingId"}.
        Json receiverData = Json::object();
        Json metadata = Json::object();
        // CHAT: the receivers are groups.
        bool toGroups = false;
        // The files uploaded so far, in order.
        QStringList fileIds;
    };

    // --- accounts
    const Account &addAccount(QString userId, QString serverId, QString nickname = {});
    const Account *accountByServerId(const QString &serverId) const;
    Account *account(const QString &serverId);
    QList<QString> accountIds() const { return _accounts.keys(); }

    // --- avatars of accounts, groups and channels (GET user/avatar/{id} serves them all)
    // Keeps the bytes under a new id, which it gives.
    QString storeAvatar(QByteArray bytes);
    std::optional<QByteArray> avatar(const QString &id) const;
    void removeAvatar(const QString &id) { _avatars.remove(id); }

    // --- server messages
    // Queues a server message for `receiver` (an account's server id) and gives it as queued:
    // "id" (a new one when absent or empty), "receiver", "sender" (when given), "type",
    // "content", "createDate" (now, epoch ms, when absent), "userTime", "metadata" ({} when
    // absent). A receiver without an account gets nothing (null is returned).
    Json postMessage(const QString &receiver, Json message);
    // The queue of an account, oldest first.
    QList<Json> pendingMessages(const QString &serverId) const;
    // Takes messages out of an account's queue; the number taken.
    int removeMessages(const QString &serverId, const QStringList &ids);
    // The queued message of that id for that account, or null.
    Json *pendingMessage(const QString &serverId, const QString &id);
    // Every message queued so far for anybody, in order, also those taken out since.
    const QList<Json> &postedMessages() const { return _posted; }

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
    void removeFile(const QString &id) { _files.remove(id); }
    // The containers not yet removed.
    QStringList containerIds() const { return _containers.keys(); }
    Container &createContainer(Container container);
    Container *container(const QString &id);
    bool removeContainer(const QString &id) { return _containers.remove(id) > 0; }

    ContactsModel &contacts() { return _contacts; }
    ChannelsModel &channels() { return _channels; }
    CallsModel &calls() { return _calls; }
    ServiceModel &service() { return _service; }
    ChatsModel &chats() { return _chats; }

private:
    struct AccessToken
    {
        QString serverId;
        qint64 issuedMs = 0;
        qint64 lifetimeMs = 0;
    };

    QHash<QString, Account> _accounts;
    QHash<QString, QList<Json>> _queues;
    QList<Json> _posted;
    QHash<QString, QByteArray> _avatars;
    QHash<QString, AccessToken> _accessTokens;
    QHash<QString, QString> _refreshTokens;
    QHash<QString, StoredFile> _files;
    QHash<QString, Container> _containers;
    CallsModel _calls;
    ServiceModel _service;
    int _ttlMinutes = 15;
    int _issued = 0;
    ContactsModel _contacts;
    ChannelsModel _channels;
    ChatsModel _chats;
};

} // namespace vx::gateway
