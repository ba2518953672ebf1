import QtQuick
import Vantrelux.Elements

// A transparent header bar with nothing in it (splash and lock screens).
Appbar {
    objectName: "emptyAppbar"
    hideLeading: true
    leadingHandler: () => {}
    decoration: Item {}
}
