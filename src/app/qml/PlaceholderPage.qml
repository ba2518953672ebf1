import QtQuick

// A route whose screen is not built yet.
Rectangle {
    color: palette.window
}
