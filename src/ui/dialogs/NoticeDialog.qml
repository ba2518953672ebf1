import QtQuick
import Vantrelux.Elements
import Vantrelux.Dialogs

// A dialog that only tells something: a title, a line below it and one button that closes it.
DialogContainer {
    id: notice
    property string text

    objectName: "noticeDialog"
    implicitWidth: 460
    mainHandler: () => notice.done(true)

    BodyText {
        objectName: "noticeText"
        style: Theme.textTheme.bodyMedium
        leftPadding: 20
        rightPadding: 20
        text: notice.text
    }
}
