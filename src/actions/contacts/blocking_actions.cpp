/*
 * Keeps the blocked and muted contacts in step between the service, the contact table and the
 * store. The toggling actions ask the service first and, once it has accepted, apply the result
 * locally through a shared helper for blocking or for muting. The updating actions go the other
 * way: they fetch the service's list and write only the contacts whose local value differs.
 * Blocking lives in the contact's type and in a separate blocked list of the store, so both have
 * to be updated; muting is a single option of the contact.
 */
#include "actions/contacts/blocking_actions.h"

#include "actions/groups/avatar_cache.h"
#include "db/dao/contact_dao.h"
#include "http/base/call_outcome.h"
#include "http/contacts_http_api.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/store.h"
#include "redux/store_ref.h"
#include "system/logger.h"

#include <QSet>

namespace vx {

namespace {

bool isMuted(const ContactState &contact)
{
    // Only the JSON value true counts as muted; a null or a value of another type does not.
    return contact.getOptionsOrDefault("isMuted") == Json(true);
}

std::optional<SenderType> senderTypeOf(const ContactState &contact)
{
    if (contact.type == ContactType::PERSON)
        return SenderType::CONTACT;
    if (contact.isGroupExtended())
        return SenderType::GROUP_CHAT;
    // A contact that is neither is still sent to the mute call, with its type left empty.
    return std::nullopt;
}

// The stored row of each contact takes the type asked for; only the column "type" is written,
// and only when it differs. Contacts without a row are known from the blocked list alone.
QCoro::Task<> applyBlocking(StoreRef store, QList<ContactState> contacts, ContactType target)
{
    // The contacts and the store reference are parameters taken by value, so the coroutine keeps
    // its own copies across the waits.
    const ContactDAO rows;
    QList<ContactState> add;
    QList<ContactState> remove;
    for (const ContactState &contact : contacts) {
        std::optional<ContactDO> row = co_await rows.findById(contact.serverId);
        if (!row) {
            (target == ContactType::BLOCKED ? add : remove).append(contact);
            continue;
        }
        const QString type = enumText(target);
        // A row that has the type already is not written, yet the store and the blocked list still
        // get the contact below, which brings them in line if they differ.
        if (row->type != type) {
            row->type = type;
            ColumnMap fields;
            fields.set(QStringLiteral("type"), type);
            co_await rows.updateFields(row->serverId, std::move(fields));
        }
        // Built from the row just read, not from the contact passed in, whose other fields may be
        // older.
        const ContactState changed = ContactState::fromModel(*row);
        (target == ContactType::BLOCKED ? add : remove).append(changed);
        store->dispatch(UpdateContactReducer({ .contact = changed }));
    }
    store->dispatch(UpdateContactListReducer(
        { .contacts = contactStatesOf(store->state().contactList.allContacts()) }));
    // Left unset when there is nothing to add, as when unblocking; the removals are passed even
    // when empty.
    std::optional<QList<ContactState>> added;
    if (!add.isEmpty())
        added = add;
    store->dispatch(UpdateBlockedContactListReducer({ .add = added, .remove = remove }));
}

// The option "isMuted" of each contact's row as stored and of its entry as held now.
QCoro::Task<> applyMuting(StoreRef store, QList<ContactState> contacts, bool target)
{
    const ContactDAO rows;
    // One change serves both the row and the held entry: it carries this option alone, so other
    // fields keep what was set in the meantime.
    ContactChange change;
    change.setOption("isMuted", target);
    for (const ContactState &contact : contacts) {
        const std::optional<ContactDO> row = co_await rows.change(contact.serverId, change);
        // When no row comes back, the store's entry is left alone too.
        if (row)
            store->dispatch(ChangeContactReducer({ .id = contact.serverId, .change = change }));
    }
    store->dispatch(UpdateContactListReducer(
        { .contacts = contactStatesOf(store->state().contactList.allContacts()) }));
}

} // namespace

QCoro::Task<std::optional<AppState>> ToggleBlockContactsAction::reduce()
{
    QList<ContactState> toBlock;
    QList<ContactState> toUnblock;
    for (const ContactState &contact : contacts) {
        // A contact of any other type goes into neither list and is left as it is.
        if (contact.type == ContactType::PERSON)
            toBlock.append(contact);
        else if (contact.type == ContactType::BLOCKED)
            toUnblock.append(contact);
    }
    const auto idsOf = [](const QList<ContactState> &list) {
        QStringList ids;
        for (const ContactState &contact : list)
            ids.append(contact.serverId);
        return ids;
    };
    if (!toBlock.isEmpty()) {
        CallOutcome<> outcome;
        const QStringList ids = idsOf(toBlock);
        co_await ContactsHttpAPI::blockContacts(ids, outcome.failure(), outcome.success());
        // The table and the store change only after the service has accepted; otherwise this step
        // leaves both as they were.
        if (outcome.succeeded())
            co_await applyBlocking(&store(), toBlock, ContactType::BLOCKED);
        else
            handleError(outcome.error, outcome.stack);
    }
    if (!toUnblock.isEmpty()) {
        CallOutcome<> outcome;
        const QStringList ids = idsOf(toUnblock);
        co_await ContactsHttpAPI::unblockContacts(ids, outcome.failure(), outcome.success());
        if (outcome.succeeded())
            co_await applyBlocking(&store(), toUnblock, ContactType::PERSON);
        else
            handleError(outcome.error, outcome.stack);
    }
    if (onComplete)
        onComplete();
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> ToggleMuteContactsAction::reduce()
{
    QList<ContactState> toMute;
    QList<MutedNotificationData> entries;
    QList<ContactState> toUnmute;
    QStringList unmuteIds;
    for (const ContactState &contact : contacts) {
        // Both lists are filled before the first request, from the contacts as passed in: with A
        // muted and B not, B goes to the mute call and A to the unmute call. Testing again after
        // the first call could pick B for unmuting as well.
        if (isMuted(contact)) {
            toUnmute.append(contact);
            unmuteIds.append(contact.serverId);
        } else {
            toMute.append(contact);
            entries.append(MutedNotificationData { .serverId = contact.serverId,
                                                   .type = senderTypeOf(contact) });
        }
    }
    if (!entries.isEmpty()) {
        CallOutcome<> outcome;
        co_await ContactsHttpAPI::muteContacts(entries, outcome.failure(), outcome.success());
        if (outcome.succeeded())
            co_await applyMuting(&store(), toMute, true);
        else
            handleError(outcome.error, outcome.stack);
    }
    if (!unmuteIds.isEmpty()) {
        CallOutcome<> outcome;
        co_await ContactsHttpAPI::unmuteContacts(unmuteIds, outcome.failure(), outcome.success());
        if (outcome.succeeded())
            co_await applyMuting(&store(), toUnmute, false);
        else
            handleError(outcome.error, outcome.stack);
    }
    if (onComplete)
        onComplete();
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> UpdateBlockedContactListAction::reduce()
{
    CallOutcome<QList<ContactInfoResponse>> outcome;
    co_await ContactsHttpAPI::getBlockedContacts(outcome.failure(), outcome.success());
    // Without an answer nothing local may change: taken for an empty list, it would turn each
    // locally blocked contact into a PERSON. `onComplete` still runs, so a caller that waits for
    // the end hears of it.
    if (!outcome.succeeded()) {
        if (outcome.failed())
            logError(outcome.error, outcome.stack);
        if (onComplete)
            onComplete();
        co_return std::nullopt;
    }
    const QList<ContactInfoResponse> &blocked = *outcome.value;
    if (loadAvatars) {
        QSet<QString> seen;
        for (const ContactInfoResponse &user : blocked) {
            // Users without a picture are passed over, and an id that several users share is
            // queued once.
            if (!user.avatarId || user.avatarId->isEmpty() || seen.contains(*user.avatarId))
                continue;
            seen.insert(*user.avatarId);
            AvatarCacheMixin::queueDownload(*user.avatarId);
        }
    }
    QStringList ids;
    for (const ContactInfoResponse &user : blocked)
        ids.append(user.serverId);

    const ContactDAO rows;
    // Holds copies, so the dispatches below cannot disturb the loop over it. If the service lists
    // A and B while B and C are blocked here, A becomes BLOCKED, B is skipped as it has the type
    // already, and C becomes PERSON.
    QList<std::pair<ContactState, ContactType>> changes;
    for (const ContactRef &contact : contactList().findByIds(ids))
        changes.append({ *contact, ContactType::BLOCKED });
    for (const ContactRef &contact : contactList().allContacts()) {
        if (contact->type == ContactType::BLOCKED && !ids.contains(contact->serverId))
            changes.append({ *contact, ContactType::PERSON });
    }
    for (const auto &[contact, type] : changes) {
        if (contact.type == type)
            continue;
        ColumnMap fields;
        fields.set(QStringLiteral("type"), enumText(type));
        co_await rows.updateFields(contact.serverId, std::move(fields));
        ContactState changed = contact;
        changed.type = type;
        store().dispatch(UpdateContactReducer({ .contact = std::move(changed) }));
    }

    QList<ContactState> add;
    for (const ContactInfoResponse &user : blocked)
        add.append(
            ContactState::fromResponse(user.serverId, user.personalId, user.alias, user.avatarId));
    // Entries the service no longer lists (unblocked on another device) leave the list.
    QList<ContactState> remove;
    for (const ContactRef &entry : contactList().blocked) {
        if (!ids.contains(entry->serverId))
            remove.append(*entry);
    }
    store().dispatch(UpdateBlockedContactListReducer({ .add = add, .remove = remove }));
    store().dispatch(
        UpdateContactListReducer({ .contacts = contactStatesOf(contactList().allContacts()) }));
    if (onComplete)
        onComplete();
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> UpdateMutedContactsAction::reduce()
{
    CallOutcome<QList<MutedNotificationData>> outcome;
    co_await ContactsHttpAPI::getMutedContacts(outcome.failure(), outcome.success());
    // A missing answer must not count as an empty list, which would unmute each muted contact.
    if (!outcome.succeeded()) {
        if (outcome.failed())
            logError(outcome.error, outcome.stack);
        co_return std::nullopt;
    }
    QSet<QString> muted;
    for (const MutedNotificationData &entry : *outcome.value)
        muted.insert(entry.serverId);
    const ContactDAO rows;
    // A copy: the reducers below replace the store's list.
    const ContactList all = contactList().allContacts();
    for (const ContactRef &contact : all) {
        const bool wanted = muted.contains(contact->serverId);
        // The comparison works both ways: a contact muted here but absent from the service's list
        // is unmuted, a listed one is muted, and one that agrees costs no write.
        if (wanted == isMuted(*contact))
            continue;
        // The entry may have changed since the copy: only its option is set.
        ContactChange change;
        change.setOption("isMuted", wanted);
        co_await rows.change(contact->serverId, change);
        store().dispatch(ChangeContactReducer({ .id = contact->serverId, .change = change }));
    }
    co_return std::nullopt;
}

} // namespace vx
