import QtQuick
import QtQuick.Controls
import Vantrelux.Elements

// One sticker drawn from its cached file at `size` × `size`; a file that cannot be decoded, and a
// sticker whose id is no plain file name (`valid` false), show the sticker error. While the file
// is missing a placeholder shimmers between the icon colour and the light primary colour; it
// turns into the picture when the owner rebuilds it with the file present. With `hasPreview` a
// long press shows the sticker large above everything until the press ends.
Item {
    id: sticker
    // The file's URL, and whether a file that is not empty is there.
    property string source
    property bool present: false
    property bool valid: true
    property real size: 80
    property real placeholderInset: 10
    property bool hasPreview: false
    property var tapHandler: null
    readonly property bool broken: !valid || (present && picture.status === Image.Error)

    objectName: "sticker"
    implicitWidth: size
    implicitHeight: size

    Image {
        id: picture
        objectName: "stickerImage"
        anchors.fill: parent
        visible: sticker.valid && sticker.present && status !== Image.Error
        source: sticker.valid && sticker.present ? sticker.source : ""
        fillMode: Image.PreserveAspectFit
        asynchronous: false
        cache: true
        smooth: true
        mipmap: true
    }
    StickerError {
        visible: sticker.broken
        anchors.centerIn: parent
        scale: Math.min(1, sticker.size / implicitWidth)
    }
    Icon {
        id: placeholder
        objectName: "stickerPlaceholder"
        visible: sticker.valid && !sticker.present
        x: sticker.placeholderInset
        y: sticker.placeholderInset
        size: Math.max(0, sticker.size - 2 * sticker.placeholderInset)
        name: "sticker_solid_24"
        SequentialAnimation on color {
            running: placeholder.visible
            loops: Animation.Infinite
            ColorAnimation { from: Theme.icon; to: Theme.lightPrimaryColor; duration: 700 }
            ColorAnimation { from: Theme.lightPrimaryColor; to: Theme.icon; duration: 700 }
        }
    }
    TapHandler {
        enabled: !!sticker.tapHandler || sticker.hasPreview
        onTapped: if (sticker.tapHandler) sticker.tapHandler()
        onLongPressed: if (sticker.hasPreview && sticker.present && !sticker.broken) preview.open()
        onPressedChanged: if (!pressed) preview.close()
    }
    Popup {
        id: preview
        objectName: "stickerPreview"
        parent: Overlay.overlay
        modal: false
        focus: true
        closePolicy: Popup.CloseOnEscape
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 - 10 : 0
        padding: 0
        background: null
        Image {
            width: 368
            height: 368
            source: preview.visible ? sticker.source : ""
            fillMode: Image.PreserveAspectFit
        }
    }
}
