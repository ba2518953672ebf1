import QtQuick
import Vantrelux.Elements
import Vantrelux.ImageEditor

// An editor dialog: the app bar with its back arrow, the crop view (or the reason there is
// none) and the bar of five buttons, a load indicator instead while the edit is rendered. The
// caller's handler closes the dialog; the back arrow closes it without a result.
Rectangle {
    id: editor
    required property ImageEditorState editorState
    readonly property bool usable: editorState.hasFile && !editorState.undecodable
                                   && !(crop.item && crop.item.failed)
    signal done(var result)

    objectName: "imageEditor"
    color: Theme.scaffoldBackground
    radius: Theme.dialogRadius
    implicitWidth: 460
    implicitHeight: 640
    clip: true

    Binding {
        target: editor.editorState
        property: "windowWidth"
        value: editor.Window.window ? editor.Window.window.width : 0
    }
    Appbar {
        id: bar
        titleText: editor.editorState.isAvatar ? Texts.avatarEditor : Texts.photoEditor
        leadingHandler: () => editor.done(null)
    }
    Item {
        id: area
        objectName: "imageArea"
        anchors.top: bar.bottom
        anchors.bottom: buttons.top
        width: parent.width

        Loader {
            id: crop
            anchors.fill: parent
            active: editor.editorState.hasFile && !editor.editorState.undecodable
            sourceComponent: CropView {
                editorState: editor.editorState
            }
        }
        Text {
            objectName: "imageEditorMessage"
            anchors.centerIn: parent
            width: parent.width - 40
            visible: !editor.usable
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: editor.editorState.hasFile ? Texts.imageFormatUnsupported
                                             : Texts.avatarEditorNoImage
            font: Theme.textTheme.bodyLarge.font
            color: Theme.textTheme.bodyLarge.color
        }
    }
    Item {
        id: buttons
        objectName: "editorButtons"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 84

        AdaptiveLoadIndicator {
            objectName: "editorProcessing"
            anchors.centerIn: parent
            size: 50
            visible: editor.editorState.processing
        }
        Row {
            id: row
            objectName: "editorButtonRow"
            visible: !editor.editorState.processing
            anchors.verticalCenter: parent.verticalCenter
            // Equal space around each button.
            readonly property real gap: Math.max(0, (parent.width - childrenRect.width) / 5)
            x: gap / 2
            spacing: gap
            Repeater {
                model: [
                    { name: "mirror", asset: "mirror_24", big: false },
                    { name: "rotateLeft", asset: "rotate_left_24", big: false },
                    { name: "done", asset: "check_24", big: true },
                    { name: "rotateRight", asset: "rotate_right_24", big: false },
                    { name: "restore", asset: "restore_24", big: false }
                ]
                delegate: ToolbarButton {
                    required property var modelData
                    objectName: "editor_" + modelData.name
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    asset: modelData.asset
                    circle: true
                    size: modelData.big ? 64 : 44
                    leftMargin: 0
                    rightMargin: 0
                    backgroundColor: Theme.primaryColor
                    iconColor: Theme.iconOnPrimary
                    tapHandler: () => {
                        if (!editor.usable)
                            return
                        const state = editor.editorState
                        switch (modelData.name) {
                        case "mirror": state.mirror(); break
                        case "rotateLeft": state.rotateLeft(); break
                        case "done": state.done(); break
                        case "rotateRight": state.rotateRight(); break
                        case "restore": state.restore(); break
                        }
                    }
                }
            }
        }
    }
}
