import QtQuick
import Vantrelux.Elements

// Over a blurred window: the text of one message to select with the mouse, and Reply, Copy and
// Share for the selected part. The buttons work only with a selection and only where the user
// may write in the chat (`canReply`). Any button closes the view first, then hands the selection
// on.
Item {
    id: view
    property string messageText
    property bool canReply: false
    signal replyRequested(string text)
    signal copyRequested(string text)
    signal shareRequested(string text)
    signal closeRequested()

    readonly property string selectedText: selectable.selectedText
    readonly property bool buttonsEnabled: canReply && selectedText.length > 0

    objectName: "selectText"

    function run(handler) {
        const text = view.selectedText
        view.closeRequested()
        handler(text)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.withOpacity(Theme.scaffoldBackground, 0.7)
        TapHandler { onTapped: view.closeRequested() }
    }
    Column {
        anchors.centerIn: parent
        spacing: 10
        Rectangle {
            objectName: "selectTextBlock"
            width: 460
            height: Math.min(selectable.contentHeight + 20, view.height * 0.6)
            radius: 12
            color: Theme.dialogBackground
            Flickable {
                anchors.fill: parent
                anchors.margins: 10
                contentHeight: selectable.contentHeight
                clip: true
                interactive: contentHeight > height
                TextEdit {
                    id: selectable
                    objectName: "selectTextField"
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    text: view.messageText
                    textFormat: TextEdit.PlainText
                    font: Theme.textTheme.bodyLarge.font
                    color: Theme.textTheme.bodyLarge.color
                    selectionColor: Theme.selectionBackground
                }
            }
        }
        Rectangle {
            width: 460
            height: 80
            radius: 12
            color: Theme.dialogBackground
            Row {
                anchors.centerIn: parent
                spacing: 20
                Repeater {
                    model: [
                        { name: "selectReply", icon: "reply_message_20", title: Texts.quoteButton },
                        { name: "selectCopy", icon: "copy_20", title: Texts.copyButton },
                        { name: "selectShare", icon: "share_20", title: Texts.share }
                    ]
                    delegate: Item {
                        id: cell
                        required property var modelData
                        required property int index
                        objectName: modelData.name
                        width: 115
                        height: 60
                        enabled: view.buttonsEnabled
                        Column {
                            anchors.centerIn: parent
                            spacing: 4
                            Icon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: cell.modelData.icon
                                color: cell.enabled ? Theme.primaryColor : Theme.disabled
                            }
                            Text {
                                width: 115
                                horizontalAlignment: Text.AlignHCenter
                                text: cell.modelData.title
                                font: Theme.primaryTextTheme.bodySmall.font
                                color: cell.enabled ? Theme.primaryTextTheme.bodySmall.color : Theme.disabled
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                            }
                        }
                        // Takes the press, so the backdrop below does not close the view too.
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: view.run(cell.index === 0 ? view.replyRequested
                                                : cell.index === 1 ? view.copyRequested
                                                : view.shareRequested)
                        }
                    }
                }
            }
        }
    }
}
