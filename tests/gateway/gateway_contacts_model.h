#pragma once

#include "gateway_types.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx::gateway {

// The gateway's state about people beyond the account profile: what each account registered
// with, contacts and pending invitations, each account's blocked and muted lists, and
// online status. Relations are kept by server id; accounts themselves live in GatewayModel.
class ContactsModel
{
public:
    // What a registration brought along, besides the profile.
    struct Registration
    {
        QString platform;
        QString version;
        QString deviceId;
    };
    struct MutedEntry
    {
        QString serverId;
        // A SenderType name, or none.
        std::optional<QString> type;
    };

    // --- registrations
    void setRegistration(const QString &serverId, Registration registration);
    std::optional<Registration> registration(const QString &serverId) const;

    // --- invitations: from an inviter to an invitee, until accepted, rejected or dropped
    void addInvitation(const QString &inviter, const QString &invitee);
    bool hasInvitation(const QString &inviter, const QString &invitee) const;
    // Drops the invitations between the two, in either direction; true when there was one.
    bool dropInvitations(const QString &a, const QString &b);

    // --- contacts, always both ways
    void makeContacts(const QString &a, const QString &b);
    bool removeContacts(const QString &a, const QString &b);
    bool isContact(const QString &a, const QString &b) const;
    QStringList contactsOf(const QString &serverId) const;

    // --- the restriction list: whom `owner` has blocked, in the order blocked
    void block(const QString &owner, const QString &other);
    bool unblock(const QString &owner, const QString &other);
    bool isBlocked(const QString &owner, const QString &other) const;
    QStringList blockedBy(const QString &owner) const { return _blocked.value(owner); }

    // --- the notification restriction list: whom `owner` has muted
    // Adds the entry, or replaces the type of the one of that server id.
    void mute(const QString &owner, MutedEntry entry);
    bool unmute(const QString &owner, const QString &serverId);
    bool isMuted(const QString &owner, const QString &serverId) const;
    QList<MutedEntry> mutedBy(const QString &owner) const { return _muted.value(owner); }

    // --- online status
    // Whether the account lets its contacts see its status (shown unless hidden).
    void setStatusVisible(const QString &serverId, bool visible);
    bool isStatusVisible(const QString &serverId) const { return !_hidden.contains(serverId); }
    // The status the account announced last ("ONLINE" or "OFFLINE"; OFFLINE until it does).
    void setPresence(const QString &serverId, QString status)
    {
        _presence.insert(serverId, status);
    }
    QString presence(const QString &serverId) const;
    // What a contact sees: ONLINE only while the account is visible and announced ONLINE.
    bool isOnline(const QString &serverId) const;

private:
    QHash<QString, Registration> _registrations;
    QSet<QPair<QString, QString>> _invitations;
    QHash<QString, QSet<QString>> _contacts;
    QHash<QString, QStringList> _blocked;
    QHash<QString, QList<MutedEntry>> _muted;
    QSet<QString> _hidden;
    QHash<QString, QString> _presence;
};

// An account's data as user/{id} and the blocked list give it (a GatewayModel::Account);
// the private key only for the account itself. Empty optional values are left out.
template<typename Account> Json profileOf(const Account &account, bool withPrivateKey = false)
{
    Json profile = Json::object();
    profile["serverId"] = account.serverId.toStdString();
    if (!account.personalId.isEmpty())
        profile["personalId"] = account.personalId.toStdString();
    profile["alias"] = account.alias.toStdString();
    if (!account.avatarRefId.isEmpty())
        profile["avatarRefId"] = account.avatarRefId.toStdString();
    profile["lastActivity"] = account.lastActivityMs;
    if (!account.publicKey.isEmpty())
        profile["publicKey"] = account.publicKey.toStdString();
    if (withPrivateKey && !account.privateKey.isEmpty())
        profile["privateKey"] = account.privateKey.toStdString();
    return profile;
}

} // namespace vx::gateway
