import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Dialogs

// "Save as...": the name of the copy in the downloads folder (at most 100 characters, one file
// name); Save, or Enter in the field, is taken while the name is valid.
VxDialog {
    id: dialog
    required property SaveFilesAsState saveState

    objectName: "saveAsDialog"
    dialogState: saveState

    DialogText {
        objectName: "saveAsTitle"
        text: Texts.saveAs
        style: Theme.primaryTextTheme.titleLarge
        font.bold: true
    }
    DialogTextField {
        id: field
        objectName: "saveAsName"
        text: dialog.saveState?.name ?? ""
        enabled: !dialog.processing
        accept: typed => {
            const cut = typed.substring(0, dialog.saveState.maxLength)
            dialog.saveState.name = cut
            return cut
        }
    }
    Connections {
        target: field.input
        function onAccepted() {
            dialog.saveState.save()
        }
    }
    buttons: [
        ColoredButton {
            objectName: "saveAsButton"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            enabled: (dialog.saveState?.isNameValid ?? false) && !dialog.processing
            text: Texts.saveButton
            pressHandler: () => dialog.saveState.save()
        }
    ]
}
