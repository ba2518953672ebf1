import QtQuick
import Vantrelux.Elements

// A clock that runs on from `initialValue` (milliseconds) from the moment it is shown until it is
// removed or paused (`timer.toggle()`); `ticked` reports each frame with the current value.
Text {
    id: live
    property alias initialValue: clock.initialValue
    property alias showHours: clock.showHours
    property alias maxValue: clock.maxValue
    readonly property alias timer: clock
    signal ticked(real ms)
    signal maxValueReached

    objectName: "liveVisualTimer"
    text: clock.text
    font: Theme.textTheme.headlineSmall.font
    color: Theme.icon
    textFormat: Text.PlainText
    Component.onCompleted: clock.start()

    LiveTimer {
        id: clock
        onTick: ms => live.ticked(ms)
        onMaxValueReached: live.maxValueReached()
    }
}
