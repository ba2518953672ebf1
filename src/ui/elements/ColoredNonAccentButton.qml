import QtQuick
import Vantrelux.Elements

// The outlined text button: its label in the primary colour in every state, a 1.5 wide outline
// with corners of radius 25, no box.
ColoredButton {
    objectName: "coloredNonAccentButton"
    kind: 1
}
