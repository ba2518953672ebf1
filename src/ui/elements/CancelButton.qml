import QtQuick
import Vantrelux.Elements

// The text button of Cancel: its label in the primary icon theme's colour, no box, no outline.
ColoredButton {
    objectName: "cancelButton"
    kind: 2
}
