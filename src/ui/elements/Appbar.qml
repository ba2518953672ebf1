import QtQuick
import Vantrelux.Elements

// The header bar of the right-panel screens: the back arrow (or `leading`), the title and the
// actions, in the content colour, on `decoration` or else the surface colour, below the window's
// top inset. An action is an entry { icon, onTap, onLongTap } (a compact icon button) or
// { component } (a view shown as it is). The back arrow calls `leadingHandler`, or else asks the
// screen to close itself (`closeRequested`): the screen's connector takes its route off.
Item {
    id: bar
    property var actions: []
    property Component decoration: null
    property bool hideLeading: false
    property real iconSize: 24
    property bool invertBrightness: false
    property Component leading: null
    property string leadingAsset: "arrow_left_24"
    property var leadingHandler: null
    property Component title: null
    property int titleAlignment: Qt.AlignLeft | Qt.AlignVCenter
    property string titleText
    property real topInset: 0
    readonly property color contentColor: {
        const scheme = Theme.colorScheme
        if (invertBrightness)
            return scheme.primaryContainer.a > 0 ? scheme.primaryContainer : scheme.primary
        return scheme.secondaryContainer.a > 0 ? scheme.secondaryContainer : scheme.secondary
    }
    signal closeRequested

    objectName: "appbar"
    width: parent ? parent.width : 0
    implicitHeight: 56 + topInset

    Loader {
        anchors.fill: parent
        sourceComponent: bar.decoration ? bar.decoration : surface
    }
    Component {
        id: surface
        Rectangle {
            color: Theme.colorScheme.surface
        }
    }
    Row {
        id: content
        x: 0
        y: bar.topInset
        height: bar.height - bar.topInset
        Item {
            id: leadingBox
            objectName: "appbarLeading"
            visible: !bar.hideLeading
            width: visible ? leadingLoader.width + 20 : 0
            height: parent.height
            Loader {
                id: leadingLoader
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: bar.leading ? bar.leading : backArrow
            }
        }
        Item {
            objectName: "appbarTitle"
            width: bar.width - leadingBox.width - actionRow.width
            height: parent.height
            Text {
                anchors.fill: parent
                anchors.leftMargin: bar.hideLeading ? 16 : 0
                visible: bar.titleText.length > 0
                text: bar.titleText
                font: Theme.primaryTextTheme.titleLarge.font
                color: bar.contentColor
                horizontalAlignment: bar.titleAlignment & Qt.AlignHorizontal_Mask
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            Loader {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                active: bar.titleText.length === 0 && bar.title !== null
                sourceComponent: bar.title
            }
        }
        Row {
            id: actionRow
            height: parent.height
            Repeater {
                model: bar.actions
                delegate: Loader {
                    required property var modelData
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    sourceComponent: modelData.component ? modelData.component : actionButton
                    onLoaded: if (!modelData.component) item.entry = modelData // qmllint disable type
                }
            }
        }
    }
    Component {
        id: backArrow
        Item {
            objectName: "appbarBack"
            width: bar.iconSize
            height: bar.iconSize
            Icon {
                anchors.centerIn: parent
                name: bar.leadingAsset
                size: bar.iconSize
                color: bar.contentColor
            }
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                cursorShape: Qt.PointingHandCursor
                onClicked: bar.leadingHandler ? bar.leadingHandler() : bar.closeRequested()
            }
        }
    }
    Component {
        id: actionButton
        Item {
            property var entry: ({})
            objectName: "appbarAction"
            width: 40
            height: 40
            Icon {
                anchors.centerIn: parent
                name: parent.entry.icon || ""
                color: bar.contentColor
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: if (parent.entry.onTap) parent.entry.onTap()
                onPressAndHold: if (parent.entry.onLongTap) parent.entry.onLongTap()
            }
        }
    }
}
