import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The profile of someone who is not a contact yet: the header, the id (not for a received
// invitation) and the buttons that invite, withdraw, accept or reject.
Rectangle {
    id: screen
    required property ContactProfileConnector connector
    readonly property PureContactProfileState profile: connector.pendingProfile
    readonly property real inset: width * 0.1

    objectName: "pureContactProfile"
    color: Theme.scaffoldBackground

    Column {
        id: column
        x: screen.inset
        y: 70
        width: parent.width - 2 * screen.inset
        spacing: 0
        ProfileHeader {
            header: screen.profile.header
            info: screen.profile.statusText
            windowHeight: screen.height
        }
        ProfileCard {
            objectName: "row_id"
            visible: screen.profile.showsId
            isFirst: true
            isLast: true
            hasFreeSpace: true
            TitledItem {
                title: Texts.vantreluxIdLabel
                text: screen.profile.visualId
                isCopyable: true
                tapHandler: () => screen.profile.copyId()
                actions: [{ icon: "share_24", onTap: () => screen.profile.shareId() }]
            }
        }
    }
    Column {
        objectName: "pendingButtons"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        x: screen.inset + 20
        width: parent.width - 2 * screen.inset - 40
        spacing: 10
        Repeater {
            model: screen.profile.buttons
            delegate: Item {
                id: slot
                required property string modelData
                readonly property bool reject: modelData === "reject"
                width: parent.width
                height: reject ? cancel.implicitHeight : accent.implicitHeight
                ColoredButton {
                    id: accent
                    objectName: "pendingButton_" + slot.modelData
                    visible: !slot.reject
                    width: parent.width
                    text: slot.modelData === "invite" ? Texts.inviteButton
                        : slot.modelData === "removeInvite" ? Texts.removeInviteButton
                        : Texts.acceptInviteButton
                    backgroundColor: slot.modelData === "removeInvite" ? Theme.colorScheme.error
                                                                       : undefined
                    pressHandler: slot.modelData === "removeInvite" || !screen.profile.requestSent
                                  ? () => screen.profile.press(slot.modelData) : null
                }
                CancelButton {
                    id: cancel
                    objectName: "pendingButton_reject"
                    visible: slot.reject
                    width: parent.width
                    text: Texts.rejectButton
                    pressHandler: () => screen.profile.press("reject")
                }
            }
        }
    }

    Appbar {
        objectName: "profileAppbar"
        decoration: Component { AppbarGradient {} }
        invertBrightness: !Theme.dark
        leadingHandler: () => screen.connector.close()
    }
}
