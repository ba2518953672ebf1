/*
 * Brings contact changes into the contact table, the stored messages and the store: blocking,
 * muting, deletion and new avatars. Blocking and muting each have an abstract base that walks the
 * listed ids and changes one field per row, while the derived classes supply the value or the way
 * the content is read. These lists are parsed before the first write, so malformed content throws
 * with nothing changed and the message uncommitted. Only avatar updates are also taken from other
 * users.
 */
#include "ws/processors/contact_processors.h"

#include "actions/account/account_actions.h"
#include "actions/contacts/contact_avatar_actions.h"
#include "app_context/app_context_holder.h"
#include "model/wire/contacts.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux/store.h"
#include "services/navigator_keys.h"
#include "services/services.h"
#include "system/logger.h"

namespace vx {

namespace {

QStringList idList(const std::optional<QString> &content)
{
    // One bad entry rejects the whole list: ["a", 5] throws instead of yielding "a", whereas []
    // gives no ids. Text that is not JSON throws from the parser.
    if (!content)
        throw std::invalid_argument("A contact change without content");
    const Json list = Json::parse(content->toStdString());
    if (!list.is_array())
        throw std::invalid_argument("A contact change whose content is no list");
    QStringList ids;
    for (const Json &id : list) {
        if (!id.is_string())
            throw std::invalid_argument("A contact change that lists no ids");
        ids.append(QString::fromStdString(id.get<std::string>()));
    }
    return ids;
}

} // namespace

bool BlockContactProcessor::appliesTo(ContactType type) const
{
    return type == ContactType::PERSON || type == ContactType::TEMPORARY;
}

QCoro::Task<> AbstractBlockContactProcessor::processOwn(ServerMessage message)
{
    const QStringList ids = idList(message.content);
    bool found = false;
    QList<ContactState> changed;
    // One change serves all rows; it carries nothing but the new type, which the derived class
    // supplies.
    ContactChange change;
    change.setType(getTypeToUpdate());
    for (const QString &id : ids) {
        const std::optional<ContactDO> row = co_await _contactDAO.findById(id);
        if (!row)
            continue;
        found = true;
        const std::optional<ContactType> type = row->typeValue();
        // An invite is not retyped but removed together with its messages. The test comes before
        // appliesTo, so no derived class can exempt invites.
        if (type == ContactType::INVITE_SENT || type == ContactType::INVITE_RECEIVED) {
            const QStringList chats { row->serverId };
            _services.store->dispatch(DeleteContactsReducer({ .ids = chats }));
            co_await _messageDAO.deleteAllByChatIds(chats);
            co_await _contactDAO.remove(row->serverId);
            continue;
        }
        if (!type || !appliesTo(*type))
            continue;
        // Only the type: what changed meanwhile in the row and in the state stays.
        const std::optional<ContactDO> updated = co_await _contactDAO.change(row->serverId, change);
        if (!updated)
            continue;
        // Only rows that were really changed are collected. With A a person and B a received
        // invite, blocking both deletes B and puts A alone on the black list.
        changed.append(ContactState::fromModel(*updated));
        _services.store->dispatch(ChangeContactReducer({ .id = row->serverId, .change = change }));
    }
    // The flag is also set for rows that were deleted or left alone, so the list is refreshed as
    // soon as one id was known here.
    if (found)
        _services.store->dispatch(UpdateContactListReducer(
            { .contacts = contactStatesOf(state().contactList.allContacts()) }));
    // The black list follows, as it does when the user blocks on this device.
    if (!changed.isEmpty()) {
        std::optional<QList<ContactState>> add;
        QList<ContactState> remove;
        if (getTypeToUpdate() == ContactType::BLOCKED)
            add = changed;
        else
            remove = changed;
        _services.store->dispatch(
            UpdateBlockedContactListReducer({ .add = add, .remove = remove }));
    }
    co_await commitProcessing(std::move(message));
}

QStringList MuteContactProcessor::retrieveMutedIds(const std::optional<QString> &content) const
{
    if (!content)
        throw std::invalid_argument("A muting without content");
    const auto entries
        = json::read<QList<MutedNotificationData>>(Json::parse(content->toStdString()));
    // Muting lists whole entries rather than bare ids; just the server ids are used.
    QStringList ids;
    for (const MutedNotificationData &entry : entries)
        ids.append(entry.serverId);
    return ids;
}

QStringList UnmuteContactProcessor::retrieveMutedIds(const std::optional<QString> &content) const
{
    return idList(content);
}

QCoro::Task<> AbstractMuteContactProcessor::processOwn(ServerMessage message)
{
    const QStringList ids = retrieveMutedIds(message.content);
    ContactChange change;
    // The derived class decides the value, so muting and unmuting share this loop.
    change.setOption("isMuted", mutedValue());
    for (const QString &id : ids) {
        const std::optional<ContactDO> row = co_await _contactDAO.findById(id);
        // Channels have no contact row: they are muted elsewhere.
        if (!row)
            continue;
        const std::optional<ContactDO> updated = co_await _contactDAO.change(row->serverId, change);
        if (updated)
            _services.store->dispatch(
                ChangeContactReducer({ .id = row->serverId, .change = change }));
    }
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> DeleteContactProcessor::processOwn(ServerMessage message)
{
    const QStringList ids = idList(message.content);
    co_await _contactDAO.deleteList(ids);
    co_await _messageDAO.deleteAllByChatIds(ids);
    _services.store->dispatch(DeleteMessagesByChatIdsReducer({ .chatIds = ids }), false);
    const std::optional<ContactRef> &selected = state().contactList.selectedContact;
    // Worked out before the reducer below runs, because the selection is read from the state,
    // which deleting the contacts changes.
    const bool open = selected && ids.contains((*selected)->serverId);
    _services.store->dispatch(DeleteContactsReducer({ .ids = ids }));
    if (open) {
        // The deleted chat must not stay on screen: the root goes back to the split view, then the
        // nested navigator to the idle screen. The service and either navigator may be absent.
        if (const std::shared_ptr<NavigatorKeys> keys = optionalService<NavigatorKeys>()) {
            if (Navigator *root = keys->root())
                root->popUntil(QStringLiteral("/splitView"));
            if (Navigator *nested = keys->nested())
                nested->popUntil(QStringLiteral("/idleScreen"));
        }
    }
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> UpdateAvatarProcessor::processOwn(ServerMessage message)
{
    // A message without content passes on an absent avatarId and is not an error.
    ActualizeOwnAvatar actualize { .avatarId = message.content };
    co_await _services.store->dispatchFuture(std::move(actualize));
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> UpdateAvatarProcessor::processForeign(ServerMessage message)
{
    const QString content = message.content.value_or(QString());
    // An unset setting counts as off. In that case only the new id is dispatched, and empty
    // content changes nothing.
    const bool download
        = _services.context->getSetting<bool>(QStringLiteral("updateAvatars")).value_or(false);
    if (download) {
        // Absent and empty content both become no id here, and the action still runs.
        std::optional<QString> avatarId;
        if (!content.isEmpty())
            avatarId = content;
        UpdateAvatarAction update { .serverId = message.sender, .avatarId = avatarId };
        co_await _services.store->dispatchFuture(std::move(update));
    } else if (!content.isEmpty()) {
        UpdateAvatarIdAction update { .serverId = message.sender, .avatarId = content };
        co_await _services.store->dispatchFuture(std::move(update));
    }
    co_await commitProcessing(std::move(message));
}

} // namespace vx
