import QtQuick
import Vantrelux.Elements
import Vantrelux.Shell
import Vantrelux.Start

// The frame of the start screens: the window's title bar over the background, the translucent
// panel near the top, the footer picture and, above them, the header and the content column.
// Enter presses the form's default button; Escape asks the screen to go back. A focus scope: the
// field a form focuses takes the keys, else the frame.
FocusScope {
    id: frame
    // The program's own title bar at the top; the content either starts below it or, with
    // `behindTitleBar`, uses the whole window (the splash is centred in it).
    property bool titleBar: true
    property bool behindTitleBar: false
    // Pressed by Enter while the focused item does not take Enter itself.
    property StartButton defaultButton: null
    property bool hasHeader: true
    property bool substrate: true
    property bool footer: true
    // The content scrolls when it is taller than the window.
    property bool scrolling: true
    property Component header: LogoRow {}
    default property alias content: column.data
    readonly property real rightWidth: StartFrame.availableRightWidth(width, 270)
    // Where the page's own content starts: below the title bar unless it lies behind it.
    readonly property real contentTop: page.y
    signal escapePressed

    focus: true
    Keys.onReturnPressed: pressDefault()
    Keys.onEnterPressed: pressDefault()
    Keys.onEscapePressed: frame.escapePressed()
    function pressDefault() {
        const button = frame.defaultButton
        if (button && button.visible && button.enabled && button.opacity > 0)
            button.clicked()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.scaffoldBackground
    }
    Item {
        id: page
        y: frame.titleBar && !frame.behindTitleBar ? bar.height : 0
        width: frame.width
        height: frame.height - y
        Rectangle {
            objectName: "substrate"
            visible: frame.substrate
            anchors.horizontalCenter: parent.horizontalCenter
            y: StartFrame.substrateTop(frame.height, frame.hasHeader)
            width: StartFrame.substrateWidth(frame.rightWidth)
            height: Math.max(0, page.height - y - footerItem.height * 0.5)
            radius: 12
            color: Qt.rgba(Theme.colorScheme.background.r, Theme.colorScheme.background.g,
                           Theme.colorScheme.background.b, 0.8)
        }
        // Two soft hills in the accent at 45 %.
        Item {
            id: footerItem
            objectName: "footer"
            visible: frame.footer
            anchors.bottom: parent.bottom
            width: parent.width
            height: StartFrame.footerHeight(frame.rightWidth, 110)
            clip: true
            opacity: 0.45
            Rectangle {
                x: -parent.width * 0.2
                y: parent.height * 0.35
                width: parent.width * 0.8
                height: parent.height * 2
                radius: height / 2
                color: Theme.primaryColor
            }
            Rectangle {
                x: parent.width * 0.45
                y: parent.height * 0.15
                width: parent.width * 0.8
                height: parent.height * 2
                radius: height / 2
                color: Theme.primaryColor
            }
        }
        Flickable {
            anchors.fill: parent
            contentWidth: width
            contentHeight: body.height
            interactive: frame.scrolling && contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Column {
                id: body
                width: parent.width
                Loader {
                    width: parent.width
                    sourceComponent: frame.header
                }
                Column {
                    id: column
                    width: parent.width
                }
            }
        }
    }
    TitleBar {
        id: bar
        visible: frame.titleBar
        anchors.left: parent.left
        anchors.right: parent.right
    }
}
