#include "redux/reducers/contact_list_reducers.h"

#include "utils/clock.h"

#include <vector>

namespace vx {

namespace {

QStringList infoList(const ContactState &contact, const char *key)
{
    QStringList list;
    const Json value = contact.getInfoOrDefault(key);
    if (value.is_array()) {
        for (const Json &entry : value) {
            if (entry.is_string())
                list.append(QString::fromStdString(entry.get<std::string>()));
        }
    }
    return list;
}

bool isPinned(const ContactRef &contact)
{
    return contact->orderPinned();
}

ContactList fromStates(const QList<ContactState> &contacts)
{
    std::vector<ContactRef> refs;
    refs.reserve(std::size_t(contacts.size()));
    for (const ContactState &contact : contacts)
        refs.emplace_back(contact);
    return ContactList::fromRange(refs);
}

// When the slice's selected contact is the changed one, the copy selects the change.
void keepSelection(ContactListState &copy, const ContactRef &changed)
{
    if (copy.selectedContact && (*copy.selectedContact)->serverId == changed->serverId)
        copy.selectedContact = changed;
}

// Replaces the contact in the lists and keeps the selection in step.
ContactListState replaced(const ContactListState &slice, ContactState changed)
{
    ContactListState copy = slice;
    const ContactRef ref(std::move(changed));
    copy.replaceContact(ref);
    keepSelection(copy, ref);
    return copy;
}

} // namespace

std::optional<AppState> ContactListReducer::reduce()
{
    std::optional<ContactListState> next = reduceContactListState();
    if (!next)
        return std::nullopt;
    AppState state = this->state();
    state.contactList = std::move(*next);
    return state;
}

ContactListState ContactListReducer::updateLists(const ContactListState &slice, ContactList all)
{
    return slice.withAllContacts(std::move(all));
}

UpdateContactListReducer::UpdateContactListReducer(QList<ContactState> contacts)
    : _contacts(fromStates(contacts))
{
}

std::optional<ContactListState> UpdateContactListReducer::reduceContactListState()
{
    return updateLists(slice(), _contacts);
}

std::optional<ContactListState> AddContactReducer::reduceContactListState()
{
    ContactListState copy = slice();
    copy.removeContacts({ _contact->serverId });
    copy.insertContact(_contact);
    return updateLists(copy, sortedContacts(copy.allContacts()));
}

std::optional<ContactListState> UpdateContactReducer::reduceContactListState()
{
    if (!_contact)
        return std::nullopt;
    const ContactListState &current = slice();
    const auto found = current.findById(_contact->serverId);
    if (!found)
        return std::nullopt;
    ContactListState copy = current;
    if (current.selectedContact && (*current.selectedContact)->serverId == _contact->serverId) {
        ContactState selected = *_contact;
        selected.onlineStatus = (*current.selectedContact)->onlineStatus;
        copy.selectedContact = ContactRef(std::move(selected));
    }
    ContactState changed = *_contact;
    changed.unreadCount = (*found)->unreadCount;
    if ((*found)->lastMsg)
        changed.lastMsg = (*found)->lastMsg;
    if ((*found)->onlineStatus)
        changed.onlineStatus = (*found)->onlineStatus;
    copy.replaceContact(ContactRef(std::move(changed)));
    return copy;
}

std::optional<ContactListState> DeleteContactsReducer::reduceContactListState()
{
    ContactListState copy = slice();
    copy.removeContacts(_ids);
    return copy;
}

std::optional<ContactListState> RenameContactReducer::reduceContactListState()
{
    if (_id.isEmpty() || _alias.isEmpty())
        return std::nullopt;
    const auto found = slice().findById(_id);
    if (!found)
        return std::nullopt;
    ContactState renamed = **found;
    renamed.alias = _alias;
    ContactListState copy = replaced(slice(), std::move(renamed));
    return updateLists(copy, sortedContacts(copy.allContacts()));
}

std::optional<ContactListState> LiftUpContactReducer::reduceContactListState()
{
    const auto found = slice().findById(_id);
    if (!found)
        return std::nullopt;
    ContactListState copy = slice();
    if (const qsizetype index = indexOfHandle(copy.chats, *found); index >= 0)
        copy.chats.removeAt(index);

    ContactState lifted = **found;
    lifted.lastActivityTime = Clock::instance().nowMs();
    const ContactRef ref(std::move(lifted));

    // Pinned chats lead the list (the natural order puts them there and lifting keeps them
    // there), so one past the last pinned chat is the end of that leading run; reading only
    // the run keeps a lift cheap in a long list.
    qsizetype target = 0;
    if (!isPinned(ref)) {
        for (const ContactRef &chat : copy.chats) {
            if (!isPinned(chat))
                break;
            ++target;
        }
    }
    // The old handle has left chats, so this replaces it in allContacts and contacts only.
    copy.replaceContact(ref);
    copy.chats.insert(target, ref);
    keepSelection(copy, ref);
    return copy;
}

std::optional<ContactListState> UpdateLastMsgReducer::reduceContactListState()
{
    if (!_chatId || _chatId->isEmpty())
        return std::nullopt;
    const auto found = slice().findById(*_chatId);
    if (!found)
        return std::nullopt;
    ContactState changed = **found;
    if (_lastMsg) {
        changed.lastMsg = _lastMsg;
    } else if (changed.lastMsg && _status) {
        changed.lastMsg->status = _status;
    }
    return replaced(slice(), std::move(changed));
}

std::optional<ContactListState> ClearContactHistoryReducer::reduceContactListState()
{
    ContactListState copy = slice();
    copy.chats.removeIf(
        [this](const ContactRef &chat) { return _chatIds.contains(chat->serverId); });
    for (const QString &id : _chatIds) {
        const auto found = copy.findById(id);
        if (!found)
            continue;
        ContactState cleared = **found;
        cleared.lastMsg = LastMessageState();
        const ContactRef ref(std::move(cleared));
        copy.replaceContact(ref);
        keepSelection(copy, ref);
    }
    return copy;
}

std::optional<ContactListState> SelectContactReducer::reduceContactListState()
{
    ContactListState copy = slice();
    copy.selectedContact = _contact;
    return copy;
}

std::optional<ContactListState> UnselectContactReducer::reduceContactListState()
{
    return slice().unselectContact();
}

std::optional<ContactListState> IncrementUnreadCountReducer::reduceContactListState()
{
    const auto found = _id.isEmpty() ? std::nullopt : slice().findById(_id);
    if (!found)
        return std::nullopt;
    ContactState changed = **found;
    changed.unreadCount = std::max(changed.unreadCount, 0) + 1;
    return replaced(slice(), std::move(changed));
}

std::optional<ContactListState> DecrementUnreadCountReducer::reduceContactListState()
{
    const auto found = _id.isEmpty() ? std::nullopt : slice().findById(_id);
    if (!found)
        return std::nullopt;
    ContactState changed = **found;
    changed.unreadCount = std::max(changed.unreadCount - 1, 0);
    return replaced(slice(), std::move(changed));
}

std::optional<ContactListState> SetUnreadCountReducer::reduceContactListState()
{
    const auto found = _id.isEmpty() ? std::nullopt : slice().findById(_id);
    if (!found)
        return std::nullopt;
    ContactState changed = _mark ? (*found)->withOption("mark", _count) : **found;
    changed.unreadCount = _count;
    return replaced(slice(), std::move(changed));
}

std::optional<ContactListState> IncrementSelectedContactUnreadCountReducer::reduceContactListState()
{
    const auto &selected = slice().selectedContact;
    if (!selected || (*selected)->serverId.isEmpty())
        return std::nullopt;
    if (!_force && (*selected)->unreadCount == 0 && !common().isSuspended)
        return std::nullopt;
    ContactState changed = **selected;
    changed.unreadCount += _amount;
    ContactListState copy = slice();
    copy.selectedContact = ContactRef(std::move(changed));
    return copy;
}

std::optional<ContactListState> ResetSelectedContactUnreadCountReducer::reduceContactListState()
{
    const auto &selected = slice().selectedContact;
    if (!selected || (*selected)->serverId.isEmpty() || (*selected)->unreadCount == 0)
        return std::nullopt;
    ContactState changed = **selected;
    changed.unreadCount = 0;
    ContactListState copy = slice();
    copy.selectedContact = ContactRef(std::move(changed));
    return copy;
}

std::optional<ContactListState> UpdateContactListOnlineStatusReducer::reduceContactListState()
{
    auto apply = [](ContactState contact, const StatusDO &status) {
        contact.onlineStatus = status.status;
        if (status.lastVisit)
            contact.lastVisitTime = status.lastVisit;
        return ContactRef(std::move(contact));
    };
    ContactListState copy = slice();
    for (auto it = _statuses.cbegin(); it != _statuses.cend(); ++it) {
        const auto found = copy.findById(it.key());
        if (!found || (*found)->serverId != it.key())
            continue;
        copy.replaceContact(apply(**found, it.value()));
    }
    if (copy.selectedContact) {
        const auto status = _statuses.constFind((*copy.selectedContact)->serverId);
        if (status != _statuses.cend())
            copy.selectedContact = apply(**copy.selectedContact, *status);
    }
    return copy;
}

std::optional<ContactListState> UpdateContactOnlineStatusReducer::reduceContactListState()
{
    if (!_id || _id->isEmpty())
        return std::nullopt;
    const auto found = slice().findById(*_id);
    if (!found)
        return std::nullopt;
    auto apply = [this](ContactState contact) {
        if (_lastVisit)
            contact.lastVisitTime = _lastVisit;
        if (_status)
            contact.onlineStatus = _status;
        if (_extendedStatus)
            contact.extendedStatus = *_extendedStatus;
        return contact;
    };
    ContactListState copy = slice();
    if (copy.selectedContact && (*copy.selectedContact)->serverId == *_id)
        copy.selectedContact = ContactRef(apply(**copy.selectedContact));
    copy.replaceContact(ContactRef(apply(**found)));
    return copy;
}

std::optional<ContactListState> UpdateBlockedContactListReducer::reduceContactListState()
{
    const ContactList &current = slice().blocked;
    std::vector<ContactRef> blocked;
    if (!_add || !_add->isEmpty())
        blocked.assign(current.begin(), current.end());
    if (_add) {
        for (const ContactState &added : *_add) {
            const bool present
                = std::any_of(blocked.begin(), blocked.end(),
                              [&](const ContactRef &c) { return c->serverId == added.serverId; });
            if (!present)
                blocked.emplace_back(added);
        }
    }
    std::erase_if(blocked, [this](const ContactRef &contact) {
        return std::any_of(_remove.begin(), _remove.end(), [&](const ContactState &removed) {
            return removed.serverId == contact->serverId;
        });
    });
    ContactListState copy = slice();
    copy.blocked = ContactList::fromRange(blocked);
    return copy;
}

std::optional<ContactListState> UpdateChatInvitesReducer::reduceContactListState()
{
    const auto found = slice().findById(_chatId);
    if (!found)
        return std::nullopt;
    QStringList invites = infoList(**found, "invites");
    for (const QString &id : _add.value_or(QStringList())) {
        if (!invites.contains(id))
            invites.append(id);
    }
    for (const QString &id : _remove.value_or(QStringList()))
        invites.removeAll(id);
    Json info = (*found)->infoOrEmpty();
    info["invites"] = json::write(invites);
    return replaced(slice(), (*found)->withInfo(std::move(info)));
}

std::optional<ContactListState> UpdateChatMembersReducer::reduceContactListState()
{
    const auto found = slice().findById(_chatId);
    if (!found)
        return std::nullopt;
    QStringList members = infoList(**found, "members");
    QStringList invites = infoList(**found, "invites");
    Json info = (*found)->infoOrEmpty();
    if (_add && !members.contains(*_add)) {
        members.append(*_add);
        invites.removeAll(*_add);
    }
    if (_remove) {
        QStringList moderators = infoList(**found, "moderators");
        for (const QString &id : *_remove) {
            members.removeAll(id);
            moderators.removeAll(id);
        }
        info["moderators"] = json::write(moderators);
    }
    info["members"] = json::write(members);
    info["invites"] = json::write(invites);
    ContactState changed = (*found)->withInfo(std::move(info));
    changed.lastMsg = LastMessageState::fromModel(_message);
    return replaced(slice(), std::move(changed));
}

std::optional<ContactListState> UpdateChatModeratorsReducer::reduceContactListState()
{
    const auto found = slice().findById(_chatId);
    if (!found)
        return std::nullopt;
    QStringList moderators = infoList(**found, "moderators");
    for (const QString &id : _add.value_or(QStringList())) {
        if (!moderators.contains(id))
            moderators.append(id);
    }
    moderators.removeDuplicates();
    for (const QString &id : _remove.value_or(QStringList()))
        moderators.removeAll(id);
    Json info = (*found)->infoOrEmpty();
    info["moderators"] = json::write(moderators);
    ContactState changed = (*found)->withInfo(std::move(info));
    changed.lastMsg = LastMessageState::fromModel(_message);
    return replaced(slice(), std::move(changed));
}

} // namespace vx
