import QtQuick
import Vantrelux.Elements

// The picture of a person, group or channel: the stored picture (its thumbnail at 50 or less),
// else the initials on the entry's colour, and for a group without a picture the tiles of up to
// four members with a "+N" badge for the rest. The role's crown and the online dot sit in the
// bottom-right corner unless `hideStatus`.
Item {
    id: avatar
    property real size: 40
    property string imagePath
    property var imageBytes: undefined
    property string thumbnailPath
    property string initials
    // Undefined: the theme's primary colour (its gradient in a gradient theme).
    property var backgroundColor: undefined
    // Undefined: the theme's light primary colour.
    property var textColor: undefined
    // Tiles of a composite, as ContactAvatarState.members gives them; `memberCount` counts all.
    property var members: []
    property int memberCount: members ? members.length : 0
    property bool hideStatus: false
    property string memberType
    property bool online: false
    // Negative: the default shape of the size.
    property real topLeftRadius: -1
    property real topRightRadius: -1
    property real bottomRightRadius: -1
    property real bottomLeftRadius: -1
    readonly property bool hasPicture: imagePath !== "" || Avatars.hasBytes(imageBytes)
    readonly property bool composite: Avatars.showsComposite(hasPicture, memberCount)
    readonly property real textSize: Avatars.defaultAvatarTextSize(size, memberCount)
    readonly property real tl: topLeftRadius >= 0 ? topLeftRadius : size / 2
    readonly property real tr: topRightRadius >= 0 ? topRightRadius : size / 2
    readonly property real br: bottomRightRadius >= 0 ? bottomRightRadius : size / 2
    readonly property real bl: bottomLeftRadius >= 0 ? bottomLeftRadius : size * 0.06

    objectName: "customAvatar"
    width: size
    height: size
    implicitWidth: size
    implicitHeight: size

    Component {
        id: defaultPicture
        RoundedBox {
            objectName: "avatarPlaceholder"
            topLeftRadius: avatar.tl
            topRightRadius: avatar.tr
            bottomRightRadius: avatar.br
            bottomLeftRadius: avatar.bl
            color: avatar.backgroundColor !== undefined ? avatar.backgroundColor : Theme.primaryColor
            gradient: avatar.backgroundColor === undefined && Theme.gradient
            gradientStart: Theme.gradientStart
            gradientEnd: Theme.gradientEnd
            Text {
                anchors.centerIn: parent
                visible: avatar.initials.length > 0
                text: avatar.initials
                textFormat: Text.PlainText
                font.family: Theme.textTheme.bodyLarge.font.family
                font.pixelSize: Math.max(1, avatar.textSize)
                color: avatar.textColor !== undefined ? avatar.textColor : Theme.lightPrimaryColor
            }
            Icon {
                anchors.centerIn: parent
                visible: avatar.initials.length === 0
                name: "plus_24"
                size: avatar.size / 4
                color: avatar.textColor !== undefined ? avatar.textColor : Theme.lightPrimaryColor
            }
        }
    }

    // The user picture.
    ChamferImage {
        objectName: "avatarPicture"
        anchors.fill: parent
        visible: !avatar.composite
        filePath: avatar.thumbnailPath.length > 0 ? avatar.thumbnailPath : avatar.imagePath
        bytes: avatar.thumbnailPath.length > 0 || avatar.imagePath.length > 0 ? undefined
                                                                              : avatar.imageBytes
        topLeftRadius: avatar.tl
        topRightRadius: avatar.tr
        bottomRightRadius: avatar.br
        bottomLeftRadius: avatar.bl
        placeholder: defaultPicture
    }

    // The composite, in the default shape whatever the given corners.
    RoundedBox {
        objectName: "avatarComposite"
        anchors.fill: parent
        visible: avatar.composite
        radius: avatar.size / 2
        bottomLeftRadius: avatar.size * 0.06
        color: Theme.lightPrimaryColor
        Repeater {
            model: avatar.composite ? Math.min(avatar.memberCount, 4) : 0
            Item {
                id: tile
                required property int index
                readonly property var member: avatar.members[index]
                readonly property rect box: Avatars.tile(avatar.memberCount, index, avatar.size)
                readonly property var corners: Avatars.tileRadii(avatar.memberCount, index,
                                                                 avatar.size)
                objectName: "avatarTile"
                x: box.x
                y: box.y
                width: box.width
                height: box.height
                RoundedBox {
                    anchors.fill: parent
                    color: tile.member.color
                    topLeftRadius: tile.corners[0]
                    topRightRadius: tile.corners[1]
                    bottomRightRadius: tile.corners[2]
                    bottomLeftRadius: tile.corners[3]
                }
                ChamferImage {
                    anchors.fill: parent
                    visible: tile.member.picture
                    filePath: tile.member.filePath
                    bytes: tile.member.bytes
                    topLeftRadius: tile.corners[0]
                    topRightRadius: tile.corners[1]
                    bottomRightRadius: tile.corners[2]
                    bottomLeftRadius: tile.corners[3]
                }
                Text {
                    anchors.centerIn: parent
                    visible: !tile.member.picture
                    text: tile.member.initials
                    textFormat: Text.PlainText
                    font.family: Theme.textTheme.bodyLarge.font.family
                    font.pixelSize: Math.max(1, avatar.textSize)
                    color: Theme.lightPrimaryColor
                }
            }
        }
    }

    // "+N" over the fourth tile.
    RoundedBox {
        readonly property rect box: Avatars.moreBadgeRect(avatar.size)
        objectName: "avatarMoreBadge"
        visible: Avatars.showsMoreBadge(avatar.hasPicture, avatar.memberCount)
        x: box.x
        y: box.y
        width: box.width
        height: box.height
        radius: 0
        bottomRightRadius: avatar.size / 2
        color: Theme.withOpacity(Theme.primaryColor, 0.85)
        Text {
            objectName: "avatarMoreText"
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            anchors.rightMargin: avatar.size * 0.04
            text: Avatars.membersAmountToStr(avatar.memberCount)
            textFormat: Text.PlainText
            font.family: Theme.textTheme.titleLarge.font.family
            font.pixelSize: Math.max(1, avatar.textSize * 0.8)
            color: Theme.lightPrimaryColor
        }
    }

    // The role's mark.
    RoundedBox {
        readonly property rect box: Avatars.memberMarkRect(avatar.size)
        objectName: "avatarMemberMark"
        visible: !avatar.hideStatus && Avatars.canDrawMemberStatus(avatar.memberType)
        x: box.x
        y: box.y
        width: box.width
        height: box.height
        radius: box.width / 2
        bottomRightRadius: 0
        color: Avatars.memberColor(avatar.memberType)
        borderWidth: 1
        borderColor: Theme.colorScheme.primaryContainer
        Icon {
            anchors.fill: parent
            anchors.margins: parent.width / 8
            name: Avatars.memberIcon(avatar.memberType)
            size: parent.width * 3 / 4
            color: Theme.colorScheme.primaryContainer
        }
    }

    // The online dot.
    Rectangle {
        readonly property rect box: Avatars.onlineDot(avatar.size)
        objectName: "avatarOnlineDot"
        visible: !avatar.hideStatus && avatar.online
        x: box.x
        y: box.y
        width: box.width
        height: box.height
        radius: width / 2
        color: Avatars.onlineColor
        border.width: 1
        border.color: Theme.colorScheme.primaryContainer
    }
}
