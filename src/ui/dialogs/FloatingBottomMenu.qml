import QtQuick
import QtQuick.Controls
import Vantrelux.Elements
import Vantrelux.Dialogs

// A modal menu floating at the bottom of the window: the header in capitals, one centred entry
// per title and Cancel. The model closes it 150 ms after a tap, then runs the tapped entry.
Popup {
    id: menu
    required property FloatingBottomMenuModel model

    objectName: "floatingBottomMenu"
    parent: Overlay.overlay
    modal: true
    padding: 0
    width: parent ? parent.width - 20 : 300
    x: 10
    y: parent ? parent.height - height - 10 : 0
    closePolicy: Popup.NoAutoClose
    onAboutToShow: model.reopened()
    // A press beside the menu closes it like a tap on its free space.
    Overlay.modal: Rectangle {
        color: Theme.withOpacity(Theme.darkPrimaryColor, 0.3)
        TapHandler { onTapped: menu.model.tap(-1) }
    }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }
    background: Rectangle {
        color: Theme.scaffoldBackground
        radius: 10
        TapHandler { onTapped: menu.model.tap(-1) }
    }
    Connections {
        target: menu.model
        function onCloseRequested() { menu.close() }
    }

    contentItem: Column { // qmllint disable deferred-property-id
        objectName: "floatingMenuContent"
        Item {
            objectName: "floatingMenuHeader"
            visible: menu.model?.showsHeader ?? false
            width: parent.width
            height: visible ? children[0].implicitHeight + 20 : 0
            BodyText {
                anchors.centerIn: parent
                width: parent.width - 40
                horizontalAlignment: Text.AlignHCenter
                style: Theme.textTheme.bodyMedium
                text: (menu.model?.headerText ?? "").toUpperCase()
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.divider
            }
        }
        Repeater {
            model: menu.model?.titles ?? []
            delegate: ItemDelegate {
                id: entry
                required property string modelData
                required property int index
                objectName: "floatingMenuEntry"
                width: menu.width
                padding: 10
                horizontalPadding: 20
                contentItem: BodyText {
                    horizontalAlignment: Text.AlignHCenter
                    style: Theme.primaryTextTheme.bodyLarge
                    text: entry.modelData
                }
                background: Rectangle {
                    color: entry.down ? Theme.highlight : "transparent"
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Theme.divider
                    }
                }
                onClicked: menu.model.tap(entry.index)
            }
        }
        ItemDelegate {
            objectName: "floatingMenuCancel"
            width: menu.width
            padding: 10
            horizontalPadding: 20
            contentItem: BodyText {
                horizontalAlignment: Text.AlignHCenter
                style: Theme.primaryTextTheme.bodyLarge
                color: Theme.icon
                text: Texts.cancelButton
            }
            background: Rectangle {
                color: (parent as ItemDelegate)?.down ? Theme.highlight : "transparent"
            }
            onClicked: menu.model.tap(-1)
        }
    }
}
