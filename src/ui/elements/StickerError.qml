import QtQuick
import Vantrelux.Elements

// The picture shown where a sticker file cannot be drawn: a 92 × 92 box with a margin of 10, the
// backdrop in the surface colour and the broken-sticker mark in the icon colour over it.
Item {
    id: error

    objectName: "stickerError"
    implicitWidth: 112
    implicitHeight: 112
    Rectangle {
        x: 10
        y: 10
        width: 92
        height: 92
        radius: 20
        color: Theme.colorScheme.surface
    }
    Icon {
        x: 10 + (92 - width) / 2
        y: 10 + (92 - height) / 2
        name: "sticker_error_48"
        color: Theme.icon
    }
}
