import QtQuick
import Vantrelux.Calls

// The keypad of the telephony screens: rows of three buttons, 260 wide, spread evenly.
Column {
    id: pad
    required property DialPadModel model

    objectName: "dialPad"
    width: 260

    Repeater {
        model: pad.model.rows
        delegate: Item {
            id: rowItem
            required property var modelData
            width: 260
            height: 60
            Repeater {
                model: rowItem.modelData
                delegate: DialButton {
                    required property var modelData
                    required property int index
                    entity: modelData
                    y: 5
                    // Equal space between the buttons across the row's inner 250.
                    x: rowItem.modelData.length === 1 ? 5
                       : 5 + index * (250 - 50) / (rowItem.modelData.length - 1)
                    onTapped: pad.model.tap(modelData.index)
                    onLongTapped: pad.model.longTap(modelData.index)
                }
            }
        }
    }
}
