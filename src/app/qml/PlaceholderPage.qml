import QtQuick
import Vantrelux.Elements
import Vantrelux.Shell

// A route whose screen is not built yet: the title bar over a page that names the screen that
// will be there.
Rectangle {
    id: placeholder
    // The route's page, such as "ConversationConnector".
    property string page
    // "ConversationConnector" gives "Conversation", "ContactProfileConnector" "Contact profile".
    readonly property string screenName: {
        const bare = page.replace(/Connector$/, "")
        const words = bare.replace(/([a-z])([A-Z])/g, "$1 $2")
        return words.length > 0 ? words.charAt(0) + words.slice(1).toLowerCase() : ""
    }

    objectName: "placeholderPage"
    color: Theme.scaffoldBackground
    TitleBar {
        anchors.left: parent.left
        anchors.right: parent.right
    }
    Text {
        objectName: "placeholderName"
        anchors.centerIn: parent
        width: parent.width - 40
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: placeholder.screenName
        font: Theme.textTheme.titleLarge.font
        color: Theme.hintText
    }
}
