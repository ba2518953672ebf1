import QtQuick
import Vantrelux.Elements
import Vantrelux.Start

// The user accepts the terms of use and the licence, then registers.
Frame {
    id: page
    required property var connector

    objectName: "confirmAgreementsPage"
    scrolling: false
    header: Picture { name: "confirm_agreement_page_icon_24" }

    Pad {
        topSpace: page.height * 0.05
        Text {
            objectName: "agreementsText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeight: 1.5
            color: Theme.primaryTextTheme.bodyLarge.color
            font: Theme.primaryTextTheme.bodyLarge.font
            linkColor: Theme.primaryColor
            textFormat: Text.StyledText
            text: Texts.get("iAccept") + " <a href=\"terms\">" + Texts.get("termsOfUse")
                  + "</a> " + Texts.get("and") + " <a href=\"licence\">"
                  + Texts.get("licenceAgreement") + "</a> "
            onLinkActivated: (link) => link === "terms" ? page.connector.openTermsOfUse()
                                                        : page.connector.openLicence()
            HoverHandler {
                cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }
    }
    Pad {
        topSpace: 20
        AgreeBox {
            objectName: "agreeBox"
            checked: page.connector.agreed
            text: Texts.get("iAcceptLabel")
            onToggled: page.connector.agreed = !page.connector.agreed
        }
    }
    Pad {
        topSpace: 20
        StartButton {
            objectName: "registerButton"
            text: page.connector.processing ? "" : Texts.get("registerButton")
            enabled: page.connector.canRegister
            onClicked: page.connector.registerAccount()
        }
    }
    Pad {
        topSpace: page.height * 0.025
        StartButton {
            objectName: "backButton"
            accent: false
            text: Texts.get("back")
            onClicked: page.connector.back()
        }
    }
}
