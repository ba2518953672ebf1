import QtQuick
import Vantrelux.Connectors
import Vantrelux.Chat

// The card of a LINK_CHANNEL message: "Go to channel" opens the channel's feed.
LinkCard {
    id: channelCard
    required property MessageContents contents
    property string channelId
    readonly property LinkChannelContentConnector connector: contents.linkChannel(channelId, mine)

    objectName: "channelLinkCard"
    cardState: connector ? connector.state : 0
    title: connector ? connector.title : ""
    subtitle: connector ? connector.subtitle : ""
    initials: connector ? connector.initials : ""
    avatarColor: connector ? connector.color : "gray"
    avatarBytes: connector ? connector.avatarBytes : undefined
    entries: connector ? connector.entries : []
    onEntryChosen: action => channelCard.connector.openChannel()
}
