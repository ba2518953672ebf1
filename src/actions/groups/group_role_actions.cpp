/*
 * Changes who moderates, owns, belongs to or is invited to a group. Each action waits for the
 * group's turn and keeps it until it ends, sends its request, and only then writes the stored row
 * and updates the store. An exception from the request therefore skips every local step and is
 * reported at the end of the action. Except for withdrawn invitations, each change also leaves one
 * service message per person in the group's history, the last of which becomes the group's last
 * message.
 */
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

// For checking before a request, so that the service is not asked to change a group that could not
// be updated here afterwards.
QCoro::Task<> requireRow(QString groupId)
{
    const std::optional<ContactDO> row = co_await ContactDAO().findById(groupId);
    if (!row)
        throw StateError(QStringLiteral("No row for the group"));
}

// The change written into the group's row as it is stored now (its activity stamped); fails
// without a row.
QCoro::Task<> changeRow(QString groupId, ContactChange change)
{
    const std::optional<ContactDO> row = co_await ContactDAO().change(groupId, change, true);
    if (!row)
        throw StateError(QStringLiteral("No row for the group"));
}

// One service message per id, each added to the group's history; the last one.
QCoro::Task<MessageDO> addRoleMessages(StoreRef store, QString groupId, QStringList ids,
                                       l10n::Key text)
{
    // `ids` must hold at least one id, or there is no message to return at the end. The callers
    // return early on an empty list or pass exactly one id.
    std::optional<MessageDO> last;
    for (const QString &id : ids) {
        // Looked up in each round, because the contact list may change while the previous message
        // is being added.
        const QString name = personName(store->state().contactList, id);
        last = MessageDO::createServiceMessage(groupId, l10n::text(text, { name }));
        AddMessageAction add { .message = *last };
        // Awaited one by one, so the messages are added in the order of `ids`: for a and b, the
        // message about b comes second and is the one returned.
        co_await store->dispatchFuture(std::move(add));
    }
    co_return std::move(*last);
}

// The reducers after a change of the group's info that the service messages report.
void showChange(AppStore &store, const QString &groupId, const ContactChange &change,
                const MessageDO &last)
{
    store.dispatch(LiftUpContactReducer({ .id = groupId }));
    store.dispatch(ChangeContactReducer({ .id = groupId, .change = change }));
    // Only the final message of a batch is shown as the last one: three new moderators add three
    // messages, and the third appears here.
    store.dispatch(UpdateLastMsgReducer({ .chatId = groupId,
                                          .lastMsg = LastMessageState::fromModel(last),
                                          .status = MessageStatus::SENT }));
}

// The steps the moderator changes share: the request, then the row's "moderators", the
// messages and the reducers.
QCoro::Task<> changeModerators(StoreRef store, QString groupId, QStringList ids, bool add)
{
    // A refused request throws here, before the row, the history or the store has been touched.
    if (add)
        co_await ChatHttpAPI::addModerators(groupId, ids);
    else
        co_await ChatHttpAPI::deleteModerators(groupId, ids);
    ContactChange change;
    if (add)
        change.addToInfoList("moderators", ids);
    else
        change.removeFromInfoList("moderators", ids);
    // Written before the messages are added: if the row is gone this throws, and no message
    // reports a change that was not stored.
    co_await changeRow(groupId, change);
    const MessageDO last = co_await addRoleMessages(
        store, groupId, ids, add ? l10n::Key::youAddedModerator : l10n::Key::youKickedModerator);
    showChange(*store, groupId, change, last);
}

} // namespace

QCoro::Task<std::optional<AppState>> AddModeratorsAction::reduce()
{
    // Checked before queueing: an empty list would wait for the turn and send a request for
    // nothing, and addRoleMessages needs at least one id.
    if (ids.isEmpty())
        co_return std::nullopt;
    const GroupActionQueue::Turn turn = co_await GroupActionQueue::instance()->acquire(groupId);
    std::exception_ptr failure;
    try {
        co_await changeModerators(&store(), groupId, ids, true);
    } catch (...) {
        failure = std::current_exception();
    }
    // Handled while `turn` is still held, so the next action on the group starts only after the
    // failure has been dealt with.
    if (failure)
        handleError(failure, stackOf(failure));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> DeleteModeratorsAction::reduce()
{
    // An empty list ends here for the same reasons as when adding moderators.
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
        ContactChange change;
        // "admin" holds a single id, so writing the new owner replaces the previous one and no
        // separate removal is needed.
        change.setInfoItem("admin", serverId.toStdString());
        co_await changeRow(groupId, change);
        // A list of one, which meets the need of addRoleMessages for at least one id.
        const QStringList owner { serverId };
        const MessageDO last
            = co_await addRoleMessages(&store(), groupId, owner, l10n::Key::youDelegatedOwner);
        showChange(store(), groupId, change, last);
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
    co_await requireRow(groupId);
    std::exception_ptr failure;
    try {
        // Left empty: what follows a success is simply the code after the wait.
        const SuccessCallback<void> onSuccess;
        co_await ChatHttpAPI::deleteMember(groupId, ids, onSuccess);
        const MessageDO last
            = co_await addRoleMessages(&store(), groupId, ids, l10n::Key::youKickMemberChat);
        ContactChange change;
        // A removed member may also be a moderator, so the ids leave both lists. With members a,
        // b, c and moderator b, removing b leaves a and c and no moderator.
        change.removeFromInfoList("members", ids).removeFromInfoList("moderators", ids);
        // The change can be moved away because the reducers below work from `ids` instead.
        co_await changeRow(groupId, std::move(change));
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
    const std::optional<ContactDO> row = co_await ContactDAO().findById(groupId);
    // Ends quietly before the request, whereas removing members fails when the row is missing.
    if (!row)
        co_return std::nullopt;
    std::exception_ptr failure;
    try {
        co_await ChatHttpAPI::deleteInvite(groupId, ids);
        ContactChange change;
        change.removeFromInfoList("invites", ids);
        co_await changeRow(groupId, std::move(change));
        // No service message is added for a withdrawn invitation, so there is no last message to
        // update.
        store().dispatch(UpdateChatInvitesReducer({ .chatId = groupId, .remove = ids }));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        handleError(failure, stackOf(failure));
    co_return std::nullopt;
}

} // namespace vx
