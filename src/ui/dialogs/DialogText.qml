import QtQuick
import Vantrelux.Elements

// A text of a dialog: centred, at most `maxLines` lines with an ellipsis where it is cut, in
// `style` (the body style by default).
BodyText {
    property int maxLines: 2

    objectName: "dialogText"
    style: Theme.textTheme.bodyMedium
    maximumLineCount: maxLines
    elide: Text.ElideRight
}
