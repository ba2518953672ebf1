#pragma once

#include "model/dto/channel_do.h"
#include "model/dto/contact_do.h"
#include "model/dto/post_do.h"
#include "redux/state/channel_state.h"
#include "redux/state/contact_state.h"

namespace vx::rows {

// The rows stored for states. The option "draft" is never stored. Throws ArgumentError for a
// contact without type or colour.
ContactDO fromContactState(const ContactState &contact);
// The colour as decimal text, none without one.
ChannelDO fromState(const ChannelState &channel);
// Media and metadata as the JSON mapper's text; no metadata stays none.
PostDO fromState(const PostState &post);

} // namespace vx::rows
