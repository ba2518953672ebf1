/*
 * Takes the application from its registered services to its first screen. InitAppAction prepares
 * the directories and asset paths, sets up the connectivity handlers and then splits on the stored
 * user row: without one it loads settings and highlights and opens the start route, with one it
 * migrates the data, fills the state and hands over to initialize. That coroutine loads the
 * contacts, requests the lock with enterMainView as its continuation and starts the authorization,
 * whose success runs onAuthSuccess. The loaders pass results on through the store, so their order
 * matters.
 */
#include "actions/startup/init_app_action.h"

#include "actions/account/account_actions.h"
#include "actions/backup/backup_actions.h"
#include "actions/common/highlight_actions.h"
#include "actions/contacts/blocking_actions.h"
#include "actions/contacts/contact_list_actions.h"
#include "actions/contacts/presence_actions.h"
#include "actions/contacts/sync_actions.h"
#include "actions/lock/app_lock_actions.h"
#include "actions/lock/hot_keys.h"
#include "actions/messages/history_actions.h"
#include "actions/startup/registration_actions.h"
#include "actions/startup/startup_hooks.h"
#include "actions/startup/startup_values.h"
#include "app_context/app_context_holder.h"
#include "app_context/localization_manager.h"
#include "context/asset_files.h"
#include "context/inet_connection_observer.h"
#include "context/own_avatar_files.h"
#include "db/dao/service_dao.h"
#include "db/data_migrations.h"
#include "db/db_provider.h"
#include "http/base/base_http_client.h"
#include "http/base/call_outcome.h"
#include "http/config_http_api.h"
#include "http/user_http_api.h"
#include "l10n/s.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/settings_reducers.h"
#include "redux/store.h"
#include "redux/store_ref.h"
#include "services/navigator_keys.h"
#include "services/notifications_bridge.h"
#include "services/services.h"
#include "system/logger.h"

namespace vx {

namespace {

// Stands in the state for the access code of a settings row that could not be read.
const char *const kUnreadableAccessCode = "unreadable";

// Drops the routes below the new one, so there is no way back to a startup screen. Without a root
// navigator nothing happens.
void navigateTo(const QString &route)
{
    if (const auto keys = optionalService<NavigatorKeys>(); keys && keys->root())
        keys->root()->pushNamedAndRemoveAll(route);
}

// A row as a JSON document; an unreadable one counts as absent (logged).
QCoro::Task<Json> readRowOrEmpty(StoreRef store, QString id)
{
    try {
        std::optional<Json> row = co_await ServiceDAO().retrieveEntityMapById(id);
        co_return row.value_or(Json::object());
    } catch (const std::exception &e) {
        store->logger().e(QStringLiteral("The service row \"%1\" is unreadable").arg(id), e);
    }
    co_return Json::object();
}

QString localeLanguage()
{
    const auto localization = optionalService<LocalizationManager>();
    return localization ? localization->getCurrentLocale().languageCode : QStringLiteral("en");
}

// Doesn't use readRowOrEmpty, because it has to tell an absent row from an unreadable one: the
// first means default settings, the second a locked start. It takes the user's personalId from the
// state, so in a signed-in run loadUser must come before it.
QCoro::Task<> loadSettings(StoreRef store)
{
    Json stored = Json::object();
    bool unreadable = false;
    try {
        stored = (co_await ServiceDAO().retrieveEntityMapById(QStringLiteral("settings")))
                     .value_or(Json::object());
    } catch (const std::exception &e) {
        store->logger().e(QStringLiteral("The service row \"settings\" is unreadable"), e);
        unreadable = true;
    }
    SettingsItems items
        = co_await loadSettingsItems(stored, localeLanguage(), store->state().user.personalId);
    // Replaces the whole list of items; the two lock items below would be lost if they were set
    // earlier.
    store->dispatch(SetUserSettingsReducer({ .data = std::move(items) }));
    if (unreadable) {
        // The row may hold an access code that can't be seen now: the program starts locked, not
        // unlocked. The lock screen reads the row again for every code typed.
        store->dispatch(UpdateUserSettingsItemReducer(
            { .key = QStringLiteral("accessCode"), .value = kUnreadableAccessCode }));
        store->dispatch(UpdateUserSettingsItemReducer(
            { .key = QStringLiteral("useAccessCode"), .value = true }));
    }
}

QCoro::Task<> loadHighlights(StoreRef store)
{
    const Json row = co_await readRowOrEmpty(store, QStringLiteral("highlight"));
    const auto context = ServiceRegistry::instance().get<AppContextHolder>();
    QStringList ids
        = buildHighlightIds(row, currentVersionHighlightIds(), context->version().version());
    store->dispatch(SetHighlightReducer({ .ids = std::move(ids) }));
}

QCoro::Task<> loadUser(StoreRef store, User user, QString databaseDirectory)
{
    const Json stickers = co_await readRowOrEmpty(store, QStringLiteral("stickers"));
    UserState state;
    state.alias = user.alias.value_or(QString());
    // An absent alias and an empty one both fall back to the server id, so the user is shown under
    // some name.
    if (state.alias.isEmpty())
        state.alias = user.serverId;
    state.avatarId = user.avatarRefId.value_or(QString());
    state.serverId = user.serverId;
    state.personalId = user.personalId;
    // The avatar file is read only for a user with an avatar id; otherwise the picture stays unset
    // even if an old file is present.
    if (!state.avatarId.isEmpty())
        state.avatar = getLastUsedAvatarData(databaseDirectory);
    state.stickerPacks = stickerPacksFromRow(stickers);
    state.backupInProgress = false;
    store->dispatch(SetUserReducer({ .user = std::move(state) }));
}

QCoro::Task<> connectivityBack(StoreRef store)
{
    // Without an account the client would wait for an authorization that never starts, and
    // hold up every later change behind it.
    if (store->state().user.serverId.isEmpty())
        co_return;
    if (const auto hooks = optionalService<StartupHooks>())
        co_await hooks->startCommunication();
}

QCoro::Task<> connectivityLost(StoreRef store)
{
    store->logger().w(QStringLiteral("Connectivity onNone"));
    if (const auto hooks = optionalService<StartupHooks>())
        co_await hooks->stopCommunication();
}

// Connectivity drives the realtime connection; a later start replaces these handlers.
void initAutoreconnection(StoreRef store)
{
    const auto observer = optionalService<InetConnectionObserver>();
    if (!observer)
        return;
    // The handler is a plain lambda that hands a copy of the store reference to a coroutine. A
    // task already running thus keeps its own copy and doesn't depend on the handler, which a
    // later subscription may replace.
    const auto start = [store]() -> QCoro::Task<> {
        return whileStoreLives(connectivityBack(store));
    };
    InetConnectionObserver::Handlers others;
    others.onEthernet = start;
    others.onMobile = start;
    others.onWifi = start;
    observer->subscribe(
        [store]() -> QCoro::Task<> { return whileStoreLives(connectivityLost(store)); },
        std::move(others));
}

QCoro::Task<> fetchOwnAvatar(StoreRef store, QString serverId)
{
    CallOutcome<ContactDO> info;
    // Not found: nothing to take over.
    NotFoundCases cases;
    cases.onNotFound = [] {
    };
    co_await UserHttpAPI::getInfo(serverId, info.success(), info.failure(), std::move(cases));
    if (info.failed()) {
        store->logger().e(QStringLiteral("Own account information error"), LogError(info.error),
                          info.stack);
        co_return;
    }
    // Neither failed nor succeeded, as after "not found": the present avatar stays.
    if (!info.succeeded())
        co_return;
    ActualizeOwnAvatar avatar(
        { .avatarId = info.value->getInfoOrDefault<QString>(QStringLiteral("avatarId")) });
    co_await store->dispatchFuture(std::move(avatar));
}

// The steps are awaited one after another, so a step that throws keeps the later ones from
// starting. The account data comes first, and communication is started before the pending messages
// are sent again.
QCoro::Task<> onAuthSuccess(StoreRef store, User user, bool postRestore)
{
    ActualizeAccountDataAction account({ .user = user });
    co_await store->dispatchFuture(std::move(account));
    co_await updateRemoteConfig(store);
    if (const auto hooks = optionalService<StartupHooks>())
        co_await hooks->startCommunication();
    ResendPendingMessagesAction resend;
    co_await store->dispatchFuture(std::move(resend));
    UpdateBlockedContactListAction blocked({ .loadAvatars = false });
    co_await store->dispatchFuture(std::move(blocked));
    UpdateMutedContactsAction muted;
    co_await store->dispatchFuture(std::move(muted));
    CreateBackupByScheduleAction backup;
    co_await store->dispatchFuture(std::move(backup));
    UploadLogAction upload;
    co_await store->dispatchFuture(std::move(upload));
    // Not awaited: the avatar request runs beside the rest and doesn't delay the badge. It is made
    // after a restore only.
    if (postRestore)
        fetchOwnAvatar(store, user.serverId);
    // Unread channel messages count for the badge only when the channels' entry is shown; a
    // missing setting counts as not shown.
    const bool withChannels = store->state()
                                  .settings.getValue<bool>(QStringLiteral("showChannelMetaContact"))
                                  .value_or(false);
    if (store->state().contactList.getTotalUnread(withChannels) > 0) {
        if (const auto bridge = optionalService<NotificationsBridge>())
            bridge->setBadgesUnread();
    }
}

// Past the access code (at once without one): the window, the hot keys and the main view.
void enterMainView()
{
    if (const auto desktop = optionalService<DesktopStartup>())
        desktop->initDesktopSpecific();
    if (const auto keys = optionalService<HotKeys>()) {
        // Removed before they are registered, so that running this continuation again doesn't
        // leave two registrations of the same keys.
        keys->unregisterHotKeys();
        keys->registerHotkeys();
    }
    navigateTo(QStringLiteral("/splitView"));
}

QCoro::Task<> initialize(StoreRef store, User user, bool postRestore)
{
    // The message processors are set up before the authorization below, because its success starts
    // the communication that brings messages in.
    if (const auto hooks = optionalService<StartupHooks>())
        hooks->initMessageProcessors();
    co_await initRemoteConfig(store);
    LoadContactListAction contacts;
    co_await store->dispatchFuture(std::move(contacts));
    // The main view opens through the continuation, not from here, so no other step of this
    // coroutine shows it ahead of the code.
    LockAction lock({ .force = true, .replace = true, .continuation = enterMainView });
    co_await store->dispatchFuture(std::move(lock));
    store->dispatch(StartPeriodicContactOnlineStatusUpdaterAction {});
    // Not awaited: the duties of a signed-in run start while the code screen may still show.
    const QString serverId = user.serverId;
    // Both ids are copied before the call. The order in which arguments are evaluated is not
    // fixed, and the lambda next to them moves the user away, so reading user.userId there could
    // find an empty string.
    const QString userId = user.userId;
    ServiceRegistry::instance().get<BaseHttpClient>()->auth(
        [store, user = std::move(user), postRestore]() -> QCoro::Task<> {
            return whileStoreLives(onAuthSuccess(store, user, postRestore));
        },
        serverId, userId);
}

} // namespace

void initAppDirectories(AppContextHolder &context)
{
    AppDirectoriesPaths paths = AppDirectoriesPaths::compute(S::appTitle());
    // The directories are created before the context gets the paths, so code that finds
    // hasSystemPaths() true can expect that creating them has already been tried.
    paths.createDirectories();
    context.setSystemPaths(std::move(paths));
}

void initLoadedAssetsPaths(AppContextHolder &context)
{
    std::optional<QStringList> assets = loadAssetManifest();
    // A missing manifest does not stop the start: it is logged if the store is already registered,
    // and the context gets an empty list.
    if (!assets && ServiceRegistry::instance().isReady<AppStore>())
        ServiceRegistry::instance().get<AppStore>()->logger().e(
            QStringLiteral("No asset manifest"));
    context.setLoadedAssetsPaths(assets.value_or(QStringList {}));
}

QCoro::Task<std::optional<AppState>> InitAppAction::reduce()
{
    // The services must be ready before the context is fetched from the registry on the next line.
    co_await ServiceRegistry::instance().allReady();
    const auto context = ServiceRegistry::instance().get<AppContextHolder>();
    // Comes before the migrations, which are given the system paths set here.
    initAppDirectories(*context);
    initLoadedAssetsPaths(*context);
    const StoreRef app = store();
    // Set up before the user is known. Until loadUser has filled in the server id,
    // connectivityBack returns without starting anything.
    initAutoreconnection(app);

    const std::optional<User> user
        = co_await ServiceDAO().retrieveEntityModelById<User>(ServiceDAO::kUserRow);
    const QString databaseDirectory = co_await DBProvider::retrieveDirectory();
    if (!user) {
        co_await loadSettings(app);
        co_await loadHighlights(app);
        navigateTo(QStringLiteral("/startupChoise"));
    } else {
        // Migrations run before the user's other rows are read, so the loaders below meet data in
        // its present form.
        const DataMigrations migrations(ServiceDAO(), context->systemPaths());
        co_await migrations.processMigrations();
        HandleMessagesWithExpirationDate expired;
        co_await app->dispatchFuture(std::move(expired));
        // Before loadSettings, which reads the personalId that this puts into the state.
        co_await loadUser(app, *user, databaseDirectory);
        co_await loadSettings(app);
        co_await loadHighlights(app);
        app->dispatch(ClearHistoryAction {});
        // Not awaited, so the layout below is loaded without waiting for the contacts, the lock or
        // the authorization. The user is passed as a copy, because the coroutine outlives this
        // function.
        initialize(app, *user, postRestore);
    }

    // Read for both branches, with or without an account. An absent or unreadable row gives an
    // empty object.
    const Json layout = co_await readRowOrEmpty(app, QStringLiteral("layout"));
    app->dispatch(UpdateLayoutSettingsReducer({ .layout = layout }));
    co_return std::nullopt;
}

void InitAppPostRestoreStart::startAfterRestore()
{
    // Runs the whole start again on the restored data. The flag travels through initialize to
    // onAuthSuccess, where it leads to the request for the account's own avatar.
    if (const auto store = optionalService<AppStore>())
        store->dispatch(InitAppAction({ .postRestore = true }));
}

} // namespace vx
