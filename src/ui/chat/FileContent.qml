import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// One file of a FILE message: its icon (a progress ring while it downloads, a retry mark after
// a failure), its name, and its state; a tap downloads, cancels or opens it. A file that may not
// be opened is offered as "Save as...".
Item {
    id: content
    property string fileId
    property string name
    property string ownPath
    property string directory
    property bool mine: false
    property bool expired: false
    readonly property alias state: file

    objectName: "fileContent"
    implicitWidth: 260
    implicitHeight: 55

    DownloadingFile {
        id: file
        fileId: content.fileId
        name: content.name
        ownPath: content.ownPath
        directory: content.directory
        expired: content.expired
    }
    Rectangle {
        id: badge
        objectName: "fileBadge"
        width: 45
        height: 45
        radius: 22.5
        anchors.verticalCenter: parent.verticalCenter
        color: content.mine ? "white" : Theme.primaryColor
        Icon {
            anchors.centerIn: parent
            name: file.status === 0 ? "cross_24"
                  : file.status === 3 ? "restore_24"
                  : file.status === 1 ? "file_24" : "download_24"
            color: content.mine ? Theme.primaryColor : "white"
        }
        // The ring, made only while the file downloads.
        Loader {
            anchors.fill: parent
            active: file.status === 0
            sourceComponent: Canvas {
                objectName: "downloadProgress"
                property real value: file.progress / 100
                onValueChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.lineWidth = 3
                    ctx.strokeStyle = content.mine ? Theme.primaryColor : "white"
                    ctx.beginPath()
                    ctx.arc(width / 2, height / 2, width / 2 - 2, -Math.PI / 2,
                            -Math.PI / 2 + 2 * Math.PI * value)
                    ctx.stroke()
                }
            }
        }
        TapHandler {
            enabled: !content.expired
            onTapped: file.tap()
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }
    Column {
        anchors.left: badge.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        Text {
            objectName: "fileName"
            width: parent.width
            text: content.name
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            font: Theme.textTheme.bodyLarge.font
            color: content.mine ? "white" : Theme.textTheme.bodyLarge.color
        }
        Text {
            objectName: "fileState"
            width: parent.width
            textFormat: Text.PlainText
            elide: Text.ElideRight
            text: content.expired ? Texts.contentExpired
                  : file.status === 0 ? file.progress + " %"
                  : file.status === 3 ? Texts.retryButton
                  : ""
            visible: text.length > 0
            font: Theme.textTheme.titleSmall.font
            color: file.status === 3 ? Theme.colorScheme.error
                   : content.mine ? Qt.rgba(1, 1, 1, 0.6) : Theme.textTheme.bodyLarge.color
        }
    }
}
