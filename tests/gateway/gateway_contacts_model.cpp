/*
 * Keeps the relations between accounts in hashes and sets keyed by server id. The methods that
 * change a list use `[]`, which creates it when first needed, while the const lookups use copies
 * or const iterators and add nothing. Nothing here checks that an account exists or sends
 * messages; that is left to the callers.
 */
#include "gateway_contacts_model.h"

namespace vx::gateway {

void ContactsModel::setRegistration(const QString &serverId, Registration registration)
{
    _registrations.insert(serverId, std::move(registration));
}

std::optional<ContactsModel::Registration>
ContactsModel::registration(const QString &serverId) const
{
    auto it = _registrations.constFind(serverId);
    return it == _registrations.constEnd() ? std::nullopt : std::optional(*it);
}

void ContactsModel::addInvitation(const QString &inviter, const QString &invitee)
{
    // The pair is ordered: A inviting B and B inviting A are two separate invitations.
    _invitations.insert({ inviter, invitee });
}

bool ContactsModel::hasInvitation(const QString &inviter, const QString &invitee) const
{
    return _invitations.contains({ inviter, invitee });
}

bool ContactsModel::dropInvitations(const QString &a, const QString &b)
{
    // The first removal is done before the `||`, so that both directions are cleared even when the
    // first one was there.
    const bool there = _invitations.remove({ a, b });
    return _invitations.remove({ b, a }) || there;
}

void ContactsModel::makeContacts(const QString &a, const QString &b)
{
    // The relation is stored once on each side, so both sets must change together or `isContact`
    // would depend on the order of its arguments.
    _contacts[a].insert(b);
    _contacts[b].insert(a);
}

bool ContactsModel::removeContacts(const QString &a, const QString &b)
{
    const bool there = _contacts[a].remove(b);
    return _contacts[b].remove(a) || there;
}

bool ContactsModel::isContact(const QString &a, const QString &b) const
{
    return _contacts.value(a).contains(b);
}

QStringList ContactsModel::contactsOf(const QString &serverId) const
{
    QStringList ids = _contacts.value(serverId).values();
    // A QSet has no fixed order; sorting makes the result repeatable.
    ids.sort();
    return ids;
}

void ContactsModel::block(const QString &owner, const QString &other)
{
    QStringList &list = _blocked[owner];
    // Blocking again neither adds a second entry nor moves the first.
    if (!list.contains(other))
        list << other;
}

bool ContactsModel::unblock(const QString &owner, const QString &other)
{
    return _blocked[owner].removeAll(other) > 0;
}

bool ContactsModel::isBlocked(const QString &owner, const QString &other) const
{
    return _blocked.value(owner).contains(other);
}

void ContactsModel::mute(const QString &owner, MutedEntry entry)
{
    QList<MutedEntry> &list = _muted[owner];
    for (MutedEntry &existing : list) {
        if (existing.serverId == entry.serverId) {
            // The entry keeps its place, and a new entry without a type clears the old type.
            existing.type = entry.type;
            return;
        }
    }
    list << std::move(entry);
}

bool ContactsModel::unmute(const QString &owner, const QString &serverId)
{
    return _muted[owner].removeIf([&](const MutedEntry &e) { return e.serverId == serverId; }) > 0;
}

bool ContactsModel::isMuted(const QString &owner, const QString &serverId) const
{
    for (const MutedEntry &entry : _muted.value(owner)) {
        if (entry.serverId == serverId)
            return true;
    }
    return false;
}

void ContactsModel::setStatusVisible(const QString &serverId, bool visible)
{
    if (visible)
        _hidden.remove(serverId);
    else
        _hidden.insert(serverId);
}

QString ContactsModel::presence(const QString &serverId) const
{
    return _presence.value(serverId, QStringLiteral("OFFLINE"));
}

bool ContactsModel::isOnline(const QString &serverId) const
{
    // A hidden account that announced "ONLINE" gives false here, though `presence` still returns
    // "ONLINE".
    return isStatusVisible(serverId) && presence(serverId) == QLatin1String("ONLINE");
}

} // namespace vx::gateway
