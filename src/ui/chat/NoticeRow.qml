import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// A service line of the chat (an event, a notice): a band over the row's width (square in the
// wide layout, rounded in the narrow one) with its text centred in the first 0.66 of the width,
// or, when it is marked as not full width, a rounded pill; in the colour the message names at
// 40 %, else the colour of the day separators.
Item {
    id: notice
    required property MessageContents contents
    required property var view
    property real availableWidth: width
    readonly property var look: contents.noticeLook(!!view.pill, availableWidth)
    readonly property bool pill: !!view.pill
    // The box the text is placed in: the fixed width, else the row.
    readonly property real boxWidth: look.width > 0 ? Math.min(look.width, width) : width

    objectName: "noticeRow"
    height: band.height + 20

    Rectangle {
        id: band
        objectName: "noticeBand"
        y: 10
        x: notice.pill ? notice.look.leftOffset + notice.look.sideMargin + (pillRow.width - width) / 2
                       : notice.look.sideMargin
        width: notice.pill ? Math.min(label.implicitWidth + 30, pillRow.width)
                           : notice.width - 2 * notice.look.sideMargin
        height: label.height + 10
        radius: notice.look.radius
        // The day separators' colour unless the message names one: the on-primary colour
        // would vanish on the dark themes' background.
        color: notice.view.color !== undefined ? Theme.withOpacity(notice.view.color, 0.4)
                                               : Theme.withOpacity(Theme.colorScheme.background, 0.7)
        Text {
            id: label
            objectName: "noticeText"
            x: notice.pill ? 15 : (Math.min(notice.boxWidth, band.width) - width) / 2
            y: 5
            width: Math.min(implicitWidth, (notice.pill ? pillRow.width : notice.boxWidth) - 30)
            text: notice.view.text || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: notice.pill ? Text.AlignLeft : Text.AlignHCenter
            font: Theme.textTheme.bodySmall.font
            color: Theme.textTheme.titleSmall.color
        }
    }
    // The row a pill is centred in.
    Item {
        id: pillRow
        width: notice.look.width > 0
            ? Math.min(notice.look.width, notice.width) - notice.look.leftOffset
            : notice.width - 2 * notice.look.sideMargin
        height: 1
    }
}
