import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The sticker tab of the smileys bar: the strip of the packs' lead stickers (newest first) after
// the "+" button, over the list of every pack with all its stickers. A tap on a lead sticker
// makes the list jump to its pack; a tap on a sticker of the list sends it. Without packs: "You
// have no stickers" and "Add". Expanded (in the sheet) it asks the sheet to close on a send and
// before the manager opens.
Item {
    id: panel
    required property StickersListConnector connector
    property bool isExpanded: false
    signal closeRequested()

    objectName: "stickersList"

    function manage() {
        if (panel.isExpanded)
            panel.closeRequested()
        panel.connector.manage()
    }

    Component.onCompleted: connector.start()

    Connections {
        target: panel.connector
        function onStickerSent() {
            if (panel.isExpanded)
                panel.closeRequested()
        }
    }

    Column {
        objectName: "noStickerPacks"
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 10
        visible: !panel.connector.hasStickerPacks
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Texts.noStickerPacks
            font: Theme.textTheme.bodyLarge.font
            color: Theme.textTheme.bodyLarge.color
            textFormat: Text.PlainText
        }
        LinkButton {
            objectName: "addStickerPacksButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Texts.addButton
            textAlign: Text.AlignHCenter
            pressHandler: () => panel.manage()
        }
    }

    Item {
        id: strip
        objectName: "stickerStrip"
        visible: panel.connector.hasStickerPacks
        width: parent.width
        height: 43
        ToolbarButton {
            id: manageButton
            objectName: "manageStickersButton"
            keyboard: true
            anchors.verticalCenter: parent.verticalCenter
            asset: "plus_rounded_24"
            circle: true
            size: 33
            leftMargin: 5
            rightMargin: 5
            contentInset: 4.5
            tapHandler: () => panel.manage()
        }
        ListView {
            id: leads
            objectName: "stickerLeads"
            anchors.left: manageButton.right
            anchors.leftMargin: 5
            anchors.right: parent.right
            anchors.rightMargin: 5
            height: parent.height
            orientation: ListView.Horizontal
            spacing: 20
            clip: true
            model: panel.connector.strip
            delegate: Item {
                id: lead
                required property var modelData
                required property int index
                width: 33
                height: leads.height
                Sticker {
                    objectName: "leadSticker"
                    anchors.verticalCenter: parent.verticalCenter
                    size: 33
                    placeholderInset: 0
                    source: lead.modelData.sticker.url
                    present: lead.modelData.sticker.present
                    valid: lead.modelData.sticker.valid
                    tapHandler: () => packs.positionViewAtIndex(lead.index, ListView.Beginning)
                }
            }
            // A wheel turned over the strip moves it sideways.
            WheelHandler {
                acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                orientation: Qt.Vertical
                onWheel: event => {
                    const delta = event.angleDelta.y !== 0 ? event.angleDelta.y : event.angleDelta.x
                    const most = Math.max(0, leads.contentWidth - leads.width)
                    leads.contentX = Math.max(0, Math.min(most, leads.contentX - delta))
                    event.accepted = true
                }
            }
        }
    }

    ListView {
        id: packs
        objectName: "stickerPacks"
        visible: panel.connector.hasStickerPacks
        anchors.top: strip.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        model: panel.connector.packs
        delegate: Column {
            id: entry
            required property string packId
            required property string count
            required property var stickers
            objectName: "stickerPackSection"
            x: 10
            width: packs.width - 20
            topPadding: 8
            bottomPadding: 8
            spacing: 2
            Text {
                width: parent.width
                text: entry.packId
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.textTheme.titleSmall.font
                color: Theme.textTheme.titleSmall.color
                textFormat: Text.PlainText
            }
            Text {
                width: parent.width
                text: entry.count
                font: Theme.textTheme.bodySmall.font
                color: Theme.hintText
                textFormat: Text.PlainText
            }
            Flow {
                width: parent.width
                spacing: 6.9
                topPadding: 4
                Repeater {
                    model: entry.stickers
                    delegate: Sticker {
                        id: cell
                        required property var modelData
                        objectName: "panelSticker"
                        size: 80.70
                        hasPreview: true
                        source: cell.modelData.url
                        present: cell.modelData.present
                        valid: cell.modelData.valid
                        tapHandler: () => panel.connector.sendSticker(entry.packId, cell.modelData.id)
                    }
                }
            }
        }
    }
    ScrollAccelerator {
        flickable: packs
        accelerate: panel.connector.scrollAccel
    }
}
