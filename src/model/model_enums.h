#pragma once

#include "mappers/enum_table.h"

// The model's own enums. Stored in rows and sent on the wire by name: names and order are part of
// the stored format and of the protocol.

namespace vx {

// The kind of an entry of the contact list.
VX_ENUM(ContactType, INVITE_SENT, INVITE_RECEIVED, INVITE_GROUP, INVITE_GROUP_ARCHIVED, PERSON,
        BLOCKED, GROUP, GROUP_ARCHIVED, STATIC, META, TEMPORARY)

// The kind of a chat message.
VX_ENUM(MessageType, TEXT, FILE, IMAGE, VOICE, VIDEO, MEDIA, STICKER, EMOJI, SERVICE, QUOTE, EDIT,
        FORWARD, CALL, LINK_CHANNEL, LINK_CONTACT, OWN_ID)

VX_ENUM(OnlineStatusType, ONLINE, OFFLINE)

// The kind of the extra status line of a contact.
VX_ENUM(ExtendedStatusType, INFO, TYPING_PERSON, TYPING_GROUP)

// The kind of a channel post.
VX_ENUM(PostType, DRAFT, PUBLISHED)

// What the user has done with a post.
VX_ENUM(PostStatus, UNREAD, READ, LIKED, DISLIKED)

} // namespace vx
