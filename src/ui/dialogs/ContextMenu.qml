import QtQuick
import QtQuick.Controls
import Vantrelux.Elements
import Vantrelux.Dialogs

// Wraps a view and opens a menu of grouped entries at the pointer: on a secondary press, or on
// a primary press when `openOnPrimaryPress` is set. An entry is { icon, title, onTap,
// onLongTap, key }; `entryGroups` (a list of lists of entries) or else `entryBuilder()`, called at
// each opening, gives them. An entry's `key` (one word) names its row "menuRow_" + key in the
// screen report; rows without one are all "menuRow". With `keyboardOpens` the wrapper takes the
// focus by Tab and opens on the menu key or Shift+F10 (and on Return or Space where a primary
// press opens it); a menu opened so is run by the arrows, Return and Escape.
Item {
    id: wrapper
    default property alias child: holder.data
    property var entryGroups: null
    property var entryBuilder: null
    property bool animated: false
    property real minWidth: 0
    property var beforeOpen: null
    property var closeCallback: null
    property var primaryPressCallback: null
    property bool openOnPrimaryPress: false
    property point offset: Qt.point(0, 0)
    property bool keyboardOpens: false
    readonly property alias menu: popup

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    function openAt(x, y, byKeyboard) {
        if (beforeOpen && beforeOpen() !== true)
            return
        const groups = entryGroups ? entryGroups : (entryBuilder ? entryBuilder() : [])
        popup.unfolded = false
        popup.groups = groups
        popup.rows = MenuLayout.rows(groups)
        popup.current = byKeyboard === true ? step(-1, 1) : -1
        const at = wrapper.mapToItem(null, x - offset.x, y - offset.y)
        popup.x = at.x
        popup.y = at.y
        popup.byKeyboard = byKeyboard === true
        popup.returnFocus = popup.byKeyboard ? null : wrapper.Window.activeFocusItem
        // Focused however it opened, so that Escape closes it.
        popup.focus = true
        popup.open()
        popup.unfolded = true
    }
    function openByKeyboard() {
        openAt(width / 2, height / 2, true)
    }
    // The next entry row from `from` in direction `by` (1 or -1), round the end; -1 when none.
    function step(from, by) {
        const count = popup.rows.length
        for (let i = 1; i <= count; ++i) {
            const at = ((from + by * i) % count + count) % count
            if (!popup.rows[at].divider)
                return at
        }
        return -1
    }
    function closed() {
        if (closeCallback)
            closeCallback()
    }
    function entryOf(row) {
        return popup.groups[row.group][row.entry]
    }
    function choose(row, longPress) {
        const entry = entryOf(row)
        popup.close()
        const handler = longPress && entry.onLongTap ? entry.onLongTap : entry.onTap
        if (handler)
            handler()
        if (closeCallback)
            closeCallback()
    }

    Item {
        id: holder
        anchors.fill: parent
    }
    activeFocusOnTab: keyboardOpens
    function opensOn(event) {
        if (!keyboardOpens)
            return false
        if (event.key === Qt.Key_Menu
                || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)))
            return true
        return openOnPrimaryPress && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                                      || event.key === Qt.Key_Space)
    }
    // The focused wrapper's keys win over the window's shortcuts of the same keys.
    Keys.onShortcutOverride: event => event.accepted = opensOn(event)
    Keys.onPressed: event => {
        if (opensOn(event)) {
            openByKeyboard()
            event.accepted = true
        }
    }
    FocusRing {
        gap: 0
        radius: 4
        visible: wrapper.keyboardOpens && wrapper.activeFocus
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onPressedChanged: {
            if (!pressed)
                return
            if (wrapper.openOnPrimaryPress)
                wrapper.openAt(point.position.x, point.position.y)
            else if (wrapper.primaryPressCallback)
                wrapper.primaryPressCallback()
        }
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onPressedChanged: {
            if (pressed && !wrapper.openOnPrimaryPress)
                wrapper.openAt(point.position.x, point.position.y)
        }
    }

    Popup {
        id: popup
        property var groups: []
        property var rows: []
        property bool unfolded: false
        // The row the arrows stand on; -1 when the menu was opened by the pointer.
        property int current: -1
        property bool byKeyboard: false
        property Item returnFocus: null

        objectName: "contextMenu"
        parent: Overlay.overlay
        padding: 0
        margins: 0
        modal: false
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        // After a chosen entry's own calls: the menu is gone by then. A menu run by keyboard
        // hands the focus back to its wrapper, one opened by the pointer to where it was.
        onClosed: {
            if (popup.byKeyboard)
                wrapper.forceActiveFocus()
            else if (popup.returnFocus)
                popup.returnFocus.forceActiveFocus()
            popup.returnFocus = null
            Qt.callLater(wrapper.closed)
        }
        background: Rectangle {
            color: Theme.dialogBackground
            radius: 8
        }
        // The ids below are the delegate's own, not the deferred content's.
        contentItem: Column { // qmllint disable deferred-property-id
            width: Math.max(wrapper.minWidth, implicitWidth)
            focus: true
            Keys.onUpPressed: popup.current = wrapper.step(popup.current, -1)
            Keys.onDownPressed: popup.current = wrapper.step(popup.current, 1)
            Keys.onReturnPressed: chooseCurrent()
            Keys.onEnterPressed: chooseCurrent()
            Keys.onSpacePressed: chooseCurrent()
            function chooseCurrent() {
                if (popup.current >= 0)
                    wrapper.choose(popup.rows[popup.current], false)
            }
            Repeater {
                model: popup.rows
                delegate: Item {
                    id: row
                    required property var modelData
                    required property int index
                    readonly property var entry: modelData.divider ? null : wrapper.entryOf(modelData)

                    objectName: modelData.divider ? "menuDivider"
                                                  : (entry && entry.key ? "menuRow_" + entry.key
                                                                        : "menuRow")
                    width: Math.max(wrapper.minWidth, rowContent.implicitWidth + 10)
                    implicitWidth: rowContent.implicitWidth + 10
                    height: modelData.divider ? 10 : 35

                    Rectangle {
                        objectName: "menuRowCurrent"
                        visible: popup.current === row.index
                        anchors.fill: parent
                        color: Theme.withOpacity(Theme.primaryColor, 0.12)
                    }
                    Rectangle {
                        visible: row.modelData.divider
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: Theme.divider
                    }
                    Row {
                        id: rowContent
                        visible: !row.modelData.divider
                        anchors.verticalCenter: parent.verticalCenter
                        leftPadding: 20
                        spacing: 15
                        Icon {
                            visible: !!(row.entry && row.entry.icon)
                            anchors.verticalCenter: parent.verticalCenter
                            name: row.entry && row.entry.icon ? row.entry.icon : ""
                            size: 16
                            color: Qt.tint(Theme.primaryColor, Theme.withOpacity(Theme.lightPrimaryColor, 0.1))
                        }
                        Text {
                            objectName: "menuRowTitle"
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.entry ? (row.entry.title || "") : ""
                            font: Theme.textTheme.titleMedium.font
                            color: Theme.textTheme.titleMedium.color
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                        }
                    }
                    MouseArea {
                        enabled: !row.modelData.divider
                        anchors.fill: parent
                        onClicked: wrapper.choose(row.modelData, false)
                        onPressAndHold: wrapper.choose(row.modelData, true)
                    }
                    transform: Rotation {
                        objectName: "menuRowTurn"
                        origin.y: row.height
                        axis {
                            x: 1
                            y: 0
                            z: 0
                        }
                        angle: wrapper.animated && !popup.unfolded ? 90 : 0
                        Behavior on angle {
                            enabled: wrapper.animated
                            NumberAnimation {
                                duration: row.modelData.unfoldMs
                            }
                        }
                    }
                }
            }
        }
    }
}
