import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// "/createPost": a new post of the selected channel: a title (at most 100), pictures and a text
// (at most 4096); Create shows once there is a title and a text or a picture.
Rectangle {
    id: screen
    required property CreatePostConnector connector

    objectName: "postEditor"
    color: Theme.scaffoldBackground

    Appbar {
        id: appbar
        titleText: Texts.newPost
        onCloseRequested: screen.connector.close()
    }
    Flickable {
        id: scroller
        anchors.top: appbar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: column
            x: 5
            width: scroller.width - 10
            height: Math.max(scroller.height, 350, implicitHeight)
            spacing: 5
            EditorField {
                id: title
                objectName: "postTitle"
                width: parent.width
                hint: Texts.postTitle
                accept: typed => screen.connector.setTitle(typed)
                Component.onCompleted: input.forceActiveFocus()
            }
            Flow {
                objectName: "attachmentStrip"
                width: parent.width
                spacing: 5
                AttachButton {
                    objectName: "attachButton"
                    visible: !screen.connector.busy
                    asset: "plus_24"
                    onTapped: screen.connector.attachImages()
                }
                Repeater {
                    model: screen.connector.files
                    delegate: Rectangle {
                        id: preview
                        required property string modelData
                        required property int index
                        objectName: "attachedPicture"
                        width: 80
                        height: 80
                        radius: 8
                        clip: true
                        color: Theme.colorScheme.primaryContainer
                        opacity: screen.connector.busy ? 0.5 : 1
                        Image {
                            anchors.fill: parent
                            source: "file://" + preview.modelData
                            fillMode: Image.PreserveAspectCrop
                            sourceSize.width: 160
                            asynchronous: true
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: !screen.connector.busy
                            cursorShape: Qt.PointingHandCursor
                            onClicked: screen.connector.removeFile(preview.index)
                        }
                    }
                }
                AdaptiveLoadIndicator {
                    objectName: "preparingIndicator"
                    visible: screen.connector.busy
                    size: 30
                }
            }
            EditorField {
                objectName: "postContent"
                width: parent.width
                height: Math.max(implicitHeight,
                                 column.height - title.height - 80 - (send.visible ? send.height : 0) - 20)
                hint: Texts.postContent
                multiLine: true
                maxLines: 0
                accept: typed => screen.connector.setContent(typed)
            }
            ColoredButton {
                id: send
                objectName: "createPostConfirm"
                visible: screen.connector.canSend
                width: parent.width
                text: screen.connector.busy ? "" : Texts.create
                pressHandler: screen.connector.busy ? null : () => screen.connector.create()
            }
        }
    }
}
