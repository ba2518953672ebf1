import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements
import Vantrelux.Media

// The media part above a MEDIA, FILE or VOICE message's caption: the collage, the files or the
// voice player, made from the message's metadata.
Item {
    id: part
    property string typeName
    property string metadata
    property bool mine: false
    // Set by the bubble; the collage is laid out once it is known.
    property real maxWidth: 0
    signal mediaTapped(string mediaId)

    readonly property bool shown: typeName === "MEDIA" || typeName === "FILE" || typeName === "VOICE"
    readonly property MessageMediaContent content: media

    objectName: "messageMediaPart"
    implicitWidth: !shown ? 0 : typeName === "MEDIA" ? collage.width : Math.min(260, maxWidth)
    implicitHeight: !shown ? 0
                    : typeName === "MEDIA" ? collage.height
                    : typeName === "FILE" ? files.height : 50

    MessageMediaContent {
        id: media
        metadata: part.shown ? part.metadata : ""
        mine: part.mine
    }
    MediaCollage {
        id: collage
        visible: part.typeName === "MEDIA"
        // Laid out once the bubble's width and the window are known, not before with guesses.
        readonly property bool placed: part.typeName === "MEDIA" && part.maxWidth > 0
                                       && part.Window.height > 0
        // mediaCount stands for the metadata and the cached files: the rows follow each change.
        width: placed && media.mediaCount > 0 ? media.collageWidth(part.maxWidth) : 0
        rows: placed && media.mediaCount > 0
              ? media.collageRows(part.maxWidth, part.Window.height) : []
        cacheDirectory: media.cacheDirectory
        expired: media.expired
        onTapped: mediaId => {
            media.openViewer(mediaId)
            part.mediaTapped(mediaId)
        }
    }
    Column {
        id: files
        visible: part.typeName === "FILE"
        width: part.width
        Repeater {
            model: part.typeName === "FILE" ? media.files : []
            delegate: FileContent {
                required property var modelData
                width: files.width
                fileId: modelData.fileId
                name: modelData.name
                ownPath: modelData.ownPath
                directory: media.downloadsDirectory
                mine: part.mine
                expired: media.expired
            }
        }
    }
    // The player once the voice file is in place; until then a loading mark.
    Loader {
        active: part.typeName === "VOICE" && media.voiceReady
        width: part.width
        height: 50
        sourceComponent: VoicePlayer {
            playerId: media.voiceId
            filePath: media.voicePath
            mine: part.mine
        }
    }
    AdaptiveLoadIndicator {
        objectName: "voiceLoading"
        visible: part.typeName === "VOICE" && !media.voiceReady && !media.expired
        anchors.verticalCenter: parent.verticalCenter
        x: 7
    }
}
