import QtQuick
import Vantrelux.Elements

// The marks before the time: pin, self-deletion, edit and, in own bubbles, the delivery mark
// (clock while sending, one check once sent, two when delivered, two in the light primary
// colour once read).
Row {
    id: line
    property bool mine: false
    property string time
    property int status: 0
    property bool pinned: false
    property bool edited: false
    property bool ttl: false
    readonly property color markColor: mine ? Theme.colorScheme.secondary : Theme.icon

    spacing: 5
    Icon { objectName: "pinMark"; visible: line.pinned; name: "pin_12"; color: line.markColor }
    Icon { objectName: "ttlMark"; visible: line.ttl; name: "trash_12"; color: line.markColor }
    Icon { objectName: "editedMark"; visible: line.edited; name: "edit_12"; color: line.markColor }
    Icon {
        objectName: "deliveryMark"
        // PENDING, SENT, RECEIVED, READ
        visible: line.mine && line.status >= 1
        name: line.status === 1 ? "clock_12" : (line.status === 2 ? "check_12" : "check_double_12")
        color: line.status === 4 ? Theme.lightPrimaryColor : line.markColor
    }
    Text {
        objectName: "messageTime"
        text: line.time
        textFormat: Text.PlainText
        font.family: Theme.textTheme.titleSmall.font.family
        font.pixelSize: 10
        color: line.mine ? Theme.colorScheme.secondary : Theme.textTheme.titleSmall.color
    }
}
