#pragma once

#include "model/wire_enums.h"
#include "redux/reducer.h"

#include <QString>

#include <optional>

namespace vx {

// Writes the record of an ended voice or video call into the chat's history (status STATIC,
// type CALL), makes it the chat's last message, lifts the chat to the top and stamps its
// activity. An incoming call is sent by its caller (the chat when the caller is unknown), an
// outgoing one by the user.
struct AddCallMessageAction : Action
{
    QString chatId;
    std::optional<QString> callerId;
    // The localized label of the call type.
    QString text;
    std::optional<QString> membersText;
    // The duration, or why the call never connected.
    std::optional<QString> subtext;
    // The call lasted longer than zero.
    bool isSuccessfull = false;
    bool isIncoming = false;
    CallType callType = CallType::AUDIO;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Opens the dialog of the pending callback requests (CallDialogs); without a bound dialog
// service it logs and does nothing.
struct ShowCallbackRequestsAction : Action
{
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
