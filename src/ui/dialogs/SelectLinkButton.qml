import QtQuick
import Vantrelux.Elements
import Vantrelux.Dialogs

// A link showing the current choice; a tap opens the list of choices in a dialog 368 wide (the
// hot keys are off while it is open). Without `selectHandler` it is drawn like a disabled link
// and opens nothing.
LinkButton {
    id: link
    property var items: []
    property var selectHandler: null

    objectName: "selectLinkButton"
    textAlign: Text.AlignRight
    pressHandler: selectHandler ? () => Dialogs.open(
                                      "qrc:/Vantrelux/Dialogs/SelectLinkDialog.qml",
                                      { items: link.items, current: link.text,
                                        selectHandler: link.selectHandler },
                                      LinkButtons.dialogWidth())
                                : null
}
