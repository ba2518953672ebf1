#pragma once

#include "mappers/enum_table.h"

// Enums of the client's own state. They stay in memory (the settings item type is read from the
// settings asset); their name tables serve logs and lookups like every other enum's.

namespace vx {

// The kind of an item of the settings tree.
VX_ENUM(ItemType, NODE, CHECK, SELECT, LINK, ACTION, SLIDE, TEXT, HEADER, SUBTITLE, RADIO, COLOR,
        LIST)

VX_ENUM(ConnectionStatus, DISCONNECTED, CONNECTING, CONNECTED, SYNCHRONIZATION)

VX_ENUM(AudioPlayerStatus, PLAYED, PAUSED, STOPPED)

VX_ENUM(AudioAsset, SENT_MESSAGE, INCOME_MESSAGE, CALL_RINGTONE, CALL_DIAL, DISCONNECTED, FAILED)

VX_ENUM(CallState, FREE, CONNECTING, DIAL, INCOMING_CALL, CALL_IN_PROGRESS, DISCONNECTED, RESTORED,
        BUSY)

VX_ENUM(CallMemberStatus, DIAL, ACTIVE, BUSY, DISCONNECTED, INCOMING_DIAL)

VX_ENUM(CallDirection, INCOMING, OUTGOING)

VX_ENUM(CallResult, CALL_MISSED, CALL_REJECTED, CALL_CANCELED, BUSY)

VX_ENUM(CameraType, NONE, FRONTAL, MAIN)

VX_ENUM(DownloadStatus, running, complete, undefined, failed, canceled, downloaded)

VX_ENUM(ToastType, MESSAGE, CALL, VIDEO_CALL)

VX_ENUM(CommunicationState, OFFLINE, CONNECTING, PROCESS_OFFLINE, SYNCHRONIZATION, ESTABLISHED)

VX_ENUM(MemberType, OWNER, MODERATOR, MEMBER, INVITED, UNKNOWN_OWNER, UNKNOWN_MODERATOR,
        UNKNOWN_MEMBER, UNKNOWN_INVITED)

VX_ENUM(SmilesTabs, SMILES, EMOJI, GIFS, STICKERS)

VX_ENUM(InputMode, DEFAULT, EDIT, MULTISELECT, PROCESSING, RECORDING, RECORDING_CANCELED,
        RECORDING_HOLD, RECORDING_PAUSED, REPLY)

VX_ENUM(RenderShape, MINE, MINE_LONG, MINE_WITH_AVATAR, FOREIGN, FOREIGN_WITH_AVATAR, FOREIGN_LONG)

// "SUCCESSED" is the established spelling and stays.
VX_ENUM(ConnectionResult, FAILED, SUCCESSED, ALREADY_CONNECTED)

} // namespace vx
