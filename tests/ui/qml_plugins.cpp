// The static QML modules the screen tests load.
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Vantrelux_ElementsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ConnectorsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_StartPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_CallsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_MediaPlugin)
