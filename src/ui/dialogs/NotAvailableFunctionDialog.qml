import QtQuick
import Vantrelux.Elements
import Vantrelux.Dialogs

// "This function is not available": the other party's client is too old.
NoticeDialog {
    objectName: "notAvailableFunctionDialog"
    titles: [Texts.functionNotAvailableTitle]
    subTitles: [Texts.functionNotAvailableSubTitle]
}
