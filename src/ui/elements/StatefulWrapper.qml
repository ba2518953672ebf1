import QtQuick

// Shows its content and calls `initHandler` once, when it is first shown.
Item {
    id: wrapper
    default property alias content: holder.data
    property var initHandler: null

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    Component.onCompleted: if (initHandler) initHandler()

    Item {
        id: holder
        anchors.fill: parent
    }
}
