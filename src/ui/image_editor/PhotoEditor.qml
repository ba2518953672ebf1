import QtQuick
import Vantrelux.ImageEditor

// The crop of a photo, in the caller's ratio or free.
ImageEditor {
    objectName: "photoEditor"
}
