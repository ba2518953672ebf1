import QtQuick
import Vantrelux.Elements
import Vantrelux.Dialogs

// The frame of the program's form dialogs: a title with a close cross, the content, a wide main
// button and an optional back link. While processing (its own flag or the caller's) the button
// shows a load indicator and reacts to nothing, and the back link is hidden. Tab reaches the
// cross, the main button and the back link; Enter presses the main button.
Rectangle {
    id: frame
    default property alias content: body.data
    property string title
    property string subtitle
    property string mainLabel: DialogTexts.next
    property string backLabel: DialogTexts.back
    property var mainHandler: null
    property var mainLongPressHandler: null
    property var backHandler: null
    property bool processing: false
    property color mainColor: "transparent"
    property bool ownProcessing: false
    readonly property bool busy: processing || ownProcessing

    // The dialog closes with this result ("closeButton" from the cross).
    signal done(var result)

    objectName: "dialogContainer"
    radius: 16
    color: Theme.scaffoldBackground
    implicitWidth: Math.max(column.implicitWidth, 412)
    implicitHeight: column.implicitHeight
    Keys.onReturnPressed: if (!frame.busy) frame.runHandler(frame.mainHandler)
    Keys.onEnterPressed: if (!frame.busy) frame.runHandler(frame.mainHandler)

    function runHandler(handler) {
        if (!handler)
            return
        ownProcessing = true
        try {
            handler()
        } finally {
            ownProcessing = false
        }
    }

    Column {
        id: column
        width: parent.width

        Item {
            objectName: "dialogHeader"
            width: parent.width
            height: Math.max(45, titles.implicitHeight) + 10

            Column {
                id: titles
                anchors.centerIn: parent
                width: parent.width - 100
                BodyText {
                    objectName: "dialogTitle"
                    style: Theme.primaryTextTheme.titleLarge
                    visible: frame.title.length > 0
                    text: frame.title
                }
                BodyText {
                    objectName: "dialogSubtitle"
                    style: Theme.textTheme.titleMedium
                    visible: frame.subtitle.length > 0
                    text: frame.subtitle
                }
            }
            Item {
                objectName: "dialogCross"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 50
                height: 45
                activeFocusOnTab: true
                Keys.onReturnPressed: frame.done("closeButton")
                Keys.onSpacePressed: frame.done("closeButton")
                Icon {
                    anchors.centerIn: parent
                    name: "cross_24"
                    size: 16
                }
                FocusRing {}
                MouseArea {
                    objectName: "dialogClose"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: frame.done("closeButton")
                }
            }
        }
        Item {
            id: body
            objectName: "dialogBody"
            width: parent.width
            implicitHeight: childrenRect.height
            height: implicitHeight
        }
        Item {
            width: 1
            height: 20
        }
        Item {
            objectName: "dialogMainButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 372
            height: 50
            activeFocusOnTab: !frame.busy
            Keys.onReturnPressed: frame.runHandler(frame.mainHandler)
            Keys.onEnterPressed: frame.runHandler(frame.mainHandler)
            Keys.onSpacePressed: frame.runHandler(frame.mainHandler)
            FocusRing {}
            AccentFill {
                anchors.fill: parent
                visible: frame.mainColor.a === 0
            }
            Rectangle {
                anchors.fill: parent
                visible: frame.mainColor.a !== 0
                color: frame.mainColor
            }
            Text {
                objectName: "dialogMainLabel"
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                visible: !frame.busy
                text: frame.mainLabel.toUpperCase()
                font: Theme.textTheme.labelLarge.font
                color: Theme.buttonText
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.PlainText
            }
            AdaptiveLoadIndicator {
                objectName: "dialogMainProgress"
                anchors.centerIn: parent
                visible: frame.busy
                size: 25
                color: Theme.buttonText
            }
            MouseArea {
                objectName: "dialogMainArea"
                anchors.fill: parent
                enabled: !frame.busy
                cursorShape: Qt.PointingHandCursor
                onClicked: frame.runHandler(frame.mainHandler)
                onPressAndHold: frame.runHandler(frame.mainLongPressHandler)
            }
        }
        Item {
            width: 1
            height: 10
            visible: backLink.visible
        }
        Item {
            id: backLink
            objectName: "dialogBack"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !!frame.backHandler && !frame.busy
            width: 372
            height: 50
            activeFocusOnTab: visible
            Keys.onReturnPressed: frame.backHandler()
            Keys.onSpacePressed: frame.backHandler()
            FocusRing {}
            Text {
                objectName: "dialogBackLabel"
                anchors.fill: parent
                text: frame.backLabel.toUpperCase()
                font.family: Theme.textTheme.bodyLarge.font.family
                font.pixelSize: Theme.textTheme.bodyLarge.font.pixelSize - 2
                font.weight: Math.min(Theme.textTheme.bodyLarge.font.weight + 200, 900)
                color: Theme.textTheme.bodyLarge.color
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.PlainText
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: if (frame.backHandler) frame.backHandler()
            }
        }
        Item {
            width: 1
            height: 20
        }
    }
}
