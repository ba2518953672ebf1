import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// A picture's page: its bytes, its file, or its thumbnail while the file downloads, zoomable and
// turned by the page's quarter turns; a picture that cannot be shown offers the system's program
// (a harmless file) or a copy.
Item {
    id: item
    required property MediaViewerConnector connector
    required property var page
    required property int pageIndex
    readonly property int quarterTurns: connector.currentIndex === pageIndex ? connector.rotation : 0
    readonly property alias pageState: image

    objectName: "imageItem"

    ImageItemState {
        id: image
        mediaId: item.page.id
        cacheName: item.page.cacheName
        filePath: item.page.filePath
        thumbnailPath: item.page.thumbnailPath
        directory: item.page.directory
        hasBytes: item.connector.hasBytes
        onDownloadStarted: id => item.connector.pageDownloadStarted(id)
        onBarsShown: item.connector.tap(false)
        Component.onCompleted: {
            item.connector.attachPage(image)
            start()
        }
    }
    Connections {
        target: item.connector
        // The viewer heard the download end: the page shows the file.
        function onChanged() { image.changed() }
    }
    CustomScalableImage {
        id: scalable
        objectName: "viewerImage"
        visible: image.view === ImageItemState.Bytes || image.view === ImageItemState.File
                 || image.view === ImageItemState.Thumbnail
        anchors.centerIn: parent
        width: item.quarterTurns % 2 === 0 ? item.width : item.height
        height: item.quarterTurns % 2 === 0 ? item.height : item.width
        rotation: 90 * item.quarterTurns
        quarterTurns: item.quarterTurns
        imageData: image.view === ImageItemState.Bytes ? item.connector.imageBytes : undefined
        imageFile: image.view === ImageItemState.File ? "file://" + item.page.filePath
                   : image.view === ImageItemState.Thumbnail ? "file://" + item.page.thumbnailPath
                   : ""
        onScaleChangedBy: scale => item.connector.reportScale(scale)
    }
    TapHandler {
        onTapped: item.connector.tap()
    }
    NotFound {
        anchors.fill: parent
        visible: image.view === ImageItemState.NotFound
    }
    Column {
        objectName: "imageUnsupported"
        visible: image.view === ImageItemState.Unsupported
        anchors.centerIn: parent
        spacing: 12
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Texts.imageFormatUnsupported
            color: "white"
            font: Theme.textTheme.bodyLarge.font
        }
        LinkButton {
            objectName: "imageOpenOutside"
            anchors.horizontalCenter: parent.horizontalCenter
            text: item.connector.canOpenOutside ? Texts.showInGallery : Texts.saveAs
            pressHandler: () => item.connector.runFileAction(
                              item.connector.canOpenOutside ? "showInGallery" : "saveAs")
        }
    }
}
