import QtQuick
import Vantrelux.Dialogs
import Vantrelux.Elements
import Vantrelux.Chat

// The card of a linked channel or user: the skeleton while it loads; the avatar, the title and
// the line under it once there, with a menu of `entries` on a primary click; the title alone
// (an error line) when it could not be loaded.
ContextMenu {
    id: card
    // 0 loading, 1 ready, 2 failed.
    property int cardState: 0
    property string title
    property string subtitle
    property string initials
    property color avatarColor: Theme.primaryColor
    property var avatarBytes: undefined
    property var entries: []
    property bool mine: false
    property real maxWidth: 300
    signal entryChosen(int action)

    openOnPrimaryPress: true
    beforeOpen: () => card.cardState === 1 && card.entries.length > 0
    entryBuilder: () => [card.entries.map(entry => ({
        icon: entry.icon,
        title: entry.title,
        onTap: () => card.entryChosen(entry.action)
    }))]
    width: implicitWidth
    height: implicitHeight

    CardSkeleton {
        visible: card.cardState === 0
        barWidth: Math.min(160, card.maxWidth - 60)
    }
    Row {
        visible: card.cardState !== 0
        spacing: 10
        topPadding: 5
        bottomPadding: 5
        CustomAvatar {
            objectName: "cardAvatar"
            size: 40
            hideStatus: true
            memberType: "MEMBER"
            initials: card.initials
            backgroundColor: card.cardState === 2 ? Theme.icon : card.avatarColor
            imageBytes: card.avatarBytes
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(Math.max(titleLine.implicitWidth, subtitleLine.implicitWidth),
                            card.maxWidth - 50)
            Text {
                id: titleLine
                objectName: "cardTitle"
                width: parent.width
                text: card.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.textTheme.bodyLarge.font
                color: card.mine ? "white" : Theme.textTheme.bodyLarge.color
            }
            Text {
                id: subtitleLine
                objectName: "cardSubtitle"
                visible: text.length > 0
                width: parent.width
                text: card.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.textTheme.titleSmall.font
                color: card.mine ? Qt.rgba(1, 1, 1, 0.5) : Theme.textTheme.titleSmall.color
            }
        }
    }
    HoverHandler {
        cursorShape: card.cardState === 1 && card.entries.length > 0 ? Qt.PointingHandCursor
                                                                 : Qt.ArrowCursor
    }
}
