import QtQuick
import Vantrelux.Calls

// A row layout of the call screen's buttons, three per row, 260 wide; an empty cell stays a gap.
Column {
    id: pad
    required property DialPadModel model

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
                    // A gap comes as undefined; the button takes null for it.
                    entity: modelData ? modelData : null
                    y: 5
                    x: rowItem.modelData.length === 1 ? 5
                       : 5 + index * (250 - 50) / (rowItem.modelData.length - 1)
                    onTapped: pad.model.tap(modelData.index)
                    onLongTapped: pad.model.longTap(modelData.index)
                }
            }
        }
    }
}
