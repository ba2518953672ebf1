// The first run of a fresh profile for the end-to-end tests of the program: the program's own
// start-up (its services, its window on the offscreen platform, the start-up action) up to the
// start choice, then a new account registered through the client's registration action. Ends
// with exit code 0 once the account is stored and its realtime connection is up, printing
// {"serverId": ...} as the last line; non-zero when the registration failed or took too long.
//
//     registration_driver --gateway URL [--alias NAME]
#include "actions/startup/registration_actions.h"
#include "app/routes.h"
#include "program_driver.h"

#include <QCommandLineParser>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Vantrelux_AppPlugin)

int main(int argc, char **argv)
{
    using namespace vx;
    using namespace std::chrono_literals;
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(QCommandLineOption(QStringLiteral("gateway"), {}, QStringLiteral("url")));
    parser.addOption(QCommandLineOption(QStringLiteral("alias"), {}, QStringLiteral("name"),
                                        QStringLiteral("Driver")));
    parser.process(app);
    const QString alias = parser.value(QStringLiteral("alias"));
    bool registering = false;
    // Registers once the start choice shows.
    return test::runProgramDriver(60s, [&](AppStore &store) -> bool {
        if (!registering && navigatorKey().currentRoute() == QLatin1String("/startupChoise")) {
            registering = true;
            store.dispatch(RegisterAction({ .alias = alias, .onFailure = [] {
                                               std::fputs("{\"error\": \"refused\"}\n", stdout);
                                               QCoreApplication::exit(1);
                                           } }));
            return false;
        }
        const AppState &state = store.state();
        if (registering && !state.user.serverId.isEmpty()
            && state.common.connectionStatus == ConnectionStatus::CONNECTED) {
            std::printf("{\"serverId\": \"%s\"}\n", qPrintable(state.user.serverId));
            std::fflush(stdout);
            QCoreApplication::exit(0);
            return true;
        }
        return false;
    });
}
