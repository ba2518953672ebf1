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

// Replaces the contact in the lists only. The selected contact is a copy of its own: the open
// chat counts its unread messages there, which the list entry must not overwrite.
ContactListState entryReplaced(const ContactListState &slice, ContactState changed)
{
    ContactListState copy = slice;
    copy.replaceContact(ContactRef(std::move(changed)));
    return copy;
}

// A copy of the slice whose allContacts is `all` and whose contacts and chats are rebuilt.
ContactListState updateLists(const ContactListState &slice, ContactList all)
{
    return slice.withAllContacts(std::move(all));
}

} // namespace

std::optional<ContactListState> UpdateContactListReducer::reduce() const
{
    return updateLists(slice(), fromStates(contacts));
}

std::optional<ContactListState> AddContactReducer::reduce() const
{
    const ContactRef ref(contact);
    ContactListState copy = slice();
    copy.removeContacts({ ref->serverId });
    copy.insertContact(ref);
    return updateLists(copy, sortedContacts(copy.allContacts()));
}

std::optional<ContactListState> UpdateContactReducer::reduce() const
{
    if (!contact)
        return std::nullopt;
    const ContactListState &current = slice();
    const auto found = current.findById(contact->serverId);
    if (!found)
        return std::nullopt;
    ContactListState copy = current;
    if (current.selectedContact && (*current.selectedContact)->serverId == contact->serverId) {
        ContactState selected = *contact;
        if ((*current.selectedContact)->onlineStatus)
            selected.onlineStatus = (*current.selectedContact)->onlineStatus;
        copy.selectedContact = ContactRef(std::move(selected));
    }
    ContactState changed = *contact;
    changed.unreadCount = (*found)->unreadCount;
    if ((*found)->lastMsg)
        changed.lastMsg = (*found)->lastMsg;
    if ((*found)->onlineStatus)
        changed.onlineStatus = (*found)->onlineStatus;
    copy.replaceContact(ContactRef(std::move(changed)));
    return copy;
}

std::optional<ContactListState> ChangeContactReducer::reduce() const
{
    const auto found = slice().findById(id);
    if (!found)
        return std::nullopt;
    const auto apply = [this](ContactState contact) {
        if (change.type())
            contact.type = change.type();
        if (change.alias())
            contact.alias = *change.alias();
        if (change.changesAvatar())
            contact.avatar = change.avatar();
        if (change.changesOptions())
            contact.options = Shared<Json>(change.appliedToOptions(contact.optionsOrEmpty()));
        if (change.changesInfo())
            contact.info = Shared<Json>(change.appliedToInfo(contact.infoOrEmpty()));
        return contact;
    };
    try {
        ContactListState copy = slice();
        if (copy.selectedContact && (*copy.selectedContact)->serverId == (*found)->serverId)
            copy.selectedContact = ContactRef(apply(**copy.selectedContact));
        copy.replaceContact(ContactRef(apply(**found)));
        return copy;
    } catch (const JsonMappingException &) {
        return std::nullopt;
    }
}

std::optional<ContactListState> DeleteContactsReducer::reduce() const
{
    ContactListState copy = slice();
    copy.removeContacts(ids);
    return copy;
}

std::optional<ContactListState> RenameContactReducer::reduce() const
{
    if (id.isEmpty() || alias.isEmpty())
        return std::nullopt;
    const auto found = slice().findById(id);
    if (!found)
        return std::nullopt;
    ContactState renamed = **found;
    renamed.alias = alias;
    ContactListState copy = entryReplaced(slice(), std::move(renamed));
    if (copy.selectedContact && (*copy.selectedContact)->serverId == (*found)->serverId) {
        ContactState selected = **copy.selectedContact;
        selected.alias = alias;
        copy.selectedContact = ContactRef(std::move(selected));
    }
    return updateLists(copy, sortedContacts(copy.allContacts()));
}

std::optional<ContactListState> LiftUpContactReducer::reduce() const
{
    const auto found = slice().findById(id);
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
    return copy;
}

std::optional<ContactListState> UpdateLastMsgReducer::reduce() const
{
    if (!chatId || chatId->isEmpty())
        return std::nullopt;
    const auto found = slice().findById(*chatId);
    if (!found)
        return std::nullopt;
    ContactState changed = **found;
    if (lastMsg) {
        changed.lastMsg = lastMsg;
    } else if (changed.lastMsg && status) {
        changed.lastMsg->status = status;
    }
    return entryReplaced(slice(), std::move(changed));
}

std::optional<ContactListState> ClearContactHistoryReducer::reduce() const
{
    ContactListState copy = slice();
    copy.chats.removeIf(
        [this](const ContactRef &chat) { return chatIds.contains(chat->serverId); });
    for (const QString &id : chatIds) {
        const auto found = copy.findById(id);
        if (!found)
            continue;
        ContactState cleared = **found;
        cleared.lastMsg = LastMessageState();
        copy.replaceContact(ContactRef(std::move(cleared)));
    }
    return copy;
}

std::optional<ContactListState> SelectContactReducer::reduce() const
{
    ContactListState copy = slice();
    copy.selectedContact = ContactRef(contact);
    return copy;
}

std::optional<ContactListState> UnselectContactReducer::reduce() const
{
    return slice().unselectContact();
}

std::optional<ContactListState> IncrementUnreadCountReducer::reduce() const
{
    const auto found = id.isEmpty() ? std::nullopt : slice().findById(id);
    if (!found)
        return std::nullopt;
    ContactState changed = **found;
    changed.unreadCount = std::max(changed.unreadCount, 0) + 1;
    return entryReplaced(slice(), std::move(changed));
}

std::optional<ContactListState> DecrementUnreadCountReducer::reduce() const
{
    const auto found = id.isEmpty() ? std::nullopt : slice().findById(id);
    if (!found)
        return std::nullopt;
    ContactState changed = **found;
    changed.unreadCount = std::max(changed.unreadCount - 1, 0);
    return entryReplaced(slice(), std::move(changed));
}

std::optional<ContactListState> SetUnreadCountReducer::reduce() const
{
    const auto found = id.isEmpty() ? std::nullopt : slice().findById(id);
    if (!found)
        return std::nullopt;
    ContactState changed = mark ? (*found)->withOption("mark", count) : **found;
    changed.unreadCount = count;
    return entryReplaced(slice(), std::move(changed));
}

std::optional<ContactListState> IncrementSelectedContactUnreadCountReducer::reduce() const
{
    const auto &selected = slice().selectedContact;
    if (!selected || (*selected)->serverId.isEmpty())
        return std::nullopt;
    if (!force && (*selected)->unreadCount == 0 && !common().isSuspended)
        return std::nullopt;
    ContactState changed = **selected;
    changed.unreadCount += amount;
    ContactListState copy = slice();
    copy.selectedContact = ContactRef(std::move(changed));
    return copy;
}

std::optional<ContactListState> ResetSelectedContactUnreadCountReducer::reduce() const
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

std::optional<ContactListState> UpdateContactListOnlineStatusReducer::reduce() const
{
    auto apply = [](ContactState contact, const StatusDO &status) {
        contact.onlineStatus = status.status;
        if (status.lastVisit)
            contact.lastVisitTime = status.lastVisit;
        return ContactRef(std::move(contact));
    };
    ContactListState copy = slice();
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it) {
        const auto found = copy.findById(it.key());
        if (!found || (*found)->serverId != it.key())
            continue;
        copy.replaceContact(apply(**found, it.value()));
    }
    if (copy.selectedContact) {
        const auto status = statuses.constFind((*copy.selectedContact)->serverId);
        if (status != statuses.cend())
            copy.selectedContact = apply(**copy.selectedContact, *status);
    }
    return copy;
}

std::optional<ContactListState> UpdateContactOnlineStatusReducer::reduce() const
{
    if (!id || id->isEmpty())
        return std::nullopt;
    const auto found = slice().findById(*id);
    if (!found)
        return std::nullopt;
    auto apply = [this](ContactState contact) {
        if (lastVisit)
            contact.lastVisitTime = lastVisit;
        if (status)
            contact.onlineStatus = status;
        if (extendedStatus)
            contact.extendedStatus = *extendedStatus;
        return contact;
    };
    ContactListState copy = slice();
    if (copy.selectedContact && (*copy.selectedContact)->serverId == *id)
        copy.selectedContact = ContactRef(apply(**copy.selectedContact));
    copy.replaceContact(ContactRef(apply(**found)));
    return copy;
}

std::optional<ContactListState> UpdateBlockedContactListReducer::reduce() const
{
    const ContactList &current = slice().blocked;
    std::vector<ContactRef> blocked;
    if (!add || !add->isEmpty())
        blocked.assign(current.begin(), current.end());
    if (add) {
        for (const ContactState &added : *add) {
            const bool present
                = std::any_of(blocked.begin(), blocked.end(),
                              [&](const ContactRef &c) { return c->serverId == added.serverId; });
            if (!present)
                blocked.emplace_back(added);
        }
    }
    std::erase_if(blocked, [this](const ContactRef &contact) {
        return std::any_of(remove.begin(), remove.end(), [&](const ContactState &removed) {
            return removed.serverId == contact->serverId;
        });
    });
    ContactListState copy = slice();
    copy.blocked = ContactList::fromRange(blocked);
    return copy;
}

std::optional<ContactListState> UpdateChatInvitesReducer::reduce() const
{
    const auto found = slice().findById(chatId);
    if (!found)
        return std::nullopt;
    QStringList invites = infoList(**found, "invites");
    for (const QString &id : add.value_or(QStringList())) {
        if (!invites.contains(id))
            invites.append(id);
    }
    for (const QString &id : remove.value_or(QStringList()))
        invites.removeAll(id);
    Json info = (*found)->infoOrEmpty();
    info["invites"] = json::write(invites);
    return replaced(slice(), (*found)->withInfo(std::move(info)));
}

std::optional<ContactListState> UpdateChatMembersReducer::reduce() const
{
    const auto found = slice().findById(chatId);
    if (!found)
        return std::nullopt;
    QStringList members = infoList(**found, "members");
    QStringList invites = infoList(**found, "invites");
    Json info = (*found)->infoOrEmpty();
    if (add && !members.contains(*add)) {
        members.append(*add);
        invites.removeAll(*add);
    }
    if (remove) {
        QStringList moderators = infoList(**found, "moderators");
        for (const QString &id : *remove) {
            members.removeAll(id);
            moderators.removeAll(id);
        }
        info["moderators"] = json::write(moderators);
    }
    info["members"] = json::write(members);
    info["invites"] = json::write(invites);
    ContactState changed = (*found)->withInfo(std::move(info));
    changed.lastMsg = LastMessageState::fromModel(message);
    return replaced(slice(), std::move(changed));
}

std::optional<ContactListState> UpdateChatModeratorsReducer::reduce() const
{
    const auto found = slice().findById(chatId);
    if (!found)
        return std::nullopt;
    QStringList moderators = infoList(**found, "moderators");
    for (const QString &id : add.value_or(QStringList())) {
        if (!moderators.contains(id))
            moderators.append(id);
    }
    moderators.removeDuplicates();
    for (const QString &id : remove.value_or(QStringList()))
        moderators.removeAll(id);
    Json info = (*found)->infoOrEmpty();
    info["moderators"] = json::write(moderators);
    ContactState changed = (*found)->withInfo(std::move(info));
    changed.lastMsg = LastMessageState::fromModel(message);
    return replaced(slice(), std::move(changed));
}

} // namespace vx
