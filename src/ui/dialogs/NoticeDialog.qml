import QtQuick
import Vantrelux.Elements
import Vantrelux.Dialogs

// A notice: each title in the large title style (2 lines), each subtitle in the body style
// (10 lines), and one "Got it" button that closes it. A notice with buttons of its own puts them
// in `buttons` and sets `gotIt` off.
VxDialog {
    id: notice
    property var titles: []
    property var subTitles: []
    property bool gotIt: true

    objectName: "noticeDialog"

    Repeater {
        model: notice.titles
        DialogText {
            required property string modelData
            objectName: "noticeTitle"
            text: modelData
            style: Theme.primaryTextTheme.titleLarge
        }
    }
    Repeater {
        model: notice.subTitles
        DialogText {
            required property string modelData
            objectName: "noticeText"
            text: modelData
            maxLines: 10
        }
    }
    buttons: [
        ColoredNonAccentButton {
            objectName: "gotItButton"
            visible: notice.gotIt
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            text: Texts.gotItButton
            pressHandler: () => notice.done(true)
        }
    ]
}
