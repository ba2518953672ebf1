#pragma once

#include "gateway_types.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx::gateway {

// The group chats of the gateway: their owner, members, moderators and invitations, each
// member's copy of the group key, and the complaints received.
class ChatsModel
{
public:
    struct Chat
    {
        QString id;
        QString alias;
        // The owner's server id; always a member.
        QString admin;
        std::optional<QString> avatarRefId;
        qint64 createDateMs = 0;
        std::optional<qint64> messagesTtl;
        QStringList members;
        // Members with rights over the others; each also in `members`.
        QStringList moderators;
        // Invited and not yet joined; never also in `members`.
        QStringList invites;
        // Server id to that account's encrypted copy of the group key.
        QHash<QString, QString> keys;

        bool isMember(const QString &serverId) const { return members.contains(serverId); }
        bool isInvited(const QString &serverId) const { return invites.contains(serverId); }
        // The owner and the moderators may change members, invitations and roles.
        bool canManage(const QString &serverId) const
        {
            return serverId == admin || moderators.contains(serverId);
        }
        // ChatInfoResponse.
        Json info() const;
    };
    struct Complaint
    {
        QString reporter;
        QString chatId;
        QString reason;
    };

    // A new group owned by `admin`, who is its only member; its id is new.
    Chat &create(const QString &admin, const QString &alias);
    Chat *chat(const QString &id);
    bool remove(const QString &id) { return _chats.remove(id) > 0; }
    QStringList ids() const { return _chats.keys(); }

    void addComplaint(Complaint complaint) { _complaints.append(std::move(complaint)); }
    const QList<Complaint> &complaints() const { return _complaints; }

private:
    QHash<QString, Chat> _chats;
    QList<Complaint> _complaints;
};

} // namespace vx::gateway
