import QtQuick
import Vantrelux.Elements

// Shown instead of the dial pad to a user without a telephony account.
Column {
    id: welcome
    objectName: "sipWelcome"
    width: parent ? parent.width : 460
    spacing: 24

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 16
        Repeater {
            model: ["smartphone_24", "call_waves_24", "landline_phone_24"]
            delegate: ColoredLogo {
                required property string modelData
                size: 50
                icon: modelData
            }
        }
    }
    Text {
        width: welcome.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: Texts.sipCallMobileAndLandline
        font: Theme.textTheme.headlineSmall.font
        color: Theme.primaryColor
        textFormat: Text.PlainText
    }
}
