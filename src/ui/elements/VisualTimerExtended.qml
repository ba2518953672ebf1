import QtQuick
import Vantrelux.Elements

// The recording timer: elapsed time " / " maximum. The elapsed part drifts from the text colour
// to the error colour over the last 40 % of the maximum and stops at it (`maxValueReached`, once);
// the maximum stays at half opacity.
Row {
    id: row
    property real maxValue: 1200000
    property bool showHours: false
    property font textFont: Theme.textTheme.headlineSmall.font
    property color textColor: Theme.textTheme.headlineSmall.color
    readonly property color maxValueColor: Theme.withOpacity(textColor, 0.5)
    readonly property alias timer: live.timer
    signal maxValueReached

    objectName: "visualTimerExtended"

    LiveVisualTimer {
        id: live
        objectName: "recordingElapsed"
        showHours: row.showHours
        maxValue: row.maxValue
        font: row.textFont
        color: VisualTimers.recordingColor(row.textColor, Theme.colorScheme.error,
                                           live.timer.currentValue, row.maxValue)
        onMaxValueReached: row.maxValueReached()
    }
    Text {
        text: " / "
        font: row.textFont
        color: row.maxValueColor
        textFormat: Text.PlainText
    }
    VisualTimer {
        objectName: "recordingMax"
        value: row.maxValue
        showHours: row.showHours
        font: row.textFont
        color: row.maxValueColor
    }
}
