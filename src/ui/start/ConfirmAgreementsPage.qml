import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Start

// The user accepts the terms of use and the licence, then registers.
Frame {
    id: page
    required property ConfirmAgreementsConnector connector

    objectName: "confirmAgreementsPage"
    scrolling: false
    header: Picture { name: "confirm_agreement_page_icon_24" }
    defaultButton: register
    onEscapePressed: page.connector.back()

    Pad {
        topSpace: page.height * 0.05
        BodyText {
            id: agreements
            objectName: "agreementsText"
            readonly property real radius: 8
            // The link that has the keyboard focus is drawn in bold.
            function link(href, label, focused) {
                const shown = focused ? "<b>" + label + "</b>" : label
                return "<a href=\"" + href + "\">" + shown + "</a>"
            }
            function open(href) {
                href === "terms" ? page.connector.openTermsOfUse() : page.connector.openLicence()
            }
            lineHeight: 1.5
            linkColor: Theme.primaryColor
            textFormat: Text.StyledText
            text: Texts.iAccept + " " + link("terms", Texts.termsOfUse,
                                                    termsLink.activeFocus)
                  + " " + Texts.and_ + " "
                  + link("licence", Texts.licenceAgreement, licenceLink.activeFocus) + " "
            onLinkActivated: (href) => open(href)
            HoverHandler {
                cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
            // The two links as stops of the Tab order; Enter or Space opens the focused one.
            LinkStop {
                id: termsLink
                objectName: "termsLink"
                onActivated: agreements.open("terms")
            }
            LinkStop {
                id: licenceLink
                objectName: "licenceLink"
                onActivated: agreements.open("licence")
            }
            component LinkStop: Item {
                signal activated
                activeFocusOnTab: true
                Keys.onReturnPressed: activated()
                Keys.onEnterPressed: activated()
                Keys.onSpacePressed: activated()
            }
            FocusRing {
                visible: termsLink.activeFocus || licenceLink.activeFocus
            }
        }
    }
    Pad {
        topSpace: 20
        AgreeBox {
            objectName: "agreeBox"
            checked: page.connector.agreed
            text: Texts.iAcceptLabel
            onToggled: page.connector.agreed = !page.connector.agreed
        }
    }
    Pad {
        topSpace: 20
        StartButton {
            id: register
            objectName: "registerButton"
            text: page.connector.processing ? "" : Texts.registerButton
            enabled: page.connector.canRegister
            onClicked: page.connector.registerAccount()
        }
    }
    Pad {
        topSpace: page.height * 0.025
        StartButton {
            objectName: "backButton"
            accent: false
            text: Texts.back
            onClicked: page.connector.back()
        }
    }
}
