import QtQuick
import Vantrelux.Elements
import Vantrelux.Shell

// A route whose screen is not built yet: the title bar over an empty page.
Rectangle {
    color: Theme.scaffoldBackground
    TitleBar {
        anchors.left: parent.left
        anchors.right: parent.right
    }
}
