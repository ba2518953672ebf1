import QtQuick
import QtMultimedia
import Vantrelux.Connectors
import Vantrelux.Elements

// A video's page: the thumbnail while the file downloads or the player loads it, then the video
// in a 16:9 frame on black with the control panel over its bottom; a video that is opened
// outside, or that the player cannot open, shows its thumbnail with the offer to open it in the
// system's player (a harmless file) or to save a copy.
Item {
    id: item
    required property MediaViewerConnector connector
    required property var page
    required property int pageIndex
    readonly property alias pageState: video

    objectName: "videoItem"

    VideoItemState {
        id: video
        mediaId: item.page.id
        cacheName: item.page.cacheName
        filePath: item.page.filePath
        thumbnailPath: item.page.thumbnailPath
        directory: item.page.directory
        openExternal: item.connector.openVideoExternal
        soundOn: item.connector.videoSound
        onDownloadStarted: id => item.connector.pageDownloadStarted(id)
        onSettingChanged: (key, value) => item.connector.changeSetting(key, value)
        Component.onCompleted: {
            item.connector.attachPage(video)
            start()
        }
    }
    Image {
        objectName: "videoThumbnail"
        anchors.fill: parent
        visible: video.thumbnailExists && video.view !== VideoItemState.Player
        source: video.thumbnailExists ? "file://" + item.page.thumbnailPath : ""
        fillMode: Image.PreserveAspectFit
        asynchronous: true
    }
    NotFound {
        anchors.fill: parent
        visible: video.notFound && !video.thumbnailExists
    }
    Rectangle {
        id: frame
        objectName: "videoFrame"
        visible: video.view === VideoItemState.Player
        anchors.centerIn: parent
        width: Math.min(parent.width, parent.height * 16 / 9)
        height: width * 9 / 16
        color: "black"
        // The poster under the picture, until the player draws a frame over it.
        Image {
            anchors.fill: parent
            visible: video.thumbnailExists
            source: video.thumbnailExists ? "file://" + item.page.thumbnailPath : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        VideoOutput {
            id: output
            objectName: "videoOutput"
            anchors.fill: parent
            fillMode: VideoOutput.PreserveAspectFit
            Component.onCompleted: video.videoOutput = output
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onPositionChanged: video.pointerMoved()
            onClicked: video.tapped()
        }
        VideoControlPanel {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            video: video
        }
    }
    Column {
        objectName: "videoOutside"
        visible: video.view === VideoItemState.External
        anchors.centerIn: parent
        spacing: 12
        Rectangle {
            objectName: video.harmless ? "openInSystemPlayer" : "saveVideoAs"
            anchors.horizontalCenter: parent.horizontalCenter
            width: outsideText.implicitWidth + 32
            height: 40
            radius: 20
            color: Qt.rgba(0, 0, 0, 0.6)
            Text {
                id: outsideText
                anchors.centerIn: parent
                text: video.harmless ? Texts.showInSystemPlayer : Texts.saveAs
                color: "white"
                font: Theme.textTheme.titleSmall.font
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: if (!item.connector.openExternally(item.page.filePath))
                               item.connector.runFileAction("saveAs")
            }
        }
    }
}
