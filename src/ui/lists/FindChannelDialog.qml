import QtQuick
import Vantrelux.Connectors
import Vantrelux.Dialogs
import Vantrelux.Elements

// "Find channel by id": the id field, then Go to channel or Join while the id is not blank.
VxDialog {
    id: dialog
    required property FindChannelDialogState findState

    objectName: "findChannelDialog"
    dialogState: findState

    DialogText {
        text: Texts.channelFindById
        style: Theme.primaryTextTheme.titleLarge
    }
    DialogTextField {
        objectName: "findChannelField"
        text: dialog.findState?.text ?? ""
        accept: typed => {
            dialog.findState.text = typed
            return dialog.findState.text
        }
    }
    buttons: [
        ColoredButton {
            objectName: "findChannelButton"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            visible: dialog.findState?.buttonShown ?? false
            text: dialog.findState?.buttonLabel ?? ""
            pressHandler: dialog.findState && !dialog.findState.processing
                          ? () => dialog.findState.press() : null
        }
    ]
}
