/*
 * Removes groups, refreshes their info and edits them, asking the service first wherever it is
 * involved, so that local data changes only after its answer. LeaveGroupsAction splits its list:
 * groups the user owns go to DeleteGroupAction, the others to LeaveGroupAction. When no history is
 * to be kept, both end in DeleteGroupsAction, which clears the row, the messages and the store
 * entries. The caller's completer is passed down through these nested actions, so more than one of
 * them may report to it.
 */
#include "actions/groups/group_leave_actions.h"

#include "actions/contacts/sync_actions.h"
#include "actions/groups/avatar_cache.h"
#include "actions/messages/message_actions.h"
#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "http/base/api_exceptions.h"
#include "http/base/call_outcome.h"
#include "http/chat_http_api.h"
#include "l10n/s.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux/store.h"
#include "services/notices.h"
#include "services/services.h"
#include "system/logger.h"

namespace vx {

namespace {

bool isSelected(const ContactListState &list, const QString &id)
{
    // With no chat selected this is false for every id.
    return list.selectedContact && (*list.selectedContact)->serverId == id;
}

// A value that is not an array gives an empty list and elements that are not strings are left out,
// so odd info yields fewer ids instead of an exception.
QStringList infoIds(const ContactState &contact, const char *key)
{
    QStringList ids;
    const Json list = contact.getInfoOrDefault(key);
    if (list.is_array()) {
        for (const Json &id : list) {
            if (id.is_string())
                ids.append(QString::fromStdString(id.get<std::string>()));
        }
    }
    return ids;
}

// An exception_ptr reveals its type only when rethrown. A bad request or a not-found answer counts
// as the service refusing the leave; anything else, a lost connection for instance, does not.
bool isLeaveRefusal(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const BadRequestException &) {
        return true;
    } catch (const NotFoundException &) {
        return true;
    } catch (...) {
    }
    return false;
}

void toast(const QString &text)
{
    // Without a notices service the text is dropped silently.
    if (const std::shared_ptr<UiNotices> notices = optionalService<UiNotices>())
        notices->toast(text);
}

} // namespace

// The parameters are taken by value so that they live in the coroutine across its waits. The
// database is cleared before the store: if a removal throws, the chat stays in the list and the
// completer is not told yes.
QCoro::Task<> AbstractDeleteContactsAction::onSuccess(ContactState contact,
                                                      std::optional<BoolCompleter> completer)
{
    const QString id = contact.serverId;
    // Read before the first wait and before the reducers run, since either may change the
    // selection.
    const bool wasOpen = isSelected(contactList(), id);
    co_await ContactDAO().remove(id);
    const QStringList ids { id };
    co_await MessageDAO().deleteAllByChatIds(ids);
    store().dispatch(DeleteMessagesByChatIdsReducer({ .chatIds = ids }));
    store().dispatch(DeleteContactsReducer({ .ids = ids }));
    if (contact.isGroupExtended() && wasOpen)
        toast(S::deletedChatMessage());
    completeWith(completer, true);
}

void AbstractDeleteContactsAction::onFailure(const std::exception_ptr &error,
                                             const QStringList &stack,
                                             const std::optional<BoolCompleter> &completer) const
{
    completeWith(completer, false);
    handleError(error, stack);
}

QCoro::Task<std::optional<AppState>> DeleteGroupsAction::reduce()
{
    QStringList ids;
    for (const ContactState &contact : contacts)
        ids.append(contact.serverId);
    for (const QString &id : ids) {
        // Looked up again for each id, because the list may have changed during the previous
        // removal. An id that is no longer in it is skipped.
        const std::optional<ContactRef> found = contactList().findById(id);
        if (found)
            co_await onSuccess(**found, completer);
    }
    // Compared with the selection as it is now, since the user may have opened another chat while
    // the removals ran.
    if (contactList().selectedContact && ids.contains((*contactList().selectedContact)->serverId)) {
        CloseConversation close;
        co_await store().dispatchFuture(std::move(close));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> LeaveGroupAction::reduce()
{
    const QString own = user().serverId;
    const QString id = group.serverId;
    // A group whose info no longer lists the user needs no request and goes straight to the local
    // part below.
    if (infoIds(group, "members").contains(own)) {
        std::exception_ptr failure;
        try {
            co_await ChatHttpAPI::deleteSelf(id, saveHistory, own);
        } catch (...) {
            // Carried out of the handler because the branch below has to wait, and co_await is not
            // allowed inside a catch block.
            failure = std::current_exception();
        }
        if (failure) {
            if (isLeaveRefusal(failure)) {
                // The service no longer counts the user as a member: without history the group
                // goes all the same.
                if (!saveHistory) {
                    DeleteGroupsAction remove { .contacts = { group }, .completer = completer };
                    co_await store().dispatchFuture(std::move(remove));
                }
                // A refusal is only logged, while other failures go through handleError.
                logError(failure);
                completeWith(completer, false);
            } else {
                completeWith(completer, false);
                handleError(failure);
            }
            co_return std::nullopt;
        }
    }

    if (saveHistory) {
        const ContactDAO rows;
        std::optional<ContactDO> row = co_await rows.findById(id);
        // Without a stored row there is nothing to archive, and the action still reports yes.
        if (row) {
            const MessageDO notice = MessageDO::createServiceMessage(id, S::youLeftChat());
            AddMessageAction add { .message = notice };
            co_await store().dispatchFuture(std::move(add));
            co_await rows.updateActivityById(id);
            store().dispatch(LiftUpContactReducer({ .id = id }), false);
            LastMessageState last = LastMessageState::fromModel(notice);
            last.status = MessageStatus::SENT;
            store().dispatch(UpdateLastMsgReducer({ .chatId = id, .lastMsg = last }));
            const QStringList ownId { own };
            // Dropping the user's id from "members" also means that leaving the archived group
            // later sends no request, because the membership test above then fails. "moderators"
            // is cleaned too, so that no role outlives the membership.
            ContactChange change;
            change.setType(ContactType::GROUP_ARCHIVED)
                .removeFromInfoList("members", ownId)
                .removeFromInfoList("moderators", ownId);
            co_await rows.change(id, change, true);
            store().dispatch(
                UpdateChatMembersReducer({ .chatId = id, .message = notice, .remove = ownId }));
            store().dispatch(ChangeContactReducer({ .id = id, .change = change }));
        }
    } else {
        DeleteGroupsAction remove { .contacts = { group }, .completer = completer };
        co_await store().dispatchFuture(std::move(remove));
    }
    completeWith(completer, true);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> LeaveGroupsAction::reduce()
{
    const std::optional<ContactRef> &selected = contactList().selectedContact;
    if (selected) {
        // A copy of the id, compared with each group; the conversation is closed before the first
        // group is handled.
        const QString open = (*selected)->serverId;
        if (std::any_of(groups.begin(), groups.end(),
                        [&open](const ContactState &g) { return g.serverId == open; })) {
            CloseConversation close;
            co_await store().dispatchFuture(std::move(close));
        }
    }
    const QString own = user().serverId;
    // Each dispatch is awaited, so the groups are handled one after another.
    for (const ContactState &group : groups) {
        const Json admin = group.getInfoOrDefault("admin");
        // An admin entry that is not a string never matches, and such a group is left instead of
        // deleted.
        if (admin.is_string() && QString::fromStdString(admin.get<std::string>()) == own) {
            DeleteGroupAction remove { .group = group, .completer = completer };
            co_await store().dispatchFuture(std::move(remove));
        } else {
            LeaveGroupAction leave { .group = group,
                                     .saveHistory = saveHistory,
                                     .completer = completer };
            co_await store().dispatchFuture(std::move(leave));
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> DeleteGroupAction::reduce()
{
    CallOutcome<> outcome;
    // A not-found answer is recorded as a named case instead of a failure, which is why the test
    // below accepts a non-empty case name as well as success.
    NotFoundCases cases { .onNotFound = outcome.onCase(QStringLiteral("notFound")) };
    co_await ChatHttpAPI::deleteChat(group.serverId, outcome.failure(), outcome.success(),
                                     std::move(cases));
    if (outcome.succeeded() || !outcome.caseName.isEmpty()) {
        DeleteGroupsAction remove { .contacts = { group }, .completer = completer };
        co_await store().dispatchFuture(std::move(remove));
    } else if (outcome.failed()) {
        completeWith(completer, false);
        handleError(outcome.error, outcome.stack);
    }
    co_return std::nullopt;
}

void UpdateGroupInfoAction::handleFailure(const std::exception_ptr &error,
                                          const QStringList &stack) const
{
    if (onFailure)
        onFailure();
    handleError(error, stack);
}

QCoro::Task<std::optional<AppState>> UpdateGroupInfoAction::reduce()
{
    CallOutcome<ChatDO> outcome;
    // Not found and forbidden end quietly: the group stays as it is.
    NotFoundForbiddenCases cases;
    co_await ChatHttpAPI::getInfo(groupId, outcome.success(), outcome.failure(), std::move(cases));
    if (outcome.failed()) {
        handleFailure(outcome.error, outcome.stack);
        co_return std::nullopt;
    }
    // Reached with neither result when the service answered not found or forbidden.
    if (!outcome.succeeded())
        co_return std::nullopt;
    std::exception_ptr failure;
    try {
        ChatDO chat = *outcome.value;
        // Someone who has joined may still be on the invitation list: members a and b with
        // invitations b and c leave only c invited.
        chat.invites.removeIf([&chat](const QString &id) { return chat.members.contains(id); });
        // Only the info the service gave: options and type changed meanwhile stay.
        ContactChange change;
        // Held in a variable because items() only refers to its object; a temporary could be gone
        // while the loop still runs.
        const Json info = chat.toContact().getInfo();
        for (const auto &[key, value] : info.items())
            change.setInfoItem(key.c_str(), value);
        // Gives back the row after the change, which is what onSuccess receives. An empty result
        // means there was no row and is turned into a failure.
        const std::optional<ContactDO> row = co_await ContactDAO().change(groupId, change);
        if (!row)
            throw StateError(QStringLiteral("No stored group to refresh"));
        store().dispatch(ChangeContactReducer({ .id = groupId, .change = change }));
        if (onSuccess)
            onSuccess(ContactState::fromModel(*row));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        handleFailure(failure, stackOf(failure));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> UpdateGroupAction::reduce()
{
    std::optional<Json> answer;
    std::exception_ptr failure;
    try {
        answer = co_await ChatHttpAPI::updateChat(chat);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        handleError(failure);
        co_return std::nullopt;
    }
    std::optional<QString> avatarId;
    if (answer && answer->is_object()) {
        // Only a string counts as an id. A null, a missing entry or an answer that is not an
        // object leaves it empty, and the callback still runs.
        const auto found = answer->find("avatarRefId");
        if (found != answer->end() && found->is_string())
            avatarId = QString::fromStdString(found->get<std::string>());
    }
    if (callback)
        callback(avatarId);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> DeleteAvatarAction::reduce()
{
    std::exception_ptr failure;
    try {
        // If the service refuses, this throws and both the cached file and the stored id stay.
        co_await ChatHttpAPI::deleteChatAvatar(groupId);
        const ContactDAO rows;
        std::optional<ContactDO> row = co_await rows.findById(groupId);
        if (row) {
            // The file is found through the id in the row, so it has to go before the change below
            // clears that id.
            AvatarCacheMixin::deleteAvatarFile(
                row->getInfoOrDefault<QString>(QStringLiteral("avatarId")));
            ContactChange change;
            // Stored as JSON null, the same value groupRow writes for a new group without a
            // picture.
            change.setInfoItem("avatarId", nullptr);
            co_await rows.change(groupId, change);
            store().dispatch(ChangeContactReducer({ .id = groupId, .change = change }));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        handleError(failure);
        co_return std::nullopt;
    }
    // Also runs when there was no row to update, since the picture is gone on the service.
    if (callback)
        callback();
    co_return std::nullopt;
}

} // namespace vx
