import QtQuick
import Vantrelux.Connectors
import Vantrelux.Chat

// The card of a LINK_CONTACT message: the linked user with "Go to chat" or "Invite", and
// "Profile"; a link to the own account says "It's You" and opens nothing.
LinkCard {
    id: contactCard
    required property MessageContents contents
    property string serverId
    readonly property LinkContactContentConnector connector: contents.linkContact(serverId, mine)

    objectName: "contactLinkCard"
    cardState: connector ? connector.state : 0
    title: connector ? connector.title : ""
    subtitle: connector ? connector.statusText : ""
    initials: connector ? connector.initials : ""
    avatarColor: connector ? connector.color : "gray"
    avatarBytes: connector ? connector.avatarBytes : undefined
    entries: connector ? connector.entries : []
    onEntryChosen: action => contactCard.connector.runEntry(action)
}
