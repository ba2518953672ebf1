/*
 * Turns a finished call into a chat message and opens the callback requests dialog. The message
 * goes through the message action first and is awaited; the chat's last message, its place in the
 * list and its stored activity are then updated to match.
 */
#include "actions/calls/call_record_actions.h"

#include "actions/calls/call_dialogs.h"
#include "actions/messages/message_actions.h"
#include "actions/messages/message_metadata.h"
#include "db/dao/contact_dao.h"
#include "modules/service_registry.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/store.h"
#include "system/logger.h"
#include "utils/clock.h"
#include "utils/uuid.h"

namespace vx {

QCoro::Task<std::optional<AppState>> AddCallMessageAction::reduce()
{
    const QDateTime now = Clock::instance().now();
    Json record = Json::object();
    record["isSuccessfull"] = isSuccessfull;
    // An absent subtext or membersText is written as JSON null, so the record has the same four
    // keys for each call.
    record["subtext"] = subtext ? Json(subtext->toStdString()) : Json();
    record["membersText"] = membersText ? Json(membersText->toStdString()) : Json();
    record["callType"] = enumText(callType).toStdString();
    MessageDO message(chatId, text, now, uuidV1(), metadata::compact(record), MessageStatus::STATIC,
                      MessageType::CALL);
    message.userTime = now;
    message.sender = isIncoming ? callerId.value_or(chatId) : user().serverId;

    // The message is copied rather than moved, because it is read again below as the chat's last
    // message.
    AddMessageAction add { .message = message };
    co_await store().dispatchFuture(std::move(add));
    store().dispatch(UpdateLastMsgReducer({ .chatId = chatId,
                                            .lastMsg = LastMessageState::fromModel(message),
                                            .status = MessageStatus::SENT }));
    store().dispatch(LiftUpContactReducer({ .id = chatId }));
    co_await ContactDAO().updateActivityById(chatId);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> ShowCallbackRequestsAction::reduce()
{
    auto &registry = ServiceRegistry::instance();
    // Checked first because the interface layer supplies the dialogs and may not have bound them
    // yet.
    if (!registry.isReady<CallDialogs>()) {
        logger().w(QStringLiteral("No dialog for the callback requests"));
        co_return std::nullopt;
    }
    registry.get<CallDialogs>()->showCallbackRequests();
    co_return std::nullopt;
}

} // namespace vx
