#pragma once

#include "redux/state/channel_state.h"
#include "redux/state/common_state.h"
#include "redux/state/contact_list_state.h"
#include "redux/state/highlight_state.h"
#include "redux/state/message_state.h"
#include "redux/state/settings_state.h"
#include "redux/state/state_map.h"
#include "redux/state/user_state.h"

namespace vx {

// The whole application state: one value, replaced as a whole by every dispatched change. A copy
// shares every big collection with the original, so "copy with changes" is cheap:
// `AppState next = state; next.user = ...; return next;`.
struct AppState
{
    UserState user;
    ContactListState contactList;
    ChannelListState channelList;
    // Chat id -> the loaded messages of that chat.
    StateMap<ConversationState> conversations;
    // Chat id -> the unsent text of that chat.
    StateMap<DraftState> drafts;
    SettingsState settings;
    HighlightState highlight;
    CommonState common;

    static AppState initialState() { return {}; }

    bool operator==(const AppState &other) const = default;
};

} // namespace vx
