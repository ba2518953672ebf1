import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Start

// The first screen while the program starts: logo, version and release date. In about mode it
// shows the panel and the links to the agreements.
Frame {
    id: splash
    required property SplashConnector connector
    property bool isAbout: false
    signal openAgreement(string title, string textPath)

    objectName: "splash"
    // At start the splash is centred in the whole window, the title bar over it; the about page
    // lies in the right panel, under the window's bar.
    titleBar: !isAbout
    behindTitleBar: true
    substrate: isAbout
    header: LogoColumn { atStart: !splash.isAbout }
    Component.onCompleted: if (connector) connector.onInit()

    BodyText {
        objectName: "versionLine"
        style: Theme.primaryTextTheme.titleMedium
        text: splash.connector ? splash.connector.versionLine : ""
    }
    Item {
        width: parent.width
        height: date.height + splash.height * 0.02
        Text {
            id: date
            anchors.centerIn: parent
            text: Texts.releaseDate
            color: Theme.primaryTextTheme.titleMedium.color
            font: Theme.primaryTextTheme.labelSmall.font
            textFormat: Text.PlainText
        }
    }
    Repeater {
        model: splash.isAbout ? [["termsOfUse", Texts.termsOfUse, "terms_of_use/terms_of_use_"],
                                 ["licenceAgreement", Texts.licenceAgreement, "licence/licence_"]]
                              : []
        delegate: Text {
            id: link
            required property var modelData
            objectName: "link_" + modelData[0]
            activeFocusOnTab: true
            Keys.onReturnPressed: splash.openAgreement(text, modelData[2])
            Keys.onEnterPressed: splash.openAgreement(text, modelData[2])
            Keys.onSpacePressed: splash.openAgreement(text, modelData[2])
            width: splash.width
            height: 32
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: modelData[1]
            color: "#E3A062"
            font: Theme.textTheme.titleMedium.font
            textFormat: Text.PlainText
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: splash.openAgreement(link.text, link.modelData[2])
            }
            FocusRing {
                anchors.fill: undefined
                anchors.centerIn: parent
                width: link.contentWidth + 16
                height: link.height
                radius: 8
            }
        }
    }
}
