import QtQuick
import Vantrelux.Connectors
import Vantrelux.Elements

// One row of a settings list, drawn by its kind: a node row that opens its page, route or
// action; a header or subtitle; or a leaf with its control (switch, slider, copy button, colour
// chooser, radio mark). The backup deletion and chat background rows are rows of their own.
Item {
    id: row
    required property SettingsListConnector list
    required property string key
    required property string kind
    required property string label
    required property var value
    required property string valueTitle
    required property string asset
    required property string header
    required property string subTitle
    required property bool isFirst
    required property bool isLast
    required property bool isSelected
    required property string highlight
    required property int option
    required property string optionTitle
    required property bool optionChecked
    required property bool hasArrow
    required property bool isAction
    required property real slideFrom
    required property real slideTo

    // Rows that act take the keyboard focus: Return, Enter or Space acts as a tap does.
    // The stored radio option stays in the chain too, and takes no key.
    readonly property bool actsOnKeys: kind === "node" || kind === "check" || kind === "text"
                                       || kind === "radio"

    function act() {
        switch (row.kind) {
        case "node":
            row.list.tapNode(row.key)
            break
        case "check":
            row.list.changeItem(row.key, row.value !== true)
            break
        case "text":
            row.list.copyText(row.label)
            break
        case "radio":
            if (!row.optionChecked)
                row.list.chooseRadio(row.key, row.option)
            break
        }
    }

    objectName: "settingsRow_" + kind + "_" + key + (option >= 0 ? "_" + option : "")
    implicitHeight: loader.implicitHeight
    activeFocusOnTab: actsOnKeys
    Keys.onReturnPressed: act()
    Keys.onEnterPressed: act()
    Keys.onSpacePressed: act()

    FocusRing {
        target: row
        gap: 0
    }

    // Node and leaf rows carry the new-feature dot under their key while it is highlighted: a
    // tap then marks it seen and acts as the row's own tap (a node opens after a ripple, a
    // switch flips, other leaves only lose the dot).
    readonly property bool highlightable: kind !== "header" && kind !== "subtitle"
                                          && kind !== "backupDelete" && kind !== "chatBackground"
    readonly property bool isNode: kind === "node"

    HighlighterConnector {
        id: highlight
        highlightId: row.highlightable ? row.key : ""
        rippleOnTap: row.isNode
        onActivated: {
            if (row.kind === "node" || row.kind === "check")
                row.act()
        }
    }

    Highlighter {
        width: parent.width
        height: loader.implicitHeight
        connector: highlight
        dotAlignment: row.isNode ? (Qt.AlignVCenter | Qt.AlignRight) : (Qt.AlignTop | Qt.AlignLeft)
        dotRightMargin: row.isNode ? 40 : 0
        dotTopMargin: row.isNode ? 0 : 8

        Loader {
            id: loader
            width: row.width
            sourceComponent: {
                switch (row.kind) {
                case "header": return headerRow
                case "subtitle": return subtitleRow
                case "node": return nodeRow
                case "check": return checkRow
                case "slide": return slideRow
                case "text": return textRow
                case "color": return colorRow
                case "radio": return radioRow
                case "backupDelete": return backupRow
                case "chatBackground": return backgroundRow
                default: return leafRow
                }
            }
        }
    }

    Component {
        id: headerRow
        RowBox {
            isFirst: true
            isLast: false
            minimumHeight: 30
            TextWithColoredSelection {
                width: parent.width
                fullText: row.header
                search: row.highlight
                font: Theme.textTheme.bodySmall.font
                color: Theme.textTheme.bodySmall.color
            }
        }
    }
    Component {
        id: subtitleRow
        Item {
            implicitHeight: caption.implicitHeight + 10
            TextWithColoredSelection {
                id: caption
                x: 10
                y: 5
                width: parent.width - 20
                wrapMode: Text.WordWrap
                fullText: row.subTitle
                search: row.highlight
                font: Theme.textTheme.bodySmall.font
                color: Theme.textTheme.bodySmall.color
            }
        }
    }
    Component {
        id: nodeRow
        RowBox {
            objectName: "nodeRow"
            isFirst: row.isFirst
            isLast: row.isLast
            isSelected: row.isSelected
            Rectangle {
                id: nodeIcon
                visible: row.asset.length > 0
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                radius: 10
                color: Theme.gradient ? "transparent" : Theme.primaryColor
                clip: true
                AccentFill {
                    anchors.fill: parent
                    visible: Theme.gradient
                }
                Icon {
                    anchors.centerIn: parent
                    name: row.asset + "_20"
                    color: Theme.lightPrimaryColor
                }
            }
            TextWithColoredSelection {
                id: nodeLabel
                objectName: "rowLabel"
                anchors.left: nodeIcon.visible ? nodeIcon.right : parent.left
                anchors.leftMargin: nodeIcon.visible ? 10 : 0
                anchors.right: nodeValue.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                fullText: row.label
                search: row.highlight
                color: row.isAction ? Theme.colorScheme.error : Theme.textTheme.bodyMedium.color
            }
            Text {
                id: nodeValue
                objectName: "rowValueTitle"
                anchors.right: arrow.visible ? arrow.left : parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                text: row.valueTitle
                font: Theme.textTheme.bodyMedium.font
                color: Theme.hintText
            }
            Icon {
                id: arrow
                objectName: "rowArrow"
                visible: row.hasArrow
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                name: "arrow_right_simple_20"
            }
            MouseArea {
                objectName: "nodeArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: row.list.tapNode(row.key)
            }
        }
    }
    Component {
        id: checkRow
        RowBox {
            isFirst: row.isFirst
            isLast: row.isLast
            topPadding: 9
            TextWithColoredSelection {
                objectName: "rowLabel"
                anchors.left: parent.left
                anchors.right: toggle.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                wrapMode: Text.WordWrap
                fullText: row.label
                search: row.highlight
            }
            CustomSwitch {
                id: toggle
                objectName: "rowSwitch"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                checked: row.value === true
                onToggled: checked => row.list.changeItem(row.key, checked)
            }
        }
    }
    Component {
        id: slideRow
        RowBox {
            isFirst: row.isFirst
            isLast: row.isLast
            Column {
                width: parent.width
                spacing: 4
                TextWithColoredSelection {
                    objectName: "rowLabel"
                    width: parent.width
                    fullText: row.label
                    search: row.highlight
                }
                SliderItem {
                    width: parent.width
                    list: row.list
                    key: row.key
                    value: row.value
                    from: row.slideFrom
                    to: row.slideTo
                }
            }
        }
    }
    Component {
        id: textRow
        RowBox {
            isFirst: row.isFirst
            isLast: row.isLast
            TextWithColoredSelection {
                objectName: "rowLabel"
                anchors.left: parent.left
                anchors.right: copy.left
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                fullText: row.label
                search: row.highlight
            }
            Rectangle {
                id: copy
                objectName: "rowCopy"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 26
                height: 26
                radius: 13
                color: "transparent"
                Icon {
                    anchors.centerIn: parent
                    name: "copy_16"
                    color: Theme.primaryColor
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: row.list.copyText(row.label)
                }
            }
        }
    }
    Component {
        id: colorRow
        RowBox {
            isFirst: row.isFirst
            isLast: row.isLast
            ColorItem {
                width: parent.width
                list: row.list
                key: row.key
            }
        }
    }
    Component {
        id: radioRow
        RowBox {
            isFirst: row.isFirst
            isLast: row.isLast
            TextWithColoredSelection {
                objectName: "rowLabel"
                anchors.left: parent.left
                anchors.right: mark.left
                anchors.verticalCenter: parent.verticalCenter
                fullText: row.optionTitle
                search: row.highlight
            }
            RadioMark {
                id: mark
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                checked: row.optionChecked
                onChosen: row.list.chooseRadio(row.key, row.option)
            }
        }
    }
    Component {
        id: leafRow
        RowBox {
            isFirst: row.isFirst
            isLast: row.isLast
            TextWithColoredSelection {
                objectName: "rowLabel"
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                fullText: row.label
                search: row.highlight
            }
        }
    }
    Component {
        id: backupRow
        RowBox {
            isFirst: row.isFirst
            isLast: row.isLast
            DeleteBackupItem {
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                list: row.list
                key: row.key
                label: row.label
            }
        }
    }
    Component {
        id: backgroundRow
        ChatBackgroundItem {
            list: row.list
            highlight: row.highlight
            isFirst: row.isFirst
            isLast: row.isLast
        }
    }
}
