#include "actions/contacts/read_confirmation_actions.h"

#include "actions/messages/message_actions.h"
#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "http/base/call_outcome.h"
#include "http/message_http_api.h"
#include "model/dto/contact_do.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux/store.h"
#include "redux/store_ref.h"
#include "services/app_activity.h"
#include "services/notifications_bridge.h"
#include "services/services.h"
#include "system/logger.h"

#include <algorithm>

namespace vx {

namespace {

// Whether the user sees the selected chat: the window is active and no access code stands
// before it. Without anyone to tell (no window either) it counts as seen.
bool selectedChatIsSeen()
{
    const std::shared_ptr<AppActivity> activity = optionalService<AppActivity>();
    return !activity || (activity->isWindowActive() && !activity->isLocked());
}

// The chat reads as read: its mark and unread count become 0 in its row and in the store; then
// the badges follow the total and the chat's toasts close.
QCoro::Task<> markChatRead(StoreRef store, ContactState chat)
{
    const QString chatId = chat.serverId;
    // Only the mark, into the options as stored now: another writer's keys stay.
    ContactChange change;
    change.setOption("mark", 0);
    co_await ContactDAO().change(chatId, std::move(change));

    store->dispatch(SetUnreadCountReducer({ .id = chatId, .count = 0, .mark = true }));
    const std::shared_ptr<NotificationsBridge> notifications
        = optionalService<NotificationsBridge>();
    if (!notifications)
        co_return;
    const bool withChannels = store->state()
                                  .settings.getValue<bool>(QStringLiteral("showChannelMetaContact"))
                                  .value_or(false);
    if (store->state().contactList.getTotalUnread(withChannels) != 0)
        notifications->setBadgesUnread();
    else
        notifications->setBadgesRead();
    notifications->closeToasts(chatId);
}

} // namespace

QCoro::Task<std::optional<AppState>> ConfirmReadMessageAction::reduce()
{
    // The chat is fixed here: a selection made while this runs does not move it.
    std::optional<ContactState> chat = contact;
    if (!chat) {
        if (!selectedChatIsSeen()) {
            logger().i(QStringLiteral("Read confirmation waits for the window"));
            co_return std::nullopt;
        }
        if (contactList().selectedContact)
            chat = **contactList().selectedContact;
    }
    if (!chat || chat->serverId.isEmpty())
        co_return std::nullopt;
    const QString chatId = chat->serverId;
    const QString own = user().serverId;

    if (!state().conversations.contains(chatId)) {
        // Named first: g++ 12 destroys a braced temporary inside co_await twice.
        LoadContactMessagesAction load { .serverId = chatId };
        co_await store().dispatchFuture(std::move(load));
    }
    QStringList ids;
    if (const ConversationState *conversation = state().conversations.find(chatId)) {
        for (const MessageRef &m : conversation->pagedMessages()) {
            if (m->status == MessageStatus::RECEIVED && m->sender != own)
                ids.append(m->id);
        }
    }
    // The shown pages may not hold every unread message: then the database names them all. The
    // list's entry counts what arrived since the action's copy was made.
    const std::optional<ContactRef> entry = contactList().findById(chatId);
    const int unread = std::max(chat->unreadCount, entry ? (*entry)->unreadCount : 0);
    if (ids.size() < unread)
        ids = co_await MessageDAO().getUnread(chatId, own);

    if (ids.isEmpty()) {
        // Nothing to tell the service; a chat marked unread still reads as read.
        co_await markChatRead(&store(), *chat);
        co_return std::nullopt;
    }

    CallOutcome<> confirmation;
    const AwaitedFailureCallback onFailure = [this](std::exception_ptr error, QStringList stack) {
        logError(error, stack);
    };
    // The ids go to their senders' chat; none is only acknowledged.
    QStringList confirmable;
    OrderedMap<QStringList> notifiable;
    notifiable.insert(chatId, ids);
    co_await MessageHttpAPI::sendReadMessagesConfirmation(
        confirmation.success(), std::move(confirmable), std::move(notifiable), onFailure);
    // A failed confirmation changes nothing here: the next one sends these ids again.
    if (!confirmation.succeeded())
        co_return std::nullopt;
    co_await markChatRead(&store(), *chat);
    store().dispatch(
        DeliveryProtocolReducer({ .ids = ids, .chatId = chatId, .status = MessageStatus::READ }));
    co_await MessageDAO().confirmRead(ids);
    co_return std::nullopt;
}

} // namespace vx
