/*
 * Pulls the application's QML modules into the executable and hands control to runApplication,
 * whose result is the exit code.
 */
#include "app/app.h"

#include <QtQml/QQmlExtensionPlugin>

// Statically linked plugins need these references: without one the linker may drop the plugin, and
// its QML module is then not found at run time.
Q_IMPORT_QML_PLUGIN(Vantrelux_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ElementsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ConnectorsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_StartPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ProfilePlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_CallsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ChannelsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ImageEditorPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ListsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_StickersPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_TelephonyPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_SelectorsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_SearchPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_MediaPlugin)

int main(int argc, char **argv)
{
    return vx::runApplication(argc, argv);
}
