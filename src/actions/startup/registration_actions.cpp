/*
 * Registering generates the keys and the user id, sends the request, stores the account row and
 * only then puts the account into the state. From there initializeRegistered runs on its own:
 * message processors, stored configuration, desktop step, then the client's authorization, whose
 * callback continueSignedIn loads contacts and opens the main view. The configuration comes in two
 * passes: initRemoteConfig fills the state from the database or the defaults, and
 * updateRemoteConfig later replaces that with the service's answer.
 */
#include "actions/startup/registration_actions.h"

#include "actions/contacts/contact_list_actions.h"
#include "actions/contacts/presence_actions.h"
#include "actions/messages/history_actions.h"
#include "actions/startup/startup_hooks.h"
#include "app_context/app_context_holder.h"
#include "db/dao/service_dao.h"
#include "db/data_migrations.h"
#include "http/base/base_http_client.h"
#include "http/base/call_outcome.h"
#include "http/config_http_api.h"
#include "http/user_http_api.h"
#include "l10n/text_lookup.h"
#include "mappers/json_mapper.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/store.h"
#include "services/navigator_keys.h"
#include "services/services.h"
#include "system/logger.h"
#include "utils/uuid.h"
#include "utils/vantrelux_crypto_utils.h"

namespace vx {

namespace {

// Takes the row by value because updateRemoteConfig does not await it: the coroutine keeps its own
// copy while the caller goes on.
QCoro::Task<> storeConfig(ServiceDO row)
{
    const ServiceDAO dao;
    co_await dao.insert(row);
}

// After the first successful authorization of a new account.
QCoro::Task<> continueSignedIn(StoreRef store)
{
    // Awaited, so that the online-status updater and the split view start only after this action
    // has completed.
    LoadContactListAction load;
    co_await store->dispatchFuture(std::move(load));
    store->dispatch(StartPeriodicContactOnlineStatusUpdaterAction {});
    // A run without a registered navigator or root skips the navigation, and the steps below still
    // take place.
    if (const auto keys = optionalService<NavigatorKeys>(); keys && keys->root())
        keys->root()->pushNamedAndRemoveAll(QStringLiteral("/splitView"));
    // The new account's run takes the service's configuration as every signed-in start does
    // (its TURN servers among it), not the built-in defaults until the next start; the split
    // view does not wait for it.
    co_await updateRemoteConfig(store);
    // The own-id message is dispatched after this has completed, or at once when no hooks are
    // bound.
    if (const std::shared_ptr<StartupHooks> hooks = optionalService<StartupHooks>())
        co_await hooks->startCommunication();
    CreateCopyOwnIdMessage ownId;
    co_await store->dispatchFuture(std::move(ownId));
}

QCoro::Task<> initializeRegistered(StoreRef store, User user)
{
    // The processors are registered before `auth`, because its callback starts the realtime
    // connection, whose messages need them.
    const std::shared_ptr<StartupHooks> hooks = optionalService<StartupHooks>();
    if (hooks)
        hooks->initMessageProcessors();
    // Gives the state a usable configuration before authorization; it stays in force if the later
    // fetch fails.
    co_await initRemoteConfig(store);
    if (const std::shared_ptr<DesktopStartup> desktop = optionalService<DesktopStartup>())
        desktop->initDesktopSpecific();
    ServiceRegistry::instance().get<BaseHttpClient>()->auth(
        [store]() -> QCoro::Task<> { return whileStoreLives(continueSignedIn(store)); },
        user.serverId, user.userId);
}

} // namespace

QString registrationPlatform()
{
#if defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#else
    return QStringLiteral("macOS");
#endif
}

QCoro::Task<> updateRemoteConfig(StoreRef store)
{
    // Collects what the callbacks report, so that the result can be examined in straight-line code
    // after the await.
    CallOutcome<Config> outcome;
    co_await ConfigHttpApi::getConfig(outcome.success(), outcome.failure());
    if (outcome.failed()) {
        store->logger().e(QStringLiteral("Config load error"), LogError(outcome.error),
                          outcome.stack);
        co_return;
    }
    // Neither callback reported anything: there is nothing to log and nothing to store.
    if (!outcome.succeeded())
        co_return;
    std::optional<Config> fetched = std::move(outcome.value);
    // The row is serialized while `fetched` still holds the configuration; the reducer below moves
    // it away.
    ServiceDO row;
    row.id = QStringLiteral("config");
    row.data = QString::fromStdString(json::write(*fetched).dump());
    // Not awaited: the state takes the configuration at once.
    storeConfig(std::move(row));
    // Must also be read before the move. It looks up the server id in the state, which is why
    // RegisterAction dispatches the user before it starts the follow-up steps.
    const bool intent = fetched->intentUsers.contains(store->state().user.serverId);
    store->dispatch(SetConfigReducer({ .config = std::move(fetched) }));
    // The service asks for more detail from this account (never secrets: the logger filters).
    if (intent && Logger::globalLevel() > LogLevel::info)
        Logger::setGlobalLevel(LogLevel::info);
}

QCoro::Task<> initRemoteConfig(StoreRef store)
{
    // Stays empty both when the row is absent and when reading it throws; either way the defaults
    // are dispatched below, so a damaged row cannot stop the start.
    std::optional<Config> config;
    try {
        config = co_await ServiceDAO().retrieveEntityModelById<Config>(QStringLiteral("config"));
    } catch (const std::exception &e) {
        store->logger().e(QStringLiteral("The stored configuration is unreadable"), e);
    }
    store->dispatch(SetConfigReducer({ .config = config.value_or(Config::defaults()) }));
}

// The parameters are values, not references, since the encryption below suspends the coroutine and
// they must still be valid afterwards.
QCoro::Task<RegistrationRequest> buildRegistrationRequest(QString alias, QString userId,
                                                          RsaKeyPair keys)
{
    const auto context = ServiceRegistry::instance().get<AppContextHolder>();
    RegistrationRequest request;
    request.alias = alias;
    request.userId = userId;
    request.platform = registrationPlatform();
    request.version = context->version().version();
    request.deviceId = context->deviceId();
    request.publicKey = VantreluxCryptoUtils::encodePublicKeyToPem(keys.publicKey);
    request.privateKey = co_await VantreluxCryptoUtils::encryptString(
        VantreluxCryptoUtils::encodePrivateKeyToPem(keys.privateKey), userId);
    co_return request;
}

// Always returns no new state of its own: the account reaches the store through SetUserReducer,
// after it has been stored.
QCoro::Task<std::optional<AppState>> RegisterAction::reduce()
{
    const auto context = ServiceRegistry::instance().get<AppContextHolder>();
    const DataMigrations migrations(ServiceDAO(), context->systemPaths());
    co_await migrations.skipMigrations();
    // Off the event loop; every attempt has its own pair and user id.
    const RsaKeyPair keys = co_await VantreluxCryptoUtils::generateKeyPair();
    const QString userId = uuidV1();
    RegistrationRequest request = co_await buildRegistrationRequest(alias, userId, keys);

    CallOutcome<RegistrationResponse> answer;
    BadRequestCases cases;
    // Gives a bad request a case name, which tells it apart from other failures below.
    cases.onBadRequest = answer.onCase(QStringLiteral("badRequest"));
    co_await UserHttpAPI::createNew(std::move(request), answer.failure(), answer.success(),
                                    std::move(cases));
    if (!answer.succeeded()) {
        if (onFailure)
            onFailure();
        // A named case is shown to the user as an unsupported device; any other failure is only
        // logged, and the screen learns of it through onFailure.
        if (!answer.caseName.isEmpty()) {
            store().showToast(l10n::text(l10n::Key::upsupportedDevice));
        } else {
            logger().e(QStringLiteral("Registration error"), LogError(answer.error), answer.stack);
        }
        co_return std::nullopt;
    }

    User user;
    user.serverId = answer.value->serverId;
    user.userId = userId;
    user.alias = alias;
    user.publicKey = VantreluxCryptoUtils::encodePublicKeyToPem(keys.publicKey);
    user.privateKey = VantreluxCryptoUtils::encodePrivateKeyToPem(keys.privateKey);
    ServiceDO row;
    row.id = ServiceDAO::kUserRow;
    row.data = QString::fromStdString(json::write(user).dump());
    const qint64 inserted = co_await ServiceDAO().insert(row);
    // Zero means that no row was written. The state is left untouched then, so the program never
    // appears signed in with an account that the next start could not find.
    if (inserted == 0) {
        if (onFailure)
            onFailure();
        logger().e(QStringLiteral("Registration error: the account could not be stored"));
        co_return std::nullopt;
    }

    // The state gets only the alias and the server id; the user id and the keys travel on in
    // `user`.
    UserState state;
    state.alias = alias;
    state.serverId = user.serverId;
    store().dispatch(SetUserReducer({ .user = state }));
    // Not awaited: the action ends here while authorization goes on. `user` is moved, so it must
    // not be read after this line.
    initializeRegistered(&store(), std::move(user));
    co_return std::nullopt;
}

} // namespace vx
