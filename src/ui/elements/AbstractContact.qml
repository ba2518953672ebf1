import QtQuick
import Vantrelux.Elements

// The frame of the list rows: the avatar on the left, the title over the subtitle in the middle
// and a tail of two parts on the right; at least `minHeight` and at most the avatar's size + 80
// high, on the selection colour when selected, dimmed when disabled. The title is cut with Qt's
// own elision.
Item {
    id: row
    property bool isEnabled: true
    property bool isSelected: false
    property real minHeight: 60
    property real avatarSize: 50
    property string title
    property textStyle titleStyle: isEnabled ? Theme.primaryTextTheme.bodyLarge
                                             : Theme.primaryTextTheme.bodyMedium
    property Component avatar: null
    property Component subtitle: null
    property Component tailTop: null
    property Component tailBottom: null
    readonly property alias titleItem: titleText

    objectName: "abstractContact"
    implicitWidth: 320
    implicitHeight: Math.max(minHeight, Math.min(content.implicitHeight + 20,
                                                 ContactRows.maxHeight(avatarSize)))
    opacity: ContactRows.enabledOpacity(isEnabled)
    Behavior on opacity {
        NumberAnimation { duration: ContactRows.opacityAnimationMs() }
    }

    Rectangle {
        objectName: "rowBackground"
        anchors.fill: parent
        // Theme.index: the colour follows a change of theme.
        color: Theme.index >= 0 ? ContactRows.backgroundColor(row.isSelected) : "transparent"
    }
    Row {
        id: content
        x: 5
        y: 10
        width: row.width - 10
        height: row.height - 20
        clip: true

        Loader {
            id: avatarBox
            width: row.avatarSize
            height: row.avatarSize
            sourceComponent: row.avatar
        }
        Column {
            id: middle
            width: Math.max(0, content.width - avatarBox.width - tail.width - 10)
            leftPadding: 5
            rightPadding: 5
            Item {
                width: middle.width - 10
                height: row.avatarSize / 2
                Text {
                    id: titleText
                    objectName: "rowTitle"
                    anchors.bottom: parent.bottom
                    width: parent.width
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: row.titleStyle.font
                    color: row.titleStyle.color
                }
            }
            Loader {
                width: middle.width - 10
                sourceComponent: row.subtitle
            }
        }
        Column {
            id: tail
            leftPadding: 10
            Item {
                width: tailTopBox.implicitWidth
                height: row.avatarSize / 2
                Loader {
                    id: tailTopBox
                    anchors.bottom: parent.bottom
                    anchors.right: parent.right
                    sourceComponent: row.tailTop
                }
            }
            Item {
                width: Math.max(tailTopBox.implicitWidth, tailBottomBox.implicitWidth)
                height: 25
                Loader {
                    id: tailBottomBox
                    anchors.centerIn: parent
                    sourceComponent: row.tailBottom
                }
            }
        }
    }
}
