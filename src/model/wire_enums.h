#pragma once

#include "mappers/enum_table.h"

// Enums of the server API: they travel on the wire (and some in rows) by their names, spelled
// exactly as the service spells them.

namespace vx {

VX_ENUM(ChannelType, DRAFT, COMMON, PRO)

// The kind of a server event.
VX_ENUM(ServerMessageType, CHANNEL_DELETE, CHANNEL_POST_CREATE, CHANNEL_POST_DELETE,
        CHANNEL_SUBSCRIBE, CHANNEL_UNSUBSCRIBE, CHANNEL_UPDATE_OPTIONS, CHAT_ADD_MODER,
        CHAT_ADD_USER, CHAT_DEL_MODER, CHAT_DEL_USER, CHAT_DELETE, CHAT_LEAVE, CHAT_FILE_MESSAGE,
        CHAT_INVITE_ACCEPT, CHAT_INVITE_REJECT, CHAT_INVITE, CHAT_JOIN_USER, CHAT_MESSAGE_DELETE,
        CHAT_MESSAGE_EDIT, CHAT_MESSAGE, COMMON, CONTACT_DELETE, CONTACT_BLOCK, CONTACT_UNBLOCK,
        ENABLE_NOTIFICATION, DISABLE_NOTIFICATION, DELIVERED, FILE_MESSAGE, INVITE_ACCEPT,
        INVITE_REJECT, INVITE, KEY_PART_EXCHANGE, MESSAGE_DELETE, MESSAGE_EDIT, READ_CONFIRM,
        RTC_ADD_MEMBERS, RTC_ACCEPT, RTC_CANDIDATE, RTC_END_CALL, RTC_HANDSHAKE, RTC_KICK_MEMBERS,
        RTC_MISSED, RTC_OFFER, RTC_REJECT, RTC_CALLBACK, SERVICE, UNKNOWN, UPDATE_AVATAR,
        UPDATE_CHAT_OPTIONS, UPDATE_TID)

// Delivery state of a message; it only moves forward in this order.
VX_ENUM(MessageStatus, STATIC, PENDING, SENT, RECEIVED, READ)

VX_ENUM(MediaType, IMAGE, VIDEO, FILE, VOICE)

VX_ENUM(ContainerType, MESSAGE, CHAT)

VX_ENUM(AuthResultType, AUTH, TOKEN_REFRESH, FAIL)

// Selects the REST path prefix.
VX_ENUM(Service, AUTH, SERVER, CALL_MANAGER)

VX_ENUM(HttpRequestType, GET, PUT, POST, DELETE)

VX_ENUM(SenderType, CONTACT, GROUP_CHAT, CHANNEL)

// The call's state on the media server; the service spells these in camel case.
VX_ENUM(SessionState, created, handshake, inRoom, disconnected)

VX_ENUM(DataChannelEventType, onTrack, onRemoveTrack)

VX_ENUM(CallType, AUDIO, VIDEO, SCREEN_SHARE)

// The object type of a realtime frame body.
VX_ENUM(ObjectType, MESSAGE, CONTACT_STATUS, TYPING_SIGNAL)

} // namespace vx
