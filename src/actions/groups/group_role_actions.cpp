#include "actions/groups/group_role_actions.h"

#include "actions/groups/group_action_queue.h"
#include "actions/messages/message_actions.h"
#include "db/dao/contact_dao.h"
#include "http/base/api_call.h"
#include "http/chat_http_api.h"
#include "l10n/text_lookup.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/store.h"
#include "redux/store_ref.h"

namespace vx {

namespace {

// How a service message names a person: the alias of the contact whose server id or personal
// id it is, else the id itself.
QString personName(const ContactListState &contacts, const QString &id)
{
    const std::optional<ContactRef> contact = contacts.findById(id);
    return contact ? (*contact)->alias : id;
}

QStringList infoList(const ContactDO &row, const char *key)
{
    const Json list = row.getInfoOrDefault<Json>(QString::fromLatin1(key)).value_or(Json());
    QStringList ids;
    if (!list.is_array())
        return ids;
    for (const Json &id : list) {
        if (id.is_string())
            ids.append(QString::fromStdString(id.get<std::string>()));
    }
    return ids;
}

QCoro::Task<ContactDO> requireRow(QString groupId)
{
    std::optional<ContactDO> row = co_await ContactDAO().findById(groupId);
    if (!row)
        throw StateError(QStringLiteral("No row for the group"));
    co_return std::move(*row);
}

// One service message per id, each added to the group's history; the last one.
QCoro::Task<MessageDO> addRoleMessages(StoreRef store, QString groupId, QStringList ids,
                                       l10n::Key text)
{
    std::optional<MessageDO> last;
    for (const QString &id : ids) {
        const QString name = personName(store->state().contactList, id);
        last = MessageDO::createServiceMessage(groupId, l10n::text(text, { name }));
        AddMessageAction add { .message = *last };
        co_await store->dispatchFuture(std::move(add));
    }
    co_return std::move(*last);
}

// The reducers after a change of the row's info that the service messages report.
void showChangedRow(AppStore &store, const ContactDO &row, const MessageDO &last)
{
    store.dispatch(LiftUpContactReducer({ .id = row.serverId }));
    store.dispatch(UpdateContactReducer({ .contact = ContactState::fromModel(row) }));
    store.dispatch(UpdateLastMsgReducer({ .chatId = row.serverId,
                                          .lastMsg = LastMessageState::fromModel(last),
                                          .status = MessageStatus::SENT }));
}

// The steps the moderator changes share: the request, then the row's "moderators", the
// messages and the reducers.
QCoro::Task<> changeModerators(StoreRef store, QString groupId, QStringList ids, bool add)
{
    if (add)
        co_await ChatHttpAPI::addModerators(groupId, ids);
    else
        co_await ChatHttpAPI::deleteModerators(groupId, ids);
    ContactDO row = co_await requireRow(groupId);
    if (add)
        row.addArrayItemsToInfo(QStringLiteral("moderators"), ids);
    else
        row.removeArrayItemsFromInfo(QStringLiteral("moderators"), ids);
    co_await ContactDAO().update(row);
    const MessageDO last = co_await addRoleMessages(
        store, groupId, ids, add ? l10n::Key::youAddedModerator : l10n::Key::youKickedModerator);
    showChangedRow(*store, row, last);
}

} // namespace

QCoro::Task<std::optional<AppState>> AddModeratorsAction::reduce()
{
    if (ids.isEmpty())
        co_return std::nullopt;
    const GroupActionQueue::Turn turn = co_await GroupActionQueue::instance()->acquire(groupId);
    std::exception_ptr failure;
    try {
        co_await changeModerators(&store(), groupId, ids, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        handleError(failure, stackOf(failure));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> DeleteModeratorsAction::reduce()
{
    if (ids.isEmpty())
        co_return std::nullopt;
    const GroupActionQueue::Turn turn = co_await GroupActionQueue::instance()->acquire(groupId);
    std::exception_ptr failure;
    try {
        co_await changeModerators(&store(), groupId, ids, false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        handleError(failure, stackOf(failure));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> DelegateOwnerAction::reduce()
{
    const GroupActionQueue::Turn turn = co_await GroupActionQueue::instance()->acquire(groupId);
    std::exception_ptr failure;
    try {
        ChatChanges changes;
        changes.admin = serverId;
        co_await ChatHttpAPI::updateChatByMap(groupId, std::move(changes));
        ContactDO row = co_await requireRow(groupId);
        row.setInfoItem(QStringLiteral("admin"), serverId.toStdString());
        co_await ContactDAO().update(row);
        const QStringList owner { serverId };
        const MessageDO last
            = co_await addRoleMessages(&store(), groupId, owner, l10n::Key::youDelegatedOwner);
        showChangedRow(store(), row, last);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        handleError(failure, stackOf(failure));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> DeleteMembersAction::reduce()
{
    if (ids.isEmpty())
        co_return std::nullopt;
    const GroupActionQueue::Turn turn = co_await GroupActionQueue::instance()->acquire(groupId);
    // Without a row the action fails before the request: the store logs it.
    ContactDO row = co_await requireRow(groupId);
    QStringList members = infoList(row, "members");
    QStringList moderators = infoList(row, "moderators");
    std::exception_ptr failure;
    try {
        const SuccessCallback<void> onSuccess;
        co_await ChatHttpAPI::deleteMember(groupId, ids, onSuccess);
        for (const QString &id : ids) {
            members.removeAll(id);
            moderators.removeAll(id);
        }
        const MessageDO last
            = co_await addRoleMessages(&store(), groupId, ids, l10n::Key::youKickMemberChat);
        Json info = row.getInfo();
        info["members"] = json::write(members);
        info["moderators"] = json::write(moderators);
        row.setInfo(info);
        co_await ContactDAO().update(row);
        store().dispatch(LiftUpContactReducer({ .id = groupId }));
        store().dispatch(
            UpdateChatMembersReducer({ .chatId = groupId, .message = last, .remove = ids }));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        handleError(failure, stackOf(failure));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> DeleteInvitesAction::reduce()
{
    if (ids.isEmpty())
        co_return std::nullopt;
    const GroupActionQueue::Turn turn = co_await GroupActionQueue::instance()->acquire(groupId);
    std::optional<ContactDO> row = co_await ContactDAO().findById(groupId);
    if (!row)
        co_return std::nullopt;
    std::exception_ptr failure;
    try {
        QStringList invites = infoList(*row, "invites");
        co_await ChatHttpAPI::deleteInvite(groupId, ids);
        for (const QString &id : ids)
            invites.removeAll(id);
        row->setInfoItem(QStringLiteral("invites"), json::write(invites));
        co_await ContactDAO().update(*row);
        store().dispatch(UpdateChatInvitesReducer({ .chatId = groupId, .remove = ids }));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        handleError(failure, stackOf(failure));
    co_return std::nullopt;
}

} // namespace vx
