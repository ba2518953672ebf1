import QtQuick
import Vantrelux.Elements

// A route whose screen is not built yet.
Rectangle {
    color: Theme.scaffoldBackground
}
