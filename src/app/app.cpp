#include "app/app.h"

#include "app/modules.h"
#include "app/routes.h"
#include "app/theme_selection.h"
#include "app/unix_signals.h"
#include "app/window_restore.h"
#include "context/app_context_holder.h"
#include "context/asset_files.h"
#include "context/localization_manager.h"
#include "db/dao/service_dao.h"
#include "db/data_migrations.h"
#include "db/db_provider.h"
#include "modules/service_registry.h"
#include "system/common_log.h"
#include "system/deployment_config.h"
#include "system/logger_factory.h"
#include "system/package_info.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

namespace vx {

namespace {

bool systemIsDark()
{
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128;
}

// Page sources of the route builders that have a screen so far; others show a placeholder.
QVariantMap pageSources()
{
    return { { QStringLiteral("RootConnector"),
               QStringLiteral("qrc:/Vantrelux/App/qml/StartPage.qml") } };
}

QCoro::Task<> runChain(QPointer<StartupSequence> self)
{
    auto &registry = ServiceRegistry::instance();
    // The logger factory moves the previous run's logs aside as it starts.
    co_await registry.ready<LoggerFactory>();
    co_await registry.ready<DBProvider>();
    if (!self)
        co_return;
    // Missing settings take their defaults: colour 0 of the standard palette, system brightness.
    const std::optional<nlohmann::ordered_json> settings
        = co_await ServiceDAO().retrieveEntityMapById(QStringLiteral("settings"));
    if (!self)
        co_return;
    self->startRootView(startThemeIndex(settings, systemIsDark()));

    auto context = co_await registry.ready<AppContextHolder>();
    if (!self)
        co_return;
    AppDirectoriesPaths paths = AppDirectoriesPaths::compute(S::appTitle());
    paths.createDirectories();
    context->setSystemPaths(paths);
    // An unreadable manifest counts as no assets: no picture variant is then offered.
    std::optional<QStringList> assets = loadAssetManifest();
    if (!assets)
        logCommon(LogLevel::error, QStringLiteral("No asset manifest"));
    context->setLoadedAssetsPaths(assets.value_or(QStringList {}));
    context->setNavigator(&navigatorKey());
    if (self->window()) {
        self->window()->setProperty("contextReady", true);
        const std::optional<nlohmann::ordered_json> layout
            = co_await ServiceDAO().retrieveEntityMapById(QStringLiteral("layout"));
        if (!self || !self->window())
            co_return;
        restoreWindow(self->window(), layout);
        Q_EMIT self->windowShown();
    }
}

} // namespace

StartupSequence::StartupSequence() = default;
StartupSequence::~StartupSequence() = default;

void StartupSequence::start()
{
    // An older installation's database files move into the data directory before the database
    // service opens it (the move only happens while no database is there yet).
    [](QString executable) -> QCoro::Task<> {
        try {
            co_await DataMigrations::moveClassicDBToSnap(executable);
        } catch (const std::exception &e) {
            qWarning().noquote() << "Moving the older database failed:" << e.what();
        }
    }(QCoreApplication::applicationFilePath());
    initModules();
    [](QPointer<StartupSequence> self) -> QCoro::Task<> {
        try {
            co_await runChain(self);
        } catch (const std::exception &e) {
            qCritical().noquote() << "Start-up failed:" << e.what();
            if (ServiceRegistry::instance().isReady<LoggerFactory>())
                ServiceRegistry::instance().get<LoggerFactory>()->getLogger()->e(
                    QStringLiteral("Start-up failed"), e);
            // Queued: the failure may come before the event loop runs.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QCoreApplication::exit(1); },
                Qt::QueuedConnection);
        }
    }(this);
}

void StartupSequence::startRootView(int themeIndex)
{
    // The root view's language: the first of the system's languages that has a catalogue.
    const l10n::Locale locale = l10n::resolveSupportedLocale(QLocale::system().uiLanguages());
    S::load(locale);
    auto localization = ServiceRegistry::instance().get<LocalizationManager>();
    localization->setRootLocale(locale);
    localization->init();

    _engine = std::make_unique<QQmlApplicationEngine>();
    _engine->addImportPath(QStringLiteral("qrc:/"));
    auto &navigator = navigatorKey();
    if (navigator.depth() == 0)
        navigator.pushNamed(QStringLiteral("/start"));
    _engine->setInitialProperties({
        { QStringLiteral("navigator"), QVariant::fromValue(static_cast<QObject *>(&navigator)) },
        { QStringLiteral("pageSources"), pageSources() },
        { QStringLiteral("startThemeIndex"), themeIndex },
    });
    _engine->load(QUrl(QStringLiteral("qrc:/Vantrelux/App/qml/Main.qml")));
    const auto roots = _engine->rootObjects();
    _window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!_window)
        throw StateError(QStringLiteral("The main window could not be created"));
}

int runApplication(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const PackageInfo package = PackageInfo::current();
    QGuiApplication::setApplicationName(package.appName);
    QGuiApplication::setApplicationVersion(package.version);
    QGuiApplication::setDesktopFileName(package.packageName);
    quitOnTerminationSignals();

    try {
        DeploymentConfig::setCurrent(
            DeploymentConfig::fromEnvironment(QCoreApplication::arguments()));
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }

    StartupSequence startup;
    startup.start();
    const int code = QGuiApplication::exec();
    // Services end while the event loop's objects still exist (the database worker joins its
    // thread through it).
    ServiceRegistry::instance().reset();
    return code;
}

} // namespace vx
