#include "app/app.h"

#include "actions/startup/init_app_action.h"
#include "app/app_preferences.h"
#include "app/desktop_notifications_bridge.h"
#include "app/hot_keys.h"
#include "app/launch_at_login.h"
#include "app/modules.h"
#include "app/routes.h"
#include "app/screen_report.h"
#include "app/stand_ins.h"
#include "app/start_warm_up.h"
#include "app/theme_selection.h"
#include "app/unix_signals.h"
#include "app/window_background.h"
#include "app/window_closing.h"
#include "app/window_restore.h"
#include "app/window_services.h"
#include "app_context/app_context_holder.h"
#include "app_context/localization_manager.h"
#include "db/dao/service_dao.h"
#include "db/data_migrations.h"
#include "db/db_provider.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "services/notifications_bridge.h"
#include "services/services.h"
#include "system/caches_locator.h"
#include "system/common_log.h"
#include "system/deployment_config.h"
#include "system/logger.h"
#include "system/logger_factory.h"
#include "system/package_info.h"
#include "ui/connectors/screen_factory.h"
#include "ui/connectors/start_connectors.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/elements/theme.h"
#include "utils/pending_resumes.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

namespace vx {

// Counts a coroutine of the start-up as running while it lives.
class RunningStep
{
public:
    explicit RunningStep(QPointer<StartupSequence> startup)
        : _startup(std::move(startup))
    {
        if (_startup)
            ++_startup->_running;
    }
    ~RunningStep()
    {
        if (_startup)
            --_startup->_running;
    }
    RunningStep(const RunningStep &) = delete;
    RunningStep &operator=(const RunningStep &) = delete;

private:
    QPointer<StartupSequence> _startup;
};

namespace {

bool systemIsDark()
{
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128;
}

std::shared_ptr<Logger> commonLogger()
{
    auto &registry = ServiceRegistry::instance();
    return registry.isReady<LoggerFactory>() ? registry.get<LoggerFactory>()->getLogger() : nullptr;
}

// A row the start-up reads; one that cannot be read takes its defaults and the start goes on.
QCoro::Task<std::optional<nlohmann::ordered_json>> readStartRow(QString key)
{
    try {
        co_return co_await ServiceDAO().retrieveEntityMapById(key);
    } catch (const JsonMappingException &e) {
        qWarning().noquote() << "Unreadable service row" << key
                             << "- its defaults are used:" << e.what();
        // Logged as an error: the release logs keep errors only.
        if (auto logger = commonLogger())
            logger->e(QStringLiteral("The service row \"%1\" is unreadable; its defaults are used")
                          .arg(key),
                      e);
    }
    co_return std::nullopt;
}

QString dataDirectoryOrEmpty()
{
    try {
        return CachesLocator::findOrCreateAppData();
    } catch (const std::exception &) {
        return {};
    }
}

// Once the notifications bridge is there: the popups as the settings say, and launch at log-in
// when it is on (it is never turned off at start).
QCoro::Task<> initNotifications(QPointer<StartupSequence> self,
                                std::optional<nlohmann::ordered_json> settings)
{
    try {
        co_await ServiceRegistry::instance().ready<NotificationsBridge>();
    } catch (const ServiceUnavailableException &) {
        co_return;
    }
    if (!self || self->isStopping())
        co_return;
    const auto flag = [&settings](const char *key, bool fallback) {
        if (!settings || !settings->is_object())
            return fallback;
        const auto it = settings->find(key);
        return it != settings->end() && it->is_boolean() ? it->get<bool>() : fallback;
    };
    if (const auto bridge = optionalService<NotificationsBridge>())
        bridge->initToastNotifications(std::nullopt, settings);
    if (flag("launchOnStartup", false) && !programLaunchAtLogin().enable())
        logCommon(LogLevel::error, QStringLiteral("Launch at log-in could not be enabled"));
}

QCoro::Task<> runChain(QPointer<StartupSequence> self)
{
    auto &registry = ServiceRegistry::instance();
    // The database service waits for the logger factory (which moves the previous run's logs
    // aside as it starts): its readiness covers both, and a failure of either shows the window.
    try {
        co_await registry.ready<DBProvider>();
    } catch (const ServiceUnavailableException &) {
        if (!self || self->isStopping())
            co_return;
        const std::exception_ptr failure = registry.failureOf<DBProvider>();
        qCritical().noquote() << "The database could not be opened:" << LogError(failure).text();
        if (auto logger = commonLogger())
            logger->e(QStringLiteral("The database could not be opened; showing the error window"),
                      LogError(failure));
        if (!self->showDatabaseError(describeDatabaseFailure(failure, dataDirectoryOrEmpty())))
            throw;
        co_return;
    }
    if (!self || self->isStopping())
        co_return;
    // Missing or unreadable settings take their defaults: colour 0 of the standard palette,
    // system brightness.
    const std::optional<nlohmann::ordered_json> settings
        = co_await readStartRow(QStringLiteral("settings"));
    if (!self || self->isStopping())
        co_return;
    initNotifications(self, settings);
    // The screens' connectors read the store.
    co_await registry.ready<AppStore>();
    if (!self || self->isStopping())
        co_return;
    self->startRootView(startThemeIndex(settings, systemIsDark()));

    auto context = co_await registry.ready<AppContextHolder>();
    if (!self || self->isStopping())
        co_return;
    context->setNavigator(&navigatorKey());
    // The context answers whether the user sees the app; true until the window exists.
    registry.registerSingleton<AppActivity>(context, QStringLiteral("AppActivity"));
    if (self->window()) {
        self->window()->setProperty("contextReady", true);
        const std::optional<nlohmann::ordered_json> layout
            = co_await readStartRow(QStringLiteral("layout"));
        if (!self || self->isStopping() || !self->window())
            co_return;
        restoreWindow(self->window(), layout);
        new WindowActivity(self->window(), &navigatorKey(), context);
        attachWindowServices(self->window());
        // Last: the splash's start-up waits for it (AppStarter).
        registry.registerSingleton<DesktopStartup>(std::make_shared<WindowDesktopStartup>(),
                                                   QStringLiteral("DesktopStartup"));
        Q_EMIT self->windowShown();
    }
}

const QUrl kMainWindow(QStringLiteral("qrc:/Vantrelux/App/qml/Main.qml"));

// The splash's start: the start-up action with the post-restore flag as asked. It is a step of
// the start-up, so that the program's end waits for it: a step left waiting when the event loop
// stops is never resumed, and nothing it holds is ever freed.
class DispatchingAppStarter : public AppStarter
{
public:
    explicit DispatchingAppStarter(QPointer<StartupSequence> startup)
        : _startup(std::move(startup))
    {
    }
    void initApp(bool postRestore) override
    {
        if (const auto store = optionalService<AppStore>())
            run(_startup, store, postRestore);
    }

private:
    static QCoro::Task<> run(QPointer<StartupSequence> startup, std::shared_ptr<AppStore> store,
                             bool postRestore)
    {
        RunningStep step(startup);
        InitAppAction init({ .postRestore = postRestore });
        co_await store->dispatchFuture(std::move(init));
    }

    QPointer<StartupSequence> _startup;
};

QCoro::Task<std::shared_ptr<AppStarter>> startAppWith(QPointer<StartupSequence> startup)
{
    co_return std::make_shared<DispatchingAppStarter>(std::move(startup));
}

// For the start-up benchmark: "first frame" and the route the window shows then, on the standard
// output.
void reportFirstFrame(QQuickWindow *window)
{
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window] {
            const QByteArray route = window->property("shownRoute").toString().toUtf8();
            std::printf("first frame %s\n", route.constData());
            std::fflush(stdout);
        },
        Qt::SingleShotConnection);
}

} // namespace

void attachWindowServices(QQuickWindow *window)
{
    auto &registry = ServiceRegistry::instance();
    ProgramMainWindow::instance()->setWindow(window);
    if (!registry.isRegistered<MainWindow>())
        registry.registerSingleton<MainWindow>(ProgramMainWindow::instance(),
                                               QStringLiteral("MainWindow"));
    InWindowHotKeyService *hotKeys = windowHotKeyService();
    hotKeys->setWindow(window);
    DialogService::instance()->setNavigator(&navigatorKey());
    if (registry.isReady<AppStore>()) {
        auto *closer
            = new WindowCloser(window, registry.get<AppStore>().get(), &trayIconVisible, window);
        window->setProperty("closer", QVariant::fromValue<QObject *>(closer));
        // The tray's "End" ends the program even where closing only hides the window.
        if (auto *desktop = dynamic_cast<DesktopNotificationsBridge *>(
                optionalService<NotificationsBridge>().get()))
            desktop->setWindow(window, [closer = QPointer<WindowCloser>(closer)] {
                if (closer)
                    closer->closeAppIfShould(true);
            });
    }
    // For the window's end-to-end test: what each frame shows, on the standard output.
    if (qEnvironmentVariableIsSet("VANTRELUX_REPORT_SCREENS"))
        reportScreens(window, &navigatorKey(), &nestedNavigatorKey());
}

StartupSequence::StartupSequence() = default;
StartupSequence::~StartupSequence() = default;

void StartupSequence::start()
{
    // An older installation's database files move into the data directory before the database
    // service opens it (the move only happens while no database is there yet).
    [](QPointer<StartupSequence> self, QString executable) -> QCoro::Task<> {
        RunningStep step(self);
        try {
            co_await DataMigrations::moveClassicDBToSnap(executable);
        } catch (const std::exception &e) {
            qWarning().noquote() << "Moving the older database failed:" << e.what();
        }
    }(this, QCoreApplication::applicationFilePath());
    // Hot keys of an earlier window of this process are gone.
    windowHotKeyService()->unregisterAll();
    preloadRootView();
    initModules();
    auto &registry = ServiceRegistry::instance();
    // Ready once the window's services are bound at the end of the chain: the splash starts the
    // program through it, never before.
    registry.registerSingletonAsync<AppStarter, DesktopStartup>(
        [self = QPointer<StartupSequence>(this)]() -> QCoro::Task<std::shared_ptr<AppStarter>> {
            return startAppWith(self);
        },
        QStringLiteral("AppStarter"));
    if (!registry.isRegistered<Preferences>()) {
        registry.registerSingleton<Preferences>(
            std::make_shared<AppPreferences>(PackageInfo::current().packageName),
            QStringLiteral("Preferences"));
    }
    // The start theme always follows the settings row, never a theme chosen in the last run.
    registry.get<Preferences>()->remove(QStringLiteral("selectedThemeId"));
    if (const auto keys = optionalService<HotKeys>())
        keys->unregisterHotKeys();
    runStartChain();
}

void StartupSequence::runStartChain()
{
    [](QPointer<StartupSequence> self) -> QCoro::Task<> {
        RunningStep step(self);
        try {
            co_await runChain(self);
        } catch (const std::exception &e) {
            // Once the program ends, the services not yet started fail the steps waiting for
            // them: no failure of the start-up.
            if (!self || self->isStopping())
                co_return;
            qCritical().noquote() << "Start-up failed:" << e.what();
            if (auto logger = commonLogger())
                logger->e(QStringLiteral("Start-up failed"), e);
            // Queued: the failure may come before the event loop runs.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QCoreApplication::exit(1); },
                Qt::QueuedConnection);
        }
    }(this);
}

bool StartupSequence::showDatabaseError(const DatabaseErrorReport &report)
{
    _engine = std::make_unique<QQmlApplicationEngine>();
    _engine->addImportPath(QStringLiteral("qrc:/"));
    _engine->setInitialProperties({
        { QStringLiteral("heading"), report.title },
        { QStringLiteral("details"), report.details },
        { QStringLiteral("location"), report.location },
        { QStringLiteral("canStartAnew"), report.canStartAnew },
        { QStringLiteral("startup"), QVariant::fromValue(static_cast<QObject *>(this)) },
    });
    _engine->load(QUrl(QStringLiteral("qrc:/Vantrelux/App/qml/DatabaseErrorWindow.qml")));
    const auto roots = _engine->rootObjects();
    _errorWindow = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!_errorWindow)
        return false;
    _errorWindow->show();
    Q_EMIT databaseErrorShown();
    return true;
}

void StartupSequence::restoreFromBackup()
{
    startAnew(true);
}

void StartupSequence::registerAnew()
{
    startAnew(false);
}

void StartupSequence::startAnew(bool restore)
{
    // Queued: the window's button is still handling its click.
    QMetaObject::invokeMethod(
        this,
        [this, restore] {
            if (!_errorWindow || _stopping)
                return;
            const QString directory = dataDirectoryOrEmpty();
            QStringList aside;
            try {
                if (directory.isEmpty())
                    throw StateError(QStringLiteral("There is no data directory"));
                aside = setDatabasesAside(directory);
            } catch (const std::exception &e) {
                if (auto logger = commonLogger())
                    logger->e(QStringLiteral("The databases could not be put aside"), e);
                _errorWindow->setProperty(
                    "details",
                    QStringLiteral("The database files could not be put aside: %1")
                        .arg(QString::fromUtf8(e.what())));
                return;
            }
            if (auto logger = commonLogger())
                logger->i(QStringLiteral("The databases were put aside as ")
                          + aside.join(QStringLiteral(", ")));
            _errorWindow->hide();
            _errorWindow = nullptr;
            _engine.reset();
            // Registration or restore continue from the start choice, as they would on a new
            // profile; Back leads there.
            auto *navigator = &navigatorKey();
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = connect(navigator, &Navigator::changed, this, [this, navigator, once, restore] {
                if (!navigator->isCurrent(QStringLiteral("/startupChoise")))
                    return;
                disconnect(*once);
                // Not inside the navigator's own signal.
                QMetaObject::invokeMethod(
                    this, [this, restore] { openChosenPage(restore); }, Qt::QueuedConnection);
            });
            ServiceRegistry::instance().retryFailed();
            runStartChain();
        },
        Qt::QueuedConnection);
}

void StartupSequence::openChosenPage(bool restore)
{
    if (_stopping || !_screens || !navigatorKey().isCurrent(QStringLiteral("/startupChoise")))
        return;
    if (restore)
        openRestorePage(navigatorKey(), _screens->context().actions);
    else
        openRegistrationPage(navigatorKey(), _screens->context().actions);
}

void finishStartup(StartupSequence &startup, std::chrono::milliseconds limit)
{
    startup.stop();
    auto &registry = ServiceRegistry::instance();
    registry.close();
    // Closing made the sources answer or fail their waits; the steps waiting on them resume
    // from the event loop and end here, or they would stay suspended for good, with all they
    // hold.
    const auto busy = [&] {
        return startup.isRunning() || registry.hasRunningFactories() || PendingResume::count() > 0;
    };
    QCoreApplication::processEvents();
    if (!busy())
        return;
    // The steps resume from the event loop; the timer wakes it to check the deadline.
    QDeadlineTimer deadline(limit);
    QTimer tick;
    tick.start(20);
    while (busy() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void StartupSequence::preloadRootView()
{
    _engine = std::make_unique<QQmlApplicationEngine>();
    _engine->addImportPath(QStringLiteral("qrc:/"));
    std::vector<QUrl> sources { kMainWindow };
    for (const ScreenFactory::Row &row : ScreenFactory::rows()) {
        if (row.page == rootRoutes().front().builds)
            sources.push_back(row.source);
    }
    // The components keep what they compiled until the window and its first screen use it.
    for (const QUrl &source : sources)
        new QQmlComponent(_engine.get(), source, QQmlComponent::Asynchronous, _engine.get());
}

void StartupSequence::startRootView(int themeIndex)
{
    // The root view's language: the first of the system's languages that has a catalogue.
    const l10n::Locale locale = l10n::resolveSupportedLocale(QLocale::system().uiLanguages());
    S::load(locale);
    auto localization = ServiceRegistry::instance().get<LocalizationManager>();
    localization->setRootLocale(locale);
    localization->init();

    // The start theme is also the one shown for an index outside the theme list.
    Theme::instance()->start(themeIndex);
    if (!_engine)
        preloadRootView();
    auto &navigator = navigatorKey();
    if (!_screens) {
        auto store = ServiceRegistry::instance().get<AppStore>();
        _screens = std::make_unique<ScreenFactory>(ScreenContext {
            .store = store.get(),
            .actions = dispatchingStartActions(store.get()),
            .documents = localizedDocuments(),
            .nested = &nestedNavigatorKey(),
            .root = &navigatorKey(),
            .windowPages
            = { { QStringLiteral("SplitViewConnector"),
                  QUrl(QStringLiteral("qrc:/Vantrelux/App/qml/SplitViewPage.qml")) },
                { DialogService::kDialogPage,
                  QUrl(QStringLiteral("qrc:/Vantrelux/Dialogs/DialogFrame.qml")) } } });
    }
    // Every start begins at the splash, also in a later window of the process.
    if (navigator.depth() == 0)
        navigator.pushNamed(QStringLiteral("/start"));
    else if (navigator.depth() > 1 || !navigator.isCurrent(QStringLiteral("/start")))
        navigator.pushNamedAndRemoveAll(QStringLiteral("/start"));
    _engine->setInitialProperties({
        { QStringLiteral("navigator"), QVariant::fromValue(static_cast<QObject *>(&navigator)) },
        { QStringLiteral("screens"), QVariant::fromValue(static_cast<QObject *>(_screens.get())) },
        { QStringLiteral("startThemeIndex"), themeIndex },
    });
    _engine->load(kMainWindow);
    const auto roots = _engine->rootObjects();
    _window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!_window)
        throw StateError(QStringLiteral("The main window could not be created"));
    followThemeBackground(_window);
    if (qEnvironmentVariableIsSet("VANTRELUX_REPORT_FIRST_FRAME"))
        reportFirstFrame(_window);
}

int runApplication(int argc, char **argv)
{
    // Before anything else, so that a signal at any point of the start ends it cleanly.
    catchTerminationSignals();
    // A QApplication: the tray icon is Qt Widgets' QSystemTrayIcon.
    QApplication app(argc, argv);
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

    QFuture<void> warmUp = warmUpToolkitCaches();
    StartupSequence startup;
    startup.start();
    const int code = QGuiApplication::exec();
    finishStartup(startup);
    warmUp.waitForFinished();
    // Services end while the event loop's objects still exist (the database worker joins its
    // thread through it, closing both databases).
    ServiceRegistry::instance().reset();
    return code;
}

} // namespace vx
