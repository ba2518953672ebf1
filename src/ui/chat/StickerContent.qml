import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Chat

// A sticker without a bubble: its picture in a box of its ratio (wide ones 0.3025 of the width,
// others 150 high), a loading box while its file is missing and being fetched, the sticker error
// for a bad reference, a file that could not be fetched or an undecodable file; the time and marks on a small badge at the bottom right. A
// tap opens its pack when it has one and its file is there.
Item {
    id: content
    required property MessageContents contents
    property string stickerId
    property string packId
    property bool valid: false
    property bool mine: false
    property real availableWidth: 0
    property string time
    property int status: 0
    property bool pinned: false
    property bool edited: false
    property bool ttl: false
    // Checked again while the file is missing: it arrives by download.
    property var file: check()
    readonly property bool present: valid && file.exists
    readonly property bool failed: valid && !present && file.failed === true
    readonly property real ratio: present ? file.ratio : 2
    readonly property real boxWidth: ratio > 1 ? availableWidth * 0.3025 : 150 * ratio
    readonly property real boxHeight: ratio > 1 ? boxWidth / ratio : 150

    function check() {
        return valid ? contents.stickerFile(stickerId) : { exists: false, ratio: 2, url: "", failed: false }
    }

    objectName: "stickerContent"
    width: !valid || failed ? errorBox.implicitWidth : (present ? boxWidth : 112)
    height: !valid || failed ? errorBox.implicitHeight : (present ? boxHeight : 112)

    Sticker {
        id: picture
        visible: content.present
        anchors.fill: parent
        size: Math.max(content.boxWidth, content.boxHeight)
        present: content.present
        source: content.file.url
        tapHandler: () => content.contents.openStickerPack(content.stickerId, content.packId)
        HoverHandler {
            cursorShape: content.packId.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }
    Item {
        objectName: "stickerLoading"
        visible: content.valid && !content.present && !content.failed
        anchors.fill: parent
        Rectangle {
            x: 10
            y: 10
            width: 92
            height: 92
            radius: 20
            color: Theme.withOpacity(Theme.colorScheme.surface, 0.6)
        }
        AdaptiveLoadIndicator {
            anchors.centerIn: parent
            size: 50
        }
    }
    StickerError {
        id: errorBox
        visible: !content.valid || content.failed || picture.broken
        anchors.centerIn: parent
    }
    Timer {
        interval: 1500
        repeat: true
        running: content.valid && !content.present && !content.failed && content.visible
        onTriggered: content.file = content.check()
    }
    // The time and the marks on a dark badge, white whoever sent it: the sticker lies on any
    // background.
    Rectangle {
        objectName: "timeBubble"
        visible: content.time.length > 0
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: marks.implicitWidth + 12
        height: marks.implicitHeight + 6
        radius: 10
        color: Qt.rgba(0, 0, 0, 0.45)
        Row {
            id: marks
            anchors.centerIn: parent
            spacing: 4
            Icon { visible: content.pinned; name: "pin_12"; color: "white" }
            Icon { visible: content.ttl; name: "trash_12"; color: "white" }
            Icon { visible: content.edited; name: "edit_12"; color: "white" }
            Icon {
                visible: content.mine && content.status >= 1
                name: content.status === 1 ? "clock_12"
                    : (content.status === 2 ? "check_12" : "check_double_12")
                color: content.status === 4 ? Theme.lightPrimaryColor : "white"
            }
            Text {
                objectName: "messageTime"
                text: content.time
                textFormat: Text.PlainText
                font.family: Theme.textTheme.titleSmall.font.family
                font.pixelSize: 10
                color: "white"
            }
        }
    }
}
