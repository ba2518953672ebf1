import QtQuick
import Vantrelux.ImageEditor

// The square crop of a new avatar.
ImageEditor {
    objectName: "avatarEditor"
}
