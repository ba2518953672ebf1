// The first run of a fresh profile for the end-to-end tests of the program: the program's own
// start-up (its services, its window on the offscreen platform, the start-up action) up to the
// start choice, then a new account registered through the client's registration action. Ends
// with exit code 0 once the account is stored and its realtime connection is up, printing
// {"serverId": ...} as the last line; non-zero when the registration failed or took too long.
//
//     registration_driver --gateway URL [--alias NAME]
#include "actions/startup/registration_actions.h"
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

// Polls the program's state; registers once the start choice shows.
class Registrar : public QObject
{
public:
    explicit Registrar(QString alias)
        : _alias(std::move(alias))
    {
        connect(&_poll, &QTimer::timeout, this, &Registrar::step);
        _poll.start(20);
        QTimer::singleShot(60000, this, [] {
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
        if (!_registering && navigatorKey().currentRoute() == QLatin1String("/startupChoise")) {
            _registering = true;
            store->dispatch(RegisterAction({ .alias = _alias, .onFailure = [] {
                                                std::fputs("{\"error\": \"refused\"}\n", stdout);
                                                QCoreApplication::exit(1);
                                            } }));
            return;
        }
        const AppState &state = store->state();
        if (_registering && !state.user.serverId.isEmpty()
            && state.common.connectionStatus == ConnectionStatus::CONNECTED) {
            _poll.stop();
            std::printf("{\"serverId\": \"%s\"}\n", qPrintable(state.user.serverId));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
    }

    QString _alias;
    QTimer _poll;
    bool _registering = false;
};

} // namespace
} // namespace vx

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(QCommandLineOption(QStringLiteral("gateway"), {}, QStringLiteral("url")));
    parser.addOption(QCommandLineOption(QStringLiteral("alias"), {}, QStringLiteral("name"),
                                        QStringLiteral("Driver")));
    parser.process(app);
    vx::DeploymentConfig::setCurrent(
        vx::DeploymentConfig::fromEnvironment(QCoreApplication::arguments()));
    vx::StartupSequence startup;
    startup.start();
    vx::Registrar registrar(parser.value(QStringLiteral("alias")));
    const int code = QGuiApplication::exec();
    vx::finishStartup(startup);
    vx::ServiceRegistry::instance().reset();
    return code;
}
