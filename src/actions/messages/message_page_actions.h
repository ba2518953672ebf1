#pragma once

#include "redux/reducer.h"

#include <QString>

#include <optional>

namespace vx {

// One page more of a loaded chat, for the list nearing its oldest shown message: the page is read
// from the database when it is not loaded yet, then AddPageReducer shows it. Nothing past the
// chat's first message.
struct AddPageAction : Action
{
    QString chatId;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Shows the page of the selected chat that holds the message: when the message is older than the
// loaded window, the stored messages from it up to the window are read first. A message of
// another chat, or one no longer stored, is handled as LoadHistoryToMessageReducer handles a
// message it does not find.
struct LoadHistoryToMessageAction : Action
{
    MessageState message;
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
