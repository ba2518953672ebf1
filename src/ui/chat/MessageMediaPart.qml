import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// The media part above a MEDIA, FILE or VOICE message's caption: the collage, the files or the
// voice player, made from the message's metadata.
Item {
    id: part
    property string typeName
    property string metadata
    property bool mine: false
    property real maxWidth: 300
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
        // mediaCount stands for the metadata: the rows follow each change of it.
        width: part.typeName === "MEDIA" && media.mediaCount > 0
               ? media.collageWidth(part.maxWidth) : 0
        rows: part.typeName === "MEDIA" && media.mediaCount > 0
              ? media.collageRows(part.maxWidth, part.Window.height > 0 ? part.Window.height : 1000)
              : []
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
