import QtQuick

// The room of the voice message's bar above a screen's content: 50 pixels while a voice message
// plays or is paused, none otherwise.
Loader {
    id: slot
    property bool shown
    property string playerId
    property string filePath

    objectName: "playerBarLoader"
    active: shown
    visible: active
    height: active ? 50 : 0
    sourceComponent: AudioPlayerBar {
        playerId: slot.playerId
        filePath: slot.filePath
    }
}
