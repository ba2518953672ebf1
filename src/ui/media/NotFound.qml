import QtQuick
import Vantrelux.Elements

// The page of a file the service no longer has.
Item {
    objectName: "mediaNotFound"

    Text {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 40
        anchors.rightMargin: 40
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: Texts.contentExpired
        font: Theme.textTheme.bodyLarge.font
        color: Theme.lightPrimaryColor
    }
}
