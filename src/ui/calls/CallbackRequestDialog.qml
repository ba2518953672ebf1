import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The people who found the user busy and asked to be called back: one row each with the time of
// the request and a call button, "N more..." past four, and "Clear".
Rectangle {
    id: dialog
    required property CallbackRequestDialogModel model
    signal done(var result)

    objectName: "callbackRequestDialog"
    width: 400
    height: content.implicitHeight + 40
    radius: Theme.dialogRadius
    color: Theme.dialogBackground

    Connections {
        target: dialog.model
        function onCloseRequested() {
            dialog.done(null)
        }
    }
    Column {
        id: content
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 10
        Text {
            width: parent.width
            text: Texts.callbackRequestDialogTitle
            font.family: Theme.textTheme.titleLarge.font.family
            font.pixelSize: Theme.textTheme.titleLarge.font.pixelSize
            font.bold: true
            color: Theme.textTheme.titleLarge.color
            textFormat: Text.PlainText
        }
        Text {
            width: parent.width
            text: Texts.callbackRequestDialogSubTitle
            wrapMode: Text.Wrap
            font: Theme.textTheme.bodyMedium.font
            color: Theme.textTheme.bodyMedium.color
            textFormat: Text.PlainText
        }
        Flickable {
            width: parent.width
            height: Math.min(rows.implicitHeight, (dialog.Window.height > 0 ? dialog.Window.height : 600) * 0.6)
            contentHeight: rows.implicitHeight
            clip: true
            Column {
                id: rows
                width: parent.width
                Repeater {
                    model: dialog.model.rows
                    delegate: Item {
                        id: requestRow
                        required property var modelData
                        objectName: "callbackRow_" + modelData.id
                        width: rows.width
                        height: 60
                        CustomAvatar {
                            id: avatar
                            anchors.verticalCenter: parent.verticalCenter
                            size: 40
                            initials: requestRow.modelData.alias.substring(0, 1).toUpperCase()
                            hideStatus: true
                        }
                        Column {
                            anchors.left: avatar.right
                            anchors.leftMargin: 10
                            anchors.right: call.left
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 10 / 3
                            Text {
                                width: parent.width
                                text: requestRow.modelData.alias
                                font: Theme.textTheme.bodyLarge.font
                                color: Theme.textTheme.bodyLarge.color
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                            }
                            Text {
                                width: parent.width
                                text: requestRow.modelData.time
                                font: Theme.textTheme.bodySmall.font
                                color: Theme.colorScheme.tertiary.a > 0 ? Theme.colorScheme.tertiary : Theme.colorScheme.secondary
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                textFormat: Text.PlainText
                            }
                        }
                        ToolbarButton {
                            id: call
                            objectName: "callbackCall"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            circle: true
                            size: 40
                            rightMargin: 0
                            contentInset: 8
                            asset: "call_24"
                            iconColor: Theme.primaryColor
                            borderWidth: 1.5
                            borderColor: Theme.primaryColor
                            tapHandler: () => dialog.model.startCall(requestRow.modelData.id)
                        }
                    }
                }
                MetaContact {
                    objectName: "callbackMore"
                    visible: dialog.model.moreText.length > 0
                    width: rows.width
                    horizontalPadding: 0
                    icon: "persons_24"
                    title: dialog.model.moreText
                    color: "transparent"
                    onTapped: dialog.model.showAll()
                }
            }
        }
        ColoredNonAccentButton {
            objectName: "callbackClear"
            anchors.right: parent.right
            text: Texts.clearButton.toUpperCase()
            pressHandler: () => dialog.model.clear()
        }
    }
}
