import QtQuick
import Vantrelux.Connectors
import Vantrelux.Dialogs
import Vantrelux.Elements

// Before an own channel is deleted: the warning, then the confirmation word typed into the
// field; once it is right, Remove and Cancel instead of the guide and the field.
VxDialog {
    id: dialog
    required property DeleteChannelConfirmationDialogState deleteState

    objectName: "deleteChannelDialog"
    dialogState: deleteState

    function highlighted(parts) {
        const esc = s => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
        if (!parts || parts.length < 3)
            return ""
        return esc(parts[0]) + "<font color='" + Theme.primaryColor + "'><b>" + esc(parts[1])
                + "</b></font>" + esc(parts[2])
    }

    Connections {
        target: dialog.deleteState
        function onFinished(result) {
            dialog.done(result)
        }
    }
    DialogText {
        text: Texts.attention.toUpperCase()
        style: Theme.primaryTextTheme.titleLarge
    }
    Text {
        objectName: "deleteChannelTitle"
        width: parent ? parent.width : 300
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.StyledText
        text: dialog.highlighted(dialog.deleteState?.titleParts)
        font: Theme.textTheme.bodyLarge.font
        color: Theme.textTheme.bodyLarge.color
    }
    DialogText {
        text: Texts.deleteChannelWarning
        style: Theme.textTheme.bodyLarge
        maxLines: 4
    }
    Text {
        objectName: "deleteChannelGuide"
        visible: !(dialog.deleteState?.confirmed ?? false)
        width: parent ? parent.width : 300
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.StyledText
        text: dialog.highlighted(dialog.deleteState?.guideParts)
        font: Theme.textTheme.bodyLarge.font
        color: Theme.textTheme.bodyLarge.color
    }
    DialogTextField {
        objectName: "deleteChannelField"
        visible: !(dialog.deleteState?.confirmed ?? false)
        enabled: !(dialog.deleteState?.processing ?? false)
        text: dialog.deleteState?.text ?? ""
        accept: typed => {
            dialog.deleteState.text = typed
            return dialog.deleteState.text
        }
    }
    buttons: [
        ColoredButton {
            objectName: "removeButton"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            visible: dialog.deleteState?.confirmed ?? false
            text: Texts.removeButton
            pressHandler: dialog.deleteState && !dialog.deleteState.processing
                          ? () => dialog.deleteState.remove() : null
        },
        CancelButton {
            objectName: "dialogCancel"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            visible: dialog.deleteState?.confirmed ?? false
            text: Texts.cancelButton
            pressHandler: () => dialog.deleteState.cancel()
        }
    ]
}
