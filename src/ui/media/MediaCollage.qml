import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The pictures and videos of a message or a post in rows that share a height and fill the width. A
// missing thumbnail shows its blur hash, a loading mark, or the video stub; a video carries the
// download button with its progress and its length; an item still uploading is darkened. What a
// cell shows only at times is made only then: the cells are made anew for every message a
// reused row shows.
Column {
    id: collage
    property var rows: []
    property string cacheDirectory
    property bool expired: false
    signal tapped(string mediaId)

    objectName: "mediaCollage"
    spacing: 2.5

    Repeater {
        model: collage.rows
        delegate: Item {
            id: rowItem
            required property var modelData
            width: collage.width
            height: modelData.height
            Repeater {
                model: rowItem.modelData.items
                delegate: Item {
                    id: cell
                    required property var modelData
                    objectName: "collageItem"
                    x: modelData.x
                    width: modelData.width
                    height: modelData.height
                    // Made only while the thumbnail is missing.
                    Loader {
                        anchors.fill: parent
                        active: cell.modelData.path.length === 0
                        sourceComponent: RoundedBox {
                            objectName: "collagePlaceholder"
                            color: Theme.withOpacity(Theme.primaryColor, 0.3)
                            topLeftRadius: cell.modelData.topLeft
                            topRightRadius: cell.modelData.topRight
                            bottomLeftRadius: cell.modelData.bottomLeft
                            bottomRightRadius: cell.modelData.bottomRight
                            BlurHashImage {
                                anchors.fill: parent
                                hash: cell.modelData.placeholder === 2 ? cell.modelData.blurHash : ""
                            }
                            Icon {
                                anchors.centerIn: parent
                                visible: cell.modelData.placeholder === 3
                                name: "video_gallery_24"
                                color: "white"
                            }
                            AdaptiveLoadIndicator {
                                anchors.centerIn: parent
                                visible: cell.modelData.placeholder === 1 && !collage.expired
                            }
                        }
                    }
                    ChamferImage {
                        objectName: "collageThumbnail"
                        anchors.fill: parent
                        visible: cell.modelData.path.length > 0
                        filePath: cell.modelData.path.length > 0 ? cell.modelData.path : ""
                        topLeftRadius: cell.modelData.topLeft
                        topRightRadius: cell.modelData.topRight
                        bottomLeftRadius: cell.modelData.bottomLeft
                        bottomRightRadius: cell.modelData.bottomRight
                        withOverlay: !cell.modelData.uploadedDone
                    }
                    Loader {
                        anchors.centerIn: parent
                        active: !cell.modelData.uploadedDone
                        sourceComponent: Item {
                            objectName: "uploadProgress"
                            width: 32
                            height: 32
                            UploadProgressState {
                                id: upload
                                listenerId: cell.modelData.listenerId
                            }
                            SpinnerArc {
                                anchors.fill: parent
                                size: 32
                                color: "white"
                                visible: upload.percent === 0
                            }
                            Canvas {
                                anchors.fill: parent
                                visible: upload.percent > 0
                                property real value: upload.percent / 100
                                onValueChanged: requestPaint()
                                onPaint: {
                                    const ctx = getContext("2d")
                                    ctx.reset()
                                    ctx.lineWidth = 3
                                    ctx.strokeStyle = "white"
                                    ctx.beginPath()
                                    ctx.arc(16, 16, 14, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * value)
                                    ctx.stroke()
                                }
                            }
                        }
                    }
                    Loader {
                        anchors.fill: parent
                        active: collage.expired
                        sourceComponent: Rectangle {
                            objectName: "expiredMark"
                            color: Qt.rgba(0, 0, 0, 0.6)
                            Text {
                                anchors.fill: parent
                                anchors.margins: 6
                                wrapMode: Text.Wrap
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                text: Texts.contentExpired
                                color: "white"
                                font: Theme.textTheme.titleSmall.font
                            }
                        }
                    }
                    TapHandler {
                        enabled: !cell.modelData.video && !collage.expired
                        onTapped: collage.tapped(cell.modelData.id)
                    }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    Loader {
                        anchors.fill: parent
                        active: cell.modelData.video && !collage.expired
                        sourceComponent: Item {
                            DownloadingMediaFile {
                                id: video
                                fileId: cell.modelData.id
                                cacheName: cell.modelData.cacheName
                                ownPath: cell.modelData.ownPath
                                cacheDirectory: collage.cacheDirectory
                            }
                            Rectangle {
                                objectName: "videoButton"
                                anchors.centerIn: parent
                                width: 40
                                height: 40
                                radius: 20
                                color: Theme.primaryColor
                                Icon {
                                    anchors.centerIn: parent
                                    name: video.status === 0 ? "cross_24"
                                          : video.status === 1 ? "play_24" : "download_24"
                                    color: "white"
                                }
                                // A video in place opens in the viewer.
                                TapHandler {
                                    onTapped: video.status === 1 ? collage.tapped(cell.modelData.id)
                                                                 : video.tap()
                                }
                            }
                            Rectangle {
                                visible: cell.modelData.duration.length > 0
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                anchors.margins: 2
                                width: durationText.implicitWidth + 10
                                height: durationText.implicitHeight + 4
                                radius: height / 2
                                color: Qt.rgba(0, 0, 0, 0.5)
                                Text {
                                    id: durationText
                                    anchors.centerIn: parent
                                    text: cell.modelData.duration
                                    color: "white"
                                    font: Theme.textTheme.labelSmall.font
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
