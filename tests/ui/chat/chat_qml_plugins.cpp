#include <QtQml/QQmlExtensionPlugin>

// The modules the conversation's screens import, linked statically.
Q_IMPORT_QML_PLUGIN(Vantrelux_ElementsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ConnectorsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_StickersPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_MediaPlugin)
