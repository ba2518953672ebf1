import QtQuick
import Vantrelux.Elements
import Vantrelux.Dialogs

// "This feature is not available on your device": "Update now" opens the update page in the
// desktop's browser and leaves the dialog open; Cancel closes it.
NoticeDialog {
    id: notice
    objectName: "notAvailableFeatureDialog"
    titles: [Texts.featureNotAvailableTitle]
    subTitles: [Texts.featureNotAvailableSubTitle]
    gotIt: false

    buttons: [
        ColoredButton {
            objectName: "updateButton"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            text: Texts.updateButton
            pressHandler: () => UpdatePage.open()
        },
        CancelButton {
            objectName: "dialogCancel"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            text: Texts.cancelButton
            pressHandler: () => notice.cancel()
        }
    ]
}
