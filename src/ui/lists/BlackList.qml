import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The blocked contacts: a click chooses a row, Unblock frees the chosen ones. Blurred until the
// service's list has arrived.
Rectangle {
    id: screen
    required property BlackListConnector connector
    signal done(var result)

    objectName: "blackList"
    color: Theme.scaffoldBackground
    radius: Theme.dialogRadius
    implicitWidth: 460
    implicitHeight: 600
    clip: true

    ProcessingWrapper {
        anchors.fill: parent
        processing: screen.connector.loading

        Appbar {
            id: bar
            titleText: Texts.blackList
            leadingHandler: () => screen.done(null)
        }
        ListView {
            id: list
            objectName: "blockedList"
            anchors.top: bar.bottom
            anchors.bottom: footer.top
            width: parent.width
            clip: true
            model: screen.connector.blocked
            delegate: Item {
                id: row
                required property var model
                required property int index
                width: list.width
                height: contact.height + (index > 0 ? 1 : 0)
                Rectangle {
                    visible: row.index > 0
                    width: parent.width
                    height: 1
                    color: Theme.divider
                }
                AbstractContact {
                    id: contact
                    objectName: "blockedContact"
                    y: row.index > 0 ? 1 : 0
                    width: row.width
                    title: row.model.title
                    isSelected: row.model.selected
                    avatar: Component {
                        ContactAvatar {
                            avatarState: screen.connector.avatarOf(row.model.serverId)
                        }
                    }
                    subtitle: Component {
                        Text {
                            topPadding: 10 / 3
                            text: row.model.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Theme.textTheme.titleSmall.font
                            color: Theme.colorScheme.tertiary.a > 0 ? Theme.colorScheme.tertiary
                                                                    : Theme.colorScheme.secondary
                        }
                    }
                    TapHandler {
                        onTapped: screen.connector.toggle(row.model.serverId)
                    }
                }
            }
        }
        Item {
            id: footer
            anchors.bottom: parent.bottom
            width: parent.width
            height: 70
            ColoredButton {
                objectName: "unblockButton"
                anchors.centerIn: parent
                width: parent.width - 20
                enabled: screen.connector.canUnblock
                text: screen.connector.unblocking ? "" : Texts.blackListUnblock.toUpperCase()
                pressHandler: () => screen.connector.unblock()
            }
        }
    }
}
