import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Start

// The about page of the right panel: the splash in about mode under its bar.
Rectangle {
    id: page
    required property AboutConnector connector

    objectName: "about"
    color: Theme.scaffoldBackground

    Splash {
        anchors.fill: parent
        connector: page.connector
        isAbout: true
        onOpenAgreement: (title, textPath) => page.connector.openAgreement(title, textPath)
    }
    AppBar {
        title: Texts.drawerAbout
        canGoBack: false
    }
}
