#pragma once

#include "redux/state/contact_state.h"
#include "redux/state/id_index.h"
#include "redux/state/persistent_list.h"

#include <QStringList>

#include <optional>

namespace vx {

using ContactList = PersistentList<ContactRef>;

// The contacts of `list` as values, in its order.
QList<ContactState> contactStatesOf(const ContactList &list);

// The contact-list slice. `contacts` and `chats` are derived from `allContacts` and hold the very
// same elements (one Shared handle per contact), so a change of one contact copies that contact
// once and finds it in every list by pointer. `allContacts` is indexed by server id.
class ContactListState
{
public:
    static ContactListState initialState() { return {}; }

    const ContactList &allContacts() const { return _allContacts; }

    // The contacts list of the screens: persons and person invitations, by lower-cased alias.
    ContactList contacts;
    // The chats list: META, GROUP and INVITE_GROUP entries and every contact whose last message
    // has an id, pinned first, then latest activity first (or as lifted since).
    ContactList chats;
    // Kept apart from allContacts and not derived from it.
    ContactList blocked;
    std::optional<ContactRef> selectedContact;

    // A copy whose allContacts is `all` (its order kept) and whose contacts and chats are
    // rebuilt from it; blocked and the selected contact stay.
    ContactListState withAllContacts(ContactList all) const;
    ContactListState unselectContact() const;

    // The first contact whose serverId, or else personalId, is `id`; none for an absent id.
    std::optional<ContactRef> findById(const std::optional<QString> &id) const;
    // The contacts whose serverId is listed, in the order of allContacts.
    ContactList findByIds(const QStringList &ids) const;
    // The unread chats: the counts summed, a chat marked unread (−1) counting as one; the
    // channels entry only when `withChannels`.
    int getTotalUnread(bool withChannels) const;

    // Changes of this value (used on a reducer's fresh copy). replaceContact puts the contact in
    // place of the entry with its serverId in allContacts, and in contacts and chats where there.
    void replaceContact(const ContactRef &contact);
    // Into allContacts, after the last contact whose lower-cased alias sorts before its own.
    void insertContact(const ContactRef &contact);
    // From allContacts, contacts and chats; blocked stays.
    void removeContacts(const QStringList &ids);

    bool operator==(const ContactListState &other) const
    {
        return _allContacts == other._allContacts && contacts == other.contacts
            && chats == other.chats && blocked == other.blocked
            && selectedContact == other.selectedContact;
    }

    static constexpr const char *kChannelMetaContact = "channelMetaContact";

private:
    void setAll(ContactList all);

    ContactList _allContacts;
    IdIndex<ContactRef> _byServerId;
};

// The index of the element with that server id, or -1.
qsizetype indexOfContact(const ContactList &list, const QString &serverId);
// The index of that very handle, or -1: how a contact of allContacts is found in the lists
// derived from it, without reading any element.
qsizetype indexOfHandle(const ContactList &list, const ContactRef &handle);

// The natural order, stable for equal keys.
ContactList sortedContacts(const ContactList &list);

} // namespace vx
