import QtQuick
import Vantrelux.Connectors
import Vantrelux.Shell

// The signed-in page: the split view, its right panel showing the right-panel navigator's
// current route.
Item {
    id: splitPage
    required property SplitViewConnector connector

    SplitView {
        anchors.fill: parent
        connector: splitPage.connector
        controls: splitPage.connector.controls
        leftPanel: Component {
            Loader {
                id: chats
                Component.onCompleted: {
                    const screens = Window.window ? Window.window.screens : null
                    if (screens)
                        chats.setSource("qrc:/Vantrelux/Lists/Chats.qml",
                                        { "connector": screens.createChats(chats) })
                }
            }
        }
        rightPanel: Component {
            Item {
                id: panel
                Repeater {
                    model: splitPage.connector.nested
                    delegate: Loader {
                        id: screen
                        required property string page
                        required property bool isTop
                        required property var routeId
                        width: panel.width
                        height: panel.height
                        visible: isTop
                        Component.onCompleted: {
                            const window = Window.window
                            const screens = window ? window.screens : null
                            const source = screens ? screens.source(page) : ""
                            if (source.toString().length === 0) {
                                screen.setSource("PlaceholderPage.qml", { "page": page })
                                return
                            }
                            screen.setSource(source, {
                                "connector": screens.create(splitPage.connector.nested, routeId, screen)
                            })
                        }
                    }
                }
            }
        }
    }
}
