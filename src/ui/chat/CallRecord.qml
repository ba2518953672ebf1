import QtQuick
import Vantrelux.Connectors
import Vantrelux.Dialogs
import Vantrelux.Elements

// A call record: the call's text, the members, an arrow (up-right for own calls, down-left for
// others, coloured by success) with the time and the subtext, and the call icon at the right. A
// primary click opens the call-back entry ("Call" or "Video call") when the chat can be called.
ContextMenu {
    id: record
    required property MessageContents contents
    property string text
    property string membersText
    property string subtext
    property string callType: "AUDIO"
    property string arrow
    property int arrowColor: 4
    property bool mine: false
    property string time
    property real maxWidth: 300
    readonly property color faded: mine ? Qt.rgba(1, 1, 1, 0.5) : Theme.textTheme.titleSmall.color
    readonly property color arrowTint: [Theme.lightPrimaryColor, Theme.colorScheme.secondary,
                                        "#21b490", Theme.colorScheme.error,
                                        mine ? Theme.colorScheme.secondary : Theme.icon][arrowColor]

    objectName: "callRecord"
    openOnPrimaryPress: true
    beforeOpen: () => record.contents.callBackEntries(record.callType).length > 0
    entryBuilder: () => [record.contents.callBackEntries(record.callType).map(entry => ({
        icon: entry.icon,
        title: entry.title,
        onTap: () => record.contents.callBack(record.callType)
    }))]
    width: implicitWidth
    height: implicitHeight

    Row {
        spacing: 10
        topPadding: 5
        bottomPadding: 5
        Column {
            id: texts
            width: Math.min(implicitWidth, record.maxWidth - 34)
            spacing: 2
            Text {
                objectName: "callText"
                width: Math.min(implicitWidth, record.maxWidth - 34)
                text: record.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.textTheme.bodyLarge.font
                color: record.mine ? "white" : Theme.textTheme.bodyLarge.color
            }
            Text {
                visible: record.membersText.length > 0
                text: record.membersText
                textFormat: Text.PlainText
                font: Theme.textTheme.titleSmall.font
                color: record.faded
            }
            Row {
                spacing: 5
                Icon {
                    objectName: "callArrow"
                    anchors.verticalCenter: parent.verticalCenter
                    name: record.arrow.length > 0 ? record.arrow : "arrow_bottom_left_16"
                    size: 12
                    color: record.arrowTint
                }
                Text {
                    objectName: "messageTime"
                    visible: record.time.length > 0
                    text: record.time
                    textFormat: Text.PlainText
                    font.family: Theme.textTheme.titleSmall.font.family
                    font.pixelSize: 14
                    color: record.mine ? Theme.colorScheme.secondary
                                       : Theme.textTheme.titleSmall.color
                }
                Text {
                    visible: record.subtext.length > 0
                    text: record.subtext
                    textFormat: Text.PlainText
                    font: Theme.textTheme.titleSmall.font
                    color: record.faded
                }
            }
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "call_24"
            color: record.mine ? Qt.rgba(1, 1, 1, 0.5) : Theme.primaryColor
        }
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
