import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Dialogs
import Vantrelux.Chat

// The composer under the message list: the attachment bar (files, the reply or edit line), then
// the smiley button, the text field (1 to 8 lines), the attach button and the send button with
// its auto-delete menu. While attached files are prepared only the preparation strip shows.
Rectangle {
    id: composer
    required property InputExtendedConnector connector
    // The pointer is over the smiley button (or it was pressed), or has left it.
    signal smileEntered()
    signal smileExited()

    // Text from the smileys bar, at the caret.
    function insertText(text) {
        TextFieldOps.paste(field, text)
        field.forceActiveFocus()
    }
    function focusInput() {
        field.forceActiveFocus()
    }

    objectName: "composer"
    color: Theme.colorScheme.surface
    implicitHeight: connector.processing ? strip.height : column.implicitHeight

    Connections {
        target: composer.connector
        function onTextReplaced() {
            field.replacing = true
            TextFieldOps.setTextAndPosition(field, composer.connector.text)
            field.replacing = false
        }
        // After the event that opened the chat (a tap on its tile takes the focus to the list).
        function onFocusRequested() {
            Qt.callLater(composer.focusInput)
        }
    }

    ProcessingStrip {
        id: strip
        width: parent.width
        visible: composer.connector.processing
        progress: composer.connector.progress
    }

    Column {
        id: column
        width: parent.width
        visible: !composer.connector.processing

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.divider
        }
        AttachmentBar {
            width: parent.width
            connector: composer.connector
        }
        Item {
            width: parent.width
            height: Math.max(50, scroller.height + 10)

            ToolbarButton {
                id: smile
                objectName: "smileButton"
                keyboard: true
                anchors.verticalCenter: parent.verticalCenter
                x: 5
                asset: "smile_24"
                circle: true
                size: 40
                leftMargin: 0
                rightMargin: 0
                tapHandler: () => composer.smileEntered()
                HoverHandler {
                    onHoveredChanged: hovered ? composer.smileEntered() : composer.smileExited()
                }
            }
            Flickable {
                id: scroller
                anchors.left: smile.right
                anchors.leftMargin: 5
                anchors.right: attach.visible ? attach.left : sendMenu.left
                anchors.verticalCenter: parent.verticalCenter
                // One to eight lines, then it scrolls.
                readonly property real lineHeight: Math.ceil(field.font.pixelSize * 1.35)
                height: Math.max(40, Math.min(field.contentHeight, lineHeight * 8) + 10)
                contentHeight: field.contentHeight + 10
                contentWidth: width
                clip: true
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds

                TextEdit {
                    id: field
                    property bool replacing: false

                    objectName: "composerInput"
                    y: 5
                    width: scroller.width
                    wrapMode: TextEdit.Wrap
                    font: Theme.textTheme.bodyLarge.font
                    color: Theme.textTheme.bodyLarge.color
                    selectionColor: Theme.selectionBackground
                    selectByMouse: true
                    activeFocusOnTab: true
                    focus: true
                    textFormat: TextEdit.PlainText
                    Component.onCompleted: {
                        TextFieldOps.setTextAndPosition(field, composer.connector.text)
                        // The screen opens with the focus in the composer, after its first frame.
                        Qt.callLater(composer.focusInput)
                    }
                    onTextChanged: {
                        if (!replacing)
                            composer.connector.textEdited(text, selectionStart, selectionEnd)
                    }
                    onCursorRectangleChanged: {
                        if (cursorRectangle.y < scroller.contentY)
                            scroller.contentY = cursorRectangle.y
                        else if (cursorRectangle.y + cursorRectangle.height > scroller.contentY + scroller.height - 10)
                            scroller.contentY = cursorRectangle.y + cursorRectangle.height - scroller.height + 10
                    }
                    // Tab moves on, as in every form: a tab character is no message text.
                    Keys.onTabPressed: event => {
                        field.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                        event.accepted = true
                    }
                    Keys.onBacktabPressed: event => {
                        field.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                        event.accepted = true
                    }
                    Keys.onPressed: event => {
                        const mods = event.modifiers & (Qt.ShiftModifier | Qt.ControlModifier | Qt.AltModifier)
                        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && mods === 0) {
                            event.accepted = composer.connector.enterPressed()
                        } else if (event.key === Qt.Key_Up && mods === 0) {
                            event.accepted = composer.connector.upPressed()
                        } else if (event.key === Qt.Key_Escape) {
                            event.accepted = composer.connector.escapePressed()
                        } else if ((event.key === Qt.Key_V && mods === Qt.ControlModifier)
                                   || (event.key === Qt.Key_Insert && mods === Qt.ShiftModifier)) {
                            if (!composer.connector.paste())
                                TextFieldOps.paste(field)
                            event.accepted = true
                        }
                    }
                }
                Text {
                    objectName: "composerHint"
                    // Just after the caret, so the caret never covers its first letter.
                    x: field.cursorRectangle.x + Math.max(1, field.cursorRectangle.width) + 2
                    y: 5
                    visible: field.text.length === 0 && field.preeditText.length === 0
                    text: Texts.sendMessageHint
                    font: Theme.textTheme.bodyLarge.font
                    color: Theme.hintText
                    textFormat: Text.PlainText
                }
            }
            ToolbarButton {
                id: attach
                objectName: "attachButton"
                keyboard: true
                anchors.right: sendMenu.left
                anchors.verticalCenter: parent.verticalCenter
                visible: !composer.connector.editing
                asset: "clip_24"
                circle: true
                size: 40
                leftMargin: 0
                rightMargin: 5
                tapHandler: () => composer.connector.pickFiles()
            }
            ContextMenu {
                id: sendMenu
                objectName: "sendMenu"
                anchors.right: parent.right
                anchors.rightMargin: 5
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                primaryPressCallback: () => composer.connector.send(0)
                entryBuilder: () => [[{
                    icon: "timer_24",
                    title: Texts.sendAutoDeleting,
                    onTap: () => ttlMenu.open()
                }]]
                ToolbarButton {
                    objectName: "sendButton"
                    enabled: composer.connector.sendEnabled
                    asset: "send_rounded_1_24"
                    circle: true
                    size: 40
                    leftMargin: 0
                    rightMargin: 0
                    iconColor: Theme.iconOnPrimary
                    backgroundColor: composer.connector.sendEnabled ? Theme.primaryColor : Theme.disabled
                }
            }
        }
    }
    FloatingBottomMenu {
        id: ttlMenu
        model: composer.connector.ttlMenu
    }
}
