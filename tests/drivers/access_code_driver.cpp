// Sets an access code on a registered profile for the end-to-end tests of the program's window:
// the program's own start-up (on the offscreen platform) signs in up to the split view, then the
// code is stored through the settings action. Ends with exit code 0 once the code is in use;
// non-zero when the start-up did not get there or took too long.
//
//     access_code_driver --gateway URL --code DIGITS
#include "actions/settings/settings_actions.h"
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
    parser.addOption(QCommandLineOption(QStringLiteral("code"), {}, QStringLiteral("digits")));
    parser.process(app);
    const QString code = parser.value(QStringLiteral("code"));
    bool setting = false;
    // Once the split view shows and the realtime connection is up, the signed-in start-up has
    // run its steps.
    return test::runProgramDriver(90s, [&](AppStore &store) -> bool {
        const AppState &state = store.state();
        if (!setting && navigatorKey().currentRoute() == QLatin1String("/splitView")
            && state.common.connectionStatus == ConnectionStatus::CONNECTED) {
            setting = true;
            store.dispatch(UpdateAccessCodeAction({ .code = code }));
            return false;
        }
        // The flag is stored after the code.
        if (setting
            && state.settings.getValue<bool>(QStringLiteral("useAccessCode")).value_or(false)) {
            std::fputs("{\"accessCode\": \"set\"}\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
            return true;
        }
        return false;
    });
}
