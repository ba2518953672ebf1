import QtQuick
import Vantrelux.Elements

// The avatar of one contact of the list, from its connector's state: the cached picture, which
// the connector writes when it is missing, else the initials on the contact's colour.
CustomAvatar {
    required property ContactAvatarState avatarState

    objectName: "contactAvatar"
    size: avatarState.size
    imagePath: avatarState.imagePath
    imageBytes: avatarState.imageBytes
    thumbnailPath: avatarState.thumbnailPath
    initials: avatarState.initials
    backgroundColor: avatarState.color
    members: avatarState.members
    memberCount: avatarState.memberCount
    hideStatus: avatarState.hideStatus
    memberType: avatarState.memberType
    online: avatarState.online
}
