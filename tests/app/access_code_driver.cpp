// Sets an access code on a registered profile for the end-to-end tests of the program's window:
// the program's own start-up (on the offscreen platform) signs in up to the split view, then the
// code is stored through the settings action. Ends with exit code 0 once the code is in use;
// non-zero when the start-up did not get there or took too long.
//
//     access_code_driver --gateway URL --code DIGITS
#include "actions/settings/settings_actions.h"
#include "app/app.h"
#include "app/routes.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "system/deployment_config.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Vantrelux_AppPlugin)

namespace vx {
namespace {

// Polls the program's state; sets the code once the split view shows and the realtime
// connection is up (the signed-in start-up has then run its steps).
class CodeSetter : public QObject
{
public:
    explicit CodeSetter(QString code)
        : _code(std::move(code))
    {
        connect(&_poll, &QTimer::timeout, this, &CodeSetter::step);
        _poll.start(20);
        QTimer::singleShot(90000, this, [] {
            std::fputs("{\"error\": \"timed out\"}\n", stdout);
            QCoreApplication::exit(1);
        });
    }

private:
    void step()
    {
        auto &registry = ServiceRegistry::instance();
        if (!registry.isReady<AppStore>())
            return;
        const auto store = registry.get<AppStore>();
        const AppState &state = store->state();
        if (!_setting && navigatorKey().currentRoute() == QLatin1String("/splitView")
            && state.common.connectionStatus == ConnectionStatus::CONNECTED) {
            _setting = true;
            store->dispatch(UpdateAccessCodeAction({ .code = _code }));
            return;
        }
        // The flag is stored after the code.
        if (_setting
            && state.settings.getValue<bool>(QStringLiteral("useAccessCode")).value_or(false)) {
            _poll.stop();
            std::fputs("{\"accessCode\": \"set\"}\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
    }

    QString _code;
    QTimer _poll;
    bool _setting = false;
};

} // namespace
} // namespace vx

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(QCommandLineOption(QStringLiteral("gateway"), {}, QStringLiteral("url")));
    parser.addOption(QCommandLineOption(QStringLiteral("code"), {}, QStringLiteral("digits")));
    parser.process(app);
    vx::DeploymentConfig::setCurrent(
        vx::DeploymentConfig::fromEnvironment(QCoreApplication::arguments()));
    vx::StartupSequence startup;
    startup.start();
    vx::CodeSetter setter(parser.value(QStringLiteral("code")));
    const int code = QGuiApplication::exec();
    vx::finishStartup(startup);
    vx::ServiceRegistry::instance().reset();
    return code;
}
