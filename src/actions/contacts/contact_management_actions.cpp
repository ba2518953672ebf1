/*
 * Carries out what the user does to chats: marking, pinning, renaming, changing pictures and
 * lifetimes, clearing, deleting and reporting. Edits are collected in a ContactChange, written to
 * the stored row first and passed to the store only when that row exists. Picture edits also keep
 * the avatar cache in step, and their file work runs before the row is written. Clearing and
 * deleting end by closing the open conversation if its contact is among the given ones.
 */
#include "actions/contacts/contact_management_actions.h"

#include "actions/contacts/sync_actions.h"
#include "actions/groups/avatar_cache.h"
#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "http/base/call_outcome.h"
#include "http/chat_http_api.h"
#include "http/contacts_http_api.h"
#include "l10n/s.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux/store.h"
#include "redux/store_ref.h"
#include "services/navigator_keys.h"
#include "services/notices.h"
#include "services/services.h"
#include "system/logger.h"
#include "utils/uuid.h"

namespace vx {

namespace {

bool isSelectedAmong(const ContactListState &list, const QStringList &ids)
{
    return list.selectedContact && ids.contains((*list.selectedContact)->serverId);
}

// A missing "avatarId" and the JSON null that pictureChange writes on removal both read as none;
// an empty string would still be returned as an id.
std::optional<QString> avatarIdOf(const ContactDO &row)
{
    const Json id = row.getInfo().value("avatarId", Json());
    if (!id.is_string())
        return std::nullopt;
    return QString::fromStdString(id.get<std::string>());
}

// Writes the change into the chat's row as stored and its entry as held (the open chat's copy
// too), so that what others changed meanwhile, and the open chat's own count, stay.
QCoro::Task<> applyChange(StoreRef store, QString id, ContactChange change)
{
    // The change is passed as a copy here because the store needs it again below. Without a stored
    // row the result is empty and the store stays untouched.
    const std::optional<ContactDO> row = co_await ContactDAO().change(id, change);
    if (row)
        store->dispatch(ChangeContactReducer({ .id = id, .change = std::move(change) }));
}

// The picture of a chat as the user gives it, in the cache file of the avatar id and as a change:
// with bytes under the avatar id and the flag; without them no picture, no avatar id and no
// picture of the user's own.
QCoro::Task<ContactChange> pictureChange(std::optional<QByteArray> avatar, QString id,
                                         bool customAvatar)
{
    // Only the cache file is touched here; the caller still has to apply the returned change, or
    // the row keeps its old picture and avatar id.
    ContactChange change;
    if (avatar && !avatar->isEmpty()) {
        change.setAvatar(avatar)
            .setInfoItem("avatarId", id.toStdString())
            .setOption("customAvatar", customAvatar);
        co_await AvatarCacheMixin::createAvatarFile(id, avatar);
    } else {
        change.setAvatar(std::nullopt)
            .setInfoItem("avatarId", nullptr)
            .setOption("customAvatar", false);
        AvatarCacheMixin::deleteAvatarFile(id);
    }
    co_return change;
}

QCoro::Task<> closeConversation(StoreRef store)
{
    // A named local, since g++ 12 destroys a braced temporary inside co_await twice.
    CloseConversation close;
    co_await store->dispatchFuture(std::move(close));
}

// The complaint of the report dialog; it runs after the action has ended.
QCoro::Task<> sendReport(QString chatId, QString reason, std::function<void()> closeDialog,
                         std::function<void()> endWaiting)
{
    // The outcome has three results: succeeded, failed, or neither when the service does not know
    // the chat. The last one shows no notice and goes straight to endWaiting.
    CallOutcome<> outcome;
    co_await ChatHttpAPI::reportChat(chatId, reason, outcome.failure(), outcome.success());
    const std::shared_ptr<UiNotices> notices = optionalService<UiNotices>();
    if (outcome.succeeded()) {
        if (closeDialog)
            closeDialog();
        if (notices)
            notices->toast(S::reportSent());
        co_return;
    }
    if (outcome.failed()) {
        // Looked up after the request rather than captured before it, as the action that opened
        // the dialog has ended by now.
        if (const std::shared_ptr<AppStore> store = optionalService<AppStore>()) {
            store->showNoConnection();
            logErrorInterceptor(store->logger(), QStringLiteral("ReportContactAction"),
                                outcome.error, outcome.stack);
        }
    }
    // A failure, or a chat the service does not know: the dialog is usable again.
    if (endWaiting)
        endWaiting();
}

} // namespace

QCoro::Task<std::optional<AppState>> ToggleContactMarkAction::reduce()
{
    // Counts of 0 and −1 pass, so marking a chat that is already marked writes −1 again and does
    // not clear it.
    if (contact.unreadCount >= 1)
        co_return std::nullopt;
    ContactChange change;
    change.setOption("mark", -1);
    const std::optional<ContactDO> row
        = co_await ContactDAO().change(contact.serverId, std::move(change));
    // Thrown before the dispatch, so a failed mark leaves the store's count as it was.
    if (!row)
        throw StateError(QStringLiteral("No stored contact to mark"));
    store().dispatch(SetUnreadCountReducer({ .id = contact.serverId, .count = -1, .mark = true }));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> TogglePinChatsAction::reduce()
{
    QStringList ids;
    for (const ContactState &contact : contacts)
        ids.append(contact.serverId);
    const ContactDAO rows;
    // The pins are flipped from the stored rows, not from the contacts passed in, whose options
    // may be outdated; an id without a row drops out.
    std::vector<ContactDO> all = co_await rows.getList();
    std::vector<ContactDO> kept;
    for (ContactDO &row : all) {
        if (ids.contains(row.serverId))
            kept.push_back(std::move(row));
    }
    // Least recent activity first, a missing time counting as 0: times 30, none and 10 are handled
    // as none, 10, 30. Equal times keep the order of the query.
    std::stable_sort(kept.begin(), kept.end(), [](const ContactDO &a, const ContactDO &b) {
        return a.lastActivityTime.value_or(0) < b.lastActivityTime.value_or(0);
    });
    for (const ContactDO &row : kept) {
        // Only the pin: a chat changed while an earlier one was pinned keeps that change.
        ContactChange change;
        // Each chat flips by itself, so a mixed selection stays mixed: a pinned chat is unpinned
        // while one without the option becomes pinned.
        change.setOption("isPined",
                         !row.getOptionsOrDefault<bool>(QStringLiteral("isPined")).value_or(false));
        co_await applyChange(&store(), row.serverId, std::move(change));
    }
    // Read after the loop, so the list handed over already carries the new pins.
    store().dispatch(
        UpdateContactListReducer({ .contacts = contactStatesOf(contactList().allContacts()) }));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> RenameContactAction::reduce()
{
    ContactChange change;
    change.setAlias(alias);
    const std::optional<ContactDO> row = co_await ContactDAO().change(serverId, std::move(change));
    if (!row)
        co_return std::nullopt;
    store().dispatch(RenameContactReducer({ .id = serverId, .alias = alias }));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> UpdateGroupContactAction::reduce()
{
    const std::optional<ContactDO> row = co_await ContactDAO().findById(serverId);
    if (!row)
        co_return std::nullopt;
    // Checked before pictureChange, so that throwing leaves the cache and the database unchanged.
    if (!contactList().findById(serverId))
        throw StateError(QStringLiteral("No contact in the store to update"));
    const bool aliasChanged = row->alias.value_or(QString()) != alias;
    const std::optional<QString> previousId = avatarIdOf(*row);
    // The given id wins, then the stored one, then a new UUID. With "a1" stored and none given,
    // the picture is written under "a1" again.
    const QString id = avatarId ? *avatarId : previousId ? *previousId : uuidV1();
    ContactChange change = co_await pictureChange(avatar, id, customAvatar);
    change.setAlias(alias);
    // Only a different id leaves a file behind: going from "a1" to "b2" deletes "a1". With the
    // same id this would delete the file pictureChange has just written.
    if (previousId && *previousId != id)
        AvatarCacheMixin::deleteAvatarFile(previousId);
    // Saving with the name unchanged keeps the flag as stored; clearing the name sets it to false
    // whatever the caller passed.
    if (aliasChanged)
        change.setOption("customAlias", !alias.isEmpty() && customAlias);
    // A lifetime of 3600 is stored as that number, while 0 or a negative value becomes JSON null.
    change.setOption("messagesLifetimeDuration",
                     messagesLifetime >= 1 ? Json(messagesLifetime) : Json(nullptr));
    co_await applyChange(&store(), row->serverId, std::move(change));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> ChangeAvatarAction::reduce()
{
    const std::optional<ContactDO> row = co_await ContactDAO().findById(serverId);
    if (!row)
        co_return std::nullopt;
    const std::optional<QString> previousId = avatarIdOf(*row);
    const QString id = avatarId ? *avatarId : previousId ? *previousId : uuidV1();
    // The replaced picture, under the one avatar name.
    AvatarCacheMixin::deleteAvatarFile(previousId);
    // Must follow the deletion above: when the stored id is reused, deleting afterwards would
    // remove the new file.
    ContactChange change = co_await pictureChange(avatar, id, customAvatar);
    co_await applyChange(&store(), row->serverId, std::move(change));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> UpdateClearHistoryDurationAction::reduce()
{
    ContactChange change;
    // Stored as the number given, 0 included, where UpdateGroupContactAction writes null.
    change.setOption("messagesLifetimeDuration", duration);
    co_await applyChange(&store(), chatId, std::move(change));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> ClearChatHistoryAction::reduce()
{
    QStringList ids;
    for (const ContactState &contact : contacts)
        ids.append(contact.serverId);
    // The rows go before the store's copies, so if this throws, the store still shows the
    // messages.
    co_await MessageDAO().deleteAllByChatIds(ids);
    store().dispatch(DeleteMessagesByChatIdsReducer({ .chatIds = ids }));
    store().dispatch(ClearContactHistoryReducer({ .chatIds = ids }));
    if (isSelectedAmong(contactList(), ids))
        co_await closeConversation(&store());
    completeWith(completer, true);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> DeleteContactsAction::reduce()
{
    QStringList ids;
    for (const ContactState &contact : contacts)
        ids.append(contact.serverId);
    for (const QString &id : ids) {
        // Looked up anew for each id, because the awaits of earlier rounds let the store change.
        // An unknown id ends the whole action; contacts deleted before it stay deleted.
        const std::optional<ContactRef> found = contactList().findById(id);
        if (!found) {
            logger().w(QStringLiteral("No contact to delete"));
            completeWith(completer, false);
            co_return std::nullopt;
        }
        // A copy, so the contact outlasts the store's entry while the request and onSuccess run.
        const ContactState contact = **found;
        CallOutcome<> outcome;
        if (contact.isInvite()) {
            const QStringList invitation { id };
            co_await ContactsHttpAPI::rejectInvite(invitation, outcome.failure(),
                                                   outcome.success());
        } else {
            const QStringList deleted { contact.serverId };
            co_await ContactsHttpAPI::deleteContacts(deleted, outcome.failure(), outcome.success());
        }
        // A failure does not stop the loop; the next contact is still tried.
        if (outcome.succeeded())
            co_await onSuccess(contact, completer);
        else
            onFailure(outcome.error, outcome.stack, completer);
    }
    if (isSelectedAmong(contactList(), ids))
        co_await closeConversation(&store());
    if (const auto keys = optionalService<NavigatorKeys>()) {
        // The nested panel may be absent, and a page other than the contact profile stays open.
        Navigator *nested = keys->nested();
        if (nested && nested->isCurrent(QStringLiteral("/contactProfile")))
            nested->pop();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> ReportContactAction::reduce()
{
    const std::shared_ptr<UiNotices> notices = optionalService<UiNotices>();
    if (!notices) {
        logger().w(QStringLiteral("No dialog to ask for the reason of a complaint"));
        co_return std::nullopt;
    }
    const QString chatId = contact.serverId;
    // The callback holds only the id, since the dialog may answer after this action is gone. QCoro
    // tasks start when called, so sendReport runs without being awaited.
    notices->showReportContactDialog([chatId](QString reason, std::function<void()> closeDialog,
                                              std::function<void()> endWaiting) {
        sendReport(chatId, std::move(reason), std::move(closeDialog), std::move(endWaiting));
    });
    co_return std::nullopt;
}

} // namespace vx
