import QtQuick
import QtQuick.Controls
import Vantrelux.Connectors
import Vantrelux.Elements

// The menu of a message: the groups of entries the selection's table gives for it, a line
// between them. Arrows, Enter and Escape work as in every menu; closing it without "Select" ends
// the one-message selection it was opened with.
Menu {
    id: menu
    property MessageSelection selection: null
    property string messageId
    readonly property var names: ["messageCopySelectedText", "messageEdit", "messageReply",
        "messageCopy", "messageSelectText", "messageForward", "messagePin", "messageUnpin",
        "messageSaveAs", "messageRemove", "messageCancelSending", "messageSelect",
        "messageGoToMessage"]

    objectName: "messageMenu"
    padding: 4
    onClosed: {
        if (menu.selection)
            menu.selection.menuClosed()
    }

    // Opens the menu of the message at a point of `item`; false when it has none.
    function openFor(id, item, x, y) {
        if (!selection || !selection.secondaryTap(id))
            return false
        const sections = selection.menuOf(id)
        if (sections.length === 0) {
            selection.menuClosed()
            return false
        }
        messageId = id
        while (count > 0)
            takeItem(0).destroy()
        for (let s = 0; s < sections.length; ++s) {
            if (s > 0)
                addItem(separator.createObject(menu.contentItem))
            for (const entry of sections[s])
                addItem(entryItem.createObject(menu.contentItem, {
                    text: entry.title, asset: entry.icon, actionId: entry.action,
                    objectName: names[entry.action], selection: selection, messageId: id
                }))
        }
        popup(item, x, y)
        currentIndex = 0
        return true
    }

    background: Rectangle {
        implicitWidth: 220
        color: Theme.dialogBackground
        radius: 8
        border.color: Theme.divider
    }
    Component {
        id: entryItem
        MenuItem {
            id: entry
            property string asset
            property int actionId: -1
            property MessageSelection selection: null
            property string messageId
            implicitHeight: 35
            onTriggered: entry.selection.run(entry.actionId, entry.messageId)
            contentItem: Row {
                leftPadding: 10
                spacing: 15
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: entry.asset
                    size: 16
                    color: Theme.primaryColor
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.text
                    font: Theme.textTheme.titleMedium.font
                    color: Theme.textTheme.titleMedium.color
                    textFormat: Text.PlainText
                }
            }
            background: Rectangle {
                radius: 4
                color: entry.highlighted ? Theme.withOpacity(Theme.primaryColor, 0.15) : "transparent"
            }
        }
    }
    Component {
        id: separator
        MenuSeparator {
            contentItem: Rectangle {
                implicitHeight: 1
                color: Theme.divider
            }
        }
    }
}
