#include "redux/state/contact_list_state.h"

#include <algorithm>
#include <vector>

namespace vx {

QList<ContactState> contactStatesOf(const ContactList &list)
{
    QList<ContactState> states;
    for (const ContactRef &contact : list)
        states.append(*contact);
    return states;
}

namespace {

bool inContactsList(const ContactState &contact)
{
    return contact.type == ContactType::PERSON || contact.type == ContactType::INVITE_SENT
        || contact.type == ContactType::INVITE_RECEIVED;
}

bool inChatsList(const ContactState &contact)
{
    return contact.type == ContactType::META || contact.type == ContactType::GROUP
        || contact.type == ContactType::INVITE_GROUP || contact.hasLastMessageId();
}

} // namespace

qsizetype indexOfHandle(const ContactList &list, const ContactRef &handle)
{
    return list.indexWhere(
        [&handle](const ContactRef &contact) { return contact.isSameObject(handle); });
}

qsizetype indexOfContact(const ContactList &list, const QString &serverId)
{
    return list.indexWhere(
        [&serverId](const ContactRef &contact) { return contact->serverId == serverId; });
}

ContactList sortedContacts(const ContactList &list)
{
    std::vector<ContactRef> values(list.begin(), list.end());
    std::stable_sort(values.begin(), values.end(), [](const ContactRef &a, const ContactRef &b) {
        return contactBefore(*a, *b);
    });
    return ContactList::fromRange(values);
}

void ContactListState::setAll(ContactList all)
{
    _allContacts = std::move(all);
    _byServerId = IdIndex<ContactRef>::build(
        _allContacts, [](const ContactRef &contact) { return contact->serverId; });
}

ContactListState ContactListState::withAllContacts(ContactList all) const
{
    ContactListState next = *this;
    next.setAll(std::move(all));

    std::vector<std::pair<QString, ContactRef>> byAlias;
    std::vector<ContactRef> chatList;
    for (const ContactRef &contact : next._allContacts) {
        if (inContactsList(*contact))
            byAlias.emplace_back(contact->alias.toLower(), contact);
        if (inChatsList(*contact))
            chatList.push_back(contact);
    }
    std::stable_sort(byAlias.begin(), byAlias.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::stable_sort(
        chatList.begin(), chatList.end(),
        [](const ContactRef &a, const ContactRef &b) { return contactBefore(*a, *b); });
    std::vector<ContactRef> contactList;
    contactList.reserve(byAlias.size());
    for (auto &entry : byAlias)
        contactList.push_back(std::move(entry.second));
    next.contacts = ContactList::fromRange(contactList);
    next.chats = ContactList::fromRange(chatList);
    return next;
}

ContactListState ContactListState::unselectContact() const
{
    ContactListState next = *this;
    next.selectedContact.reset();
    return next;
}

std::optional<ContactRef> ContactListState::findById(const std::optional<QString> &id) const
{
    if (!id)
        return std::nullopt;
    if (const ContactRef *found = _byServerId.find(*id))
        return *found;
    const qsizetype index = _allContacts.indexWhere(
        [&id](const ContactRef &contact) { return contact->personalId == *id; });
    if (index < 0)
        return std::nullopt;
    return _allContacts.at(index);
}

ContactList ContactListState::findByIds(const QStringList &ids) const
{
    std::vector<ContactRef> found;
    for (const ContactRef &contact : _allContacts) {
        if (ids.contains(contact->serverId))
            found.push_back(contact);
    }
    return ContactList::fromRange(found);
}

int ContactListState::getTotalUnread(bool withChannels) const
{
    int total = 0;
    for (const ContactRef &contact : _allContacts) {
        if (!withChannels && contact->serverId == QLatin1String(kChannelMetaContact))
            continue;
        // A chat marked unread counts as one unread chat; it never lowers the total.
        total += contact->unreadCount < 0 ? 1 : contact->unreadCount;
    }
    return total;
}

void ContactListState::replaceContact(const ContactRef &contact)
{
    const ContactRef *old = _byServerId.find(contact->serverId);
    if (!old)
        return;
    const ContactRef previous = *old;
    const qsizetype all = indexOfHandle(_allContacts, previous);
    if (all >= 0)
        _allContacts.set(all, contact);
    _byServerId.set(contact->serverId, contact);
    if (const qsizetype i = indexOfHandle(contacts, previous); i >= 0)
        contacts.set(i, contact);
    if (const qsizetype i = indexOfHandle(chats, previous); i >= 0)
        chats.set(i, contact);
}

void ContactListState::insertContact(const ContactRef &contact)
{
    const QString alias = contact->alias.toLower();
    qsizetype position = 0;
    qsizetype index = 0;
    for (const ContactRef &present : _allContacts) {
        ++index;
        if (present->alias.toLower() < alias)
            position = index;
    }
    _allContacts.insert(position, contact);
    if (!_byServerId.contains(contact->serverId))
        _byServerId.set(contact->serverId, contact);
}

void ContactListState::removeContacts(const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    auto listed = [&ids](const ContactRef &contact) {
        return ids.contains(contact->serverId);
    };
    _allContacts.removeIf(listed);
    contacts.removeIf(listed);
    chats.removeIf(listed);
    for (const QString &id : ids)
        _byServerId.remove(id);
}

} // namespace vx
