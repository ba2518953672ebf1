import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The colour chooser of a COLOR item: the tabs Standard, Pastel and Gradient over a row of the
// chosen tab's six colours. The stored colour carries a ring with a check mark and takes no tap;
// a tap on another stores it. The chooser opens on the tab of the stored colour.
Item {
    id: chooser
    required property SettingsListConnector list
    required property string key
    readonly property var selection: list.colorSelection(key)
    property int tab: selection.length === 2 ? selection[0] : 0

    objectName: "colorItem"
    implicitHeight: tabs.height + 85
    implicitWidth: 300

    Row {
        id: tabs
        height: 36
        spacing: 16
        Repeater {
            model: [Texts.colorsTitleStandard, Texts.colorsTitlePastel, Texts.colorsTitleGradient]
            delegate: Item {
                id: tabItem
                required property int index
                required property string modelData
                objectName: "colorTab" + index
                width: tabText.implicitWidth
                height: tabs.height
                Text {
                    id: tabText
                    anchors.verticalCenter: parent.verticalCenter
                    text: tabItem.modelData
                    font.pixelSize: Theme.textTheme.bodyMedium.font.pixelSize
                    font.weight: chooser.tab === tabItem.index ? Font.DemiBold : Font.Normal
                    color: chooser.tab === tabItem.index ? Theme.primaryColor
                                                         : Theme.textTheme.bodyMedium.color
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 2
                    visible: chooser.tab === tabItem.index
                    color: Theme.primaryColor
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: chooser.tab = tabItem.index
                }
            }
        }
    }
    ListView {
        id: colors
        objectName: "colorRow"
        anchors.top: tabs.bottom
        width: parent.width
        height: 85
        orientation: ListView.Horizontal
        clip: true
        model: chooser.list.colorGroup(chooser.tab)
        delegate: Item {
            id: swatch
            required property int index
            required property var modelData
            readonly property bool selected: chooser.selection.length === 2
                                             && chooser.selection[0] === chooser.tab
                                             && chooser.selection[1] === index
            objectName: "colorSwatch" + index
            width: 85
            height: 85
            Rectangle {
                anchors.centerIn: parent
                width: 65
                height: 65
                radius: 32.5
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: swatch.modelData.start }
                    GradientStop { position: 1; color: swatch.modelData.end }
                }
                rotation: 45
            }
            Rectangle {
                anchors.centerIn: parent
                visible: swatch.selected
                width: 65
                height: 65
                radius: 32.5
                color: "transparent"
                border.width: 1.5
                border.color: Theme.lightPrimaryColor
                Icon {
                    anchors.centerIn: parent
                    name: "check_24"
                    color: Theme.lightPrimaryColor
                }
            }
            MouseArea {
                anchors.fill: parent
                enabled: !swatch.selected
                cursorShape: Qt.PointingHandCursor
                onClicked: chooser.list.chooseColor(chooser.key, chooser.tab, swatch.index)
            }
        }
        // The wheel's vertical turn scrolls the row sideways.
        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: event => {
                const room = Math.max(0, colors.contentWidth - colors.width)
                colors.contentX = Math.max(0, Math.min(room, colors.contentX - event.angleDelta.y))
            }
        }
    }
}
