#include "processor_fixture.h"

#include "actions/common/highlight_actions.h"
#include "actions/startup/init_app_action.h"
#include "app_context/localization_manager.h"
#include "context/connectivity_source.h"
#include "context/inet_connection_observer.h"
#include "db/dao/message_dao.h"
#include "db/dao/service_dao.h"
#include "db/db_worker.h"
#include "model/wire/config.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "services/navigator_keys.h"
#include "system/logger.h"
#include "utils/vantrelux_crypto_utils.h"
#include "ws/realtime_startup_hooks.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace vx::test {

namespace {

class StartNavigatorKeys : public NavigatorKeys
{
public:
    StartNavigatorKeys()
    {
        navigator.setRouteFactory([](const QString &name, std::any argument) {
            Route route;
            route.name = name;
            route.argument = std::move(argument);
            return std::optional<Route>(std::move(route));
        });
        navigator.pushNamed(QStringLiteral("/start"));
    }
    Navigator *root() override { return &navigator; }
    Navigator *nested() override { return nullptr; }
    Navigator navigator;
};

class CountingDesktop : public DesktopStartup
{
public:
    void initDesktopSpecific() override { ++calls; }
    int calls = 0;
};

} // namespace

// A start of the program on the action stack: a client that has not authorized yet (as in a new
// process), the realtime connection and the processors over it, the connectivity observer, the
// navigator and the window's start-up steps bound as the program binds them. The fixture's
// account and a peer with a pair key are on the gateway; the row "user" is written by the test.
class InitAppTest : public ActionTest
{
protected:
    static inline const QString kPeer = QStringLiteral("server-2");

    void SetUp() override
    {
        ActionTest::SetUp();
        fresh = makeClient();
        // The program's services over the new client (actAs starts the registry anew).
        actAs(fresh.get());
        auto &registry = ServiceRegistry::instance();
        registry.registerSingleton(loggers);
        registry.registerSingleton(database);
        registry.registerSingleton(store);
        registry.registerSingleton(resendQueue);
        registry.registerSingleton<SoundEngine>(sounds);
        registry.registerSingleton(std::make_shared<LocalizationManager>());
        registry.registerSingleton<NotificationsBridge>(std::make_shared<RecordingNotifications>());
        registry.registerSingleton<CallManager>(std::make_shared<RecordingCallManager>());
        registry.registerSingleton<RealtimeStateActions>(std::make_shared<RecordingStateActions>());

        peer = signIn(kPeer, QStringLiteral("user-2"));
        pairKey = VantreluxCryptoUtils::generateKey();
        addContact(kPeer, ContactType::PERSON, pairKey);

        const std::shared_ptr<BaseHttpClient> http(fresh.get(), [](BaseHttpClient *) {});
        connection = std::make_shared<WSConnectProvider>(store, http, context,
                                                         loggers->getLogger(Module::WS));
        registry.registerSingleton(connection);
        MessageProcessorFactory::Services services {
            .processors = ProcessorServices::fromRegistry(),
            .http = http,
            .connection = connection,
            .resendQueue = resendQueue,
            .stateActions = registry.get<RealtimeStateActions>(),
        };
        factory = std::make_shared<MessageProcessorFactory>(std::move(services));
        connection->setCommunicationStarter(factory);
        registry.registerSingleton<StartupHooks>(
            std::make_shared<RealtimeStartupHooks>(factory, connection));
        connectivity = std::make_shared<InetConnectionObserver>(
            std::make_unique<ConnectivitySource>(), loggers->getLogger(Module::COMMON));
        registry.registerSingleton(connectivity);
        keys = std::make_shared<StartNavigatorKeys>();
        registry.registerSingleton<NavigatorKeys>(keys);
        context->setNavigator(&keys->navigator);
        desktop = std::make_shared<CountingDesktop>();
        registry.registerSingleton<DesktopStartup>(desktop);
        // A run starts signed out, as a fresh process does.
        store->dispatch(SetUserReducer({ .user = UserState {} }));
        authBefore = authRequests();
    }
    void TearDown() override
    {
        if (HasFailure())
            std::fprintf(stderr, "STATE log:\n%s\n", qPrintable(stateLog()));
        gateway.realtime().dropAll();
        pumpFor(20ms);
        context->setNavigator(nullptr);
        factory.reset();
        connection.reset();
        ActionTest::TearDown();
    }

    ConnectionStatus status() const { return store->state().common.connectionStatus; }
    // Pumps, firing timers due now, until `condition` holds.
    bool settle(const std::function<bool()> &condition)
    {
        return pumpUntil([&] {
            clock.advance(0ms);
            return condition();
        });
    }
    // A person message from the peer, queued for the own account; its id.
    QString queueFromPeer(const QString &text)
    {
        Json message { { "sender", kPeer.toStdString() },
                       { "type", "COMMON" },
                       { "content",
                         VantreluxCryptoUtils::encryptMessage(text, pairKey).toStdString() },
                       { "metadata", Json { { "client-version", "3.2.1" } } },
                       { "receiveStatus", "SENT" } };
        const Json queued = gateway.model().postMessage(kServerId, std::move(message));
        return QString::fromStdString(queued["id"].get<std::string>());
    }
    std::optional<MessageDO> stored(const QString &id) { return await(MessageDAO().findById(id)); }
    int queuedForMe() { return int(gateway.model().pendingMessages(kServerId).size()); }

    void writeRow(const QString &id, const Json &document)
    {
        writeRowText(id, QString::fromStdString(document.dump()));
    }
    void writeRowText(const QString &id, const QString &text)
    {
        ServiceDO row;
        row.id = id;
        row.data = text;
        ASSERT_GT(await(ServiceDAO().insert(row)), 0);
    }
    void writeUser(std::optional<QString> alias = std::nullopt)
    {
        User user;
        user.serverId = kServerId;
        user.userId = kUserId;
        user.alias = std::move(alias);
        writeRow(QStringLiteral("user"), json::write(user));
    }
    void start(bool postRestore = false) { run(InitAppAction({ .postRestore = postRestore })); }
    bool signedIn()
    {
        return settle([&] {
            return status() == ConnectionStatus::CONNECTED && factory->liveBufferSize() == 0;
        });
    }
    int authRequests()
    {
        int count = 0;
        for (const GatewayRequest &request : gateway.requests("POST", QStringLiteral("/api/auth")))
            if (request.json().value("serverId", std::string()) == kServerId.toStdString())
                ++count;
        return count;
    }
    int requestsTo(const char *method, const QString &path)
    {
        return int(gateway.requests(method, path).size());
    }
    QString route() const { return keys->navigator.currentRoute(); }

    std::unique_ptr<BaseHttpClient> fresh;
    std::unique_ptr<BaseHttpClient> peer;
    QString pairKey;
    std::shared_ptr<WSConnectProvider> connection;
    std::shared_ptr<MessageProcessorFactory> factory;
    std::shared_ptr<InetConnectionObserver> connectivity;
    std::shared_ptr<StartNavigatorKeys> keys;
    std::shared_ptr<CountingDesktop> desktop;
    int authBefore = 0;
};

TEST_F(InitAppTest, WithoutAccountLeadsToTheStartChoiceWithSettingsAndHighlights)
{
    start();
    EXPECT_EQ(route(), QStringLiteral("/startupChoise"));
    EXPECT_EQ(keys->navigator.depth(), 1);
    const SettingsState &settings = store->state().settings;
    ASSERT_NE(settings.item(QStringLiteral("language")), nullptr);
    EXPECT_EQ(settings.getValue<QString>(QStringLiteral("language")), QStringLiteral("en"));
    EXPECT_EQ(store->state().highlight.highlightIds, fixedHighlightIds());
    EXPECT_TRUE(context->hasSystemPaths());
    EXPECT_TRUE(QFileInfo(context->systemPaths().avatarsPath).isDir());

    // No account: no authorization, no connection, no main view.
    pumpFor(50ms);
    EXPECT_EQ(authRequests(), authBefore);
    EXPECT_NE(status(), ConnectionStatus::CONNECTED);
    EXPECT_EQ(desktop->calls, 0);
    EXPECT_TRUE(store->state().user.serverId.isEmpty());

    // Without an account a network change starts nothing and holds up none of the later ones.
    connectivity->updateConnectionStatus(ConnectivityKind::wifi);
    connectivity->updateConnectionStatus(ConnectivityKind::none);
    EXPECT_TRUE(settle([&] { return stateLog().contains(QStringLiteral("Connectivity onNone")); }));
}

TEST_F(InitAppTest, StoredAccountAuthorizesConnectsAndCatchesUpByItself)
{
    writeUser();
    writeRow(QStringLiteral("settings"),
             Json { { "enableSendingSound", false }, { "noSuchSetting", 1 } });
    const QString waiting = queueFromPeer(QStringLiteral("while you were away"));
    start();

    // The account is in the store once the action ended; without an alias it shows the id.
    EXPECT_EQ(store->state().user.serverId, kServerId);
    EXPECT_EQ(store->state().user.alias, kServerId);
    const SettingsState &settings = store->state().settings;
    EXPECT_EQ(settings.getValue<bool>(QStringLiteral("enableSendingSound")), false);
    EXPECT_EQ(settings.item(QStringLiteral("noSuchSetting")), nullptr);

    ASSERT_TRUE(signedIn()) << "connection status " << enumText(status()).toStdString();
    EXPECT_GT(authRequests(), authBefore);
    EXPECT_EQ(route(), QStringLiteral("/splitView"));
    EXPECT_EQ(desktop->calls, 1);
    ASSERT_TRUE(settle([&] { return stored(waiting).has_value(); }));
    EXPECT_EQ(stored(waiting)->content, QStringLiteral("while you were away"));
    EXPECT_EQ(queuedForMe(), 0);
    // The signed-in duties ran: the configuration is kept, the lists were asked for.
    ASSERT_TRUE(settle([&] {
        return await(ServiceDAO().retrieveEntityMapById(QStringLiteral("config"))).has_value();
    }));
    EXPECT_GE(requestsTo("GET", QStringLiteral("/api/server/system/client-config")), 1);
    EXPECT_FALSE(store->state().contactList.allContacts().isEmpty());
}

TEST_F(InitAppTest, DutiesStartWhileTheAccessCodeScreenShows)
{
    writeUser(QStringLiteral("Me"));
    writeRow(QStringLiteral("settings"),
             Json { { "accessCode", "stored-hash" }, { "useAccessCode", true } });
    start();
    ASSERT_TRUE(signedIn());
    EXPECT_EQ(route(), QStringLiteral("/checkAccessCode"));
    EXPECT_EQ(keys->navigator.depth(), 1);
    // The main view comes only past the code.
    EXPECT_EQ(desktop->calls, 0);
    EXPECT_EQ(store->state().user.alias, QStringLiteral("Me"));
}

// A settings row cut short holds a code that can't be read: the start stays locked.
TEST_F(InitAppTest, AnUnreadableSettingsRowKeepsTheLock)
{
    writeUser(QStringLiteral("Me"));
    writeRowText(QStringLiteral("settings"),
                 QStringLiteral("{\"accessCode\": \"stored-hash\", \"useAccessCode\": tr"));
    start();
    ASSERT_TRUE(settle([&] { return route() == QStringLiteral("/checkAccessCode"); }))
        << route().toStdString();
    EXPECT_EQ(desktop->calls, 0) << "no main view without the code";
}

TEST_F(InitAppTest, LosingTheNetworkStopsTheConnectionAndItComesBack)
{
    writeUser();
    start();
    ASSERT_TRUE(signedIn());
    // A second run replaces the handlers instead of adding to them.
    start();
    ASSERT_TRUE(signedIn());

    connectivity->updateConnectionStatus(ConnectivityKind::none);
    ASSERT_TRUE(settle([&] { return status() == ConnectionStatus::DISCONNECTED; }));
    EXPECT_EQ(stateLog().count(QStringLiteral("Connectivity onNone")), 1);
    for (const ConnectivityKind kind :
         { ConnectivityKind::vpn, ConnectivityKind::bluetooth, ConnectivityKind::other }) {
        connectivity->updateConnectionStatus(kind);
        pumpFor(20ms);
        EXPECT_NE(status(), ConnectionStatus::CONNECTED);
    }
    connectivity->updateConnectionStatus(ConnectivityKind::wifi);
    EXPECT_TRUE(signedIn());
}

// The store may go while the start-up waits (the program ends): the start-up's steps and the
// connectivity handlers it left end at their next use of the store, with a line in the log,
// and never reach the freed store.
TEST_F(InitAppTest, AStoreGoneDuringTheStartEndsItsStepsQuietly)
{
    const QString gone = QStringLiteral("The store is gone: a late step ends");
    auto owned = std::make_unique<AppStore>(loggers->getLogger(Module::STATE));
    // The action waits for its first read behind this job, past the point where it took its store.
    database->worker().post([] { QThread::msleep(300); });
    owned->dispatch(InitAppAction {});
    pumpFor(50ms);
    owned.reset();
    ASSERT_TRUE(settle([&] { return stateLog().contains(gone); })) << stateLog().toStdString();
    EXPECT_NE(route(), QStringLiteral("/startupChoise")) << "the start did not go on";

    const qsizetype before = stateLog().count(gone);
    connectivity->updateConnectionStatus(ConnectivityKind::none);
    EXPECT_TRUE(settle([&] { return stateLog().count(gone) > before; }));
    EXPECT_FALSE(stateLog().contains(QStringLiteral("Connectivity onNone")));
}

struct ConfigCase
{
    const char *name;
    bool onService; // the gateway has a configuration
    bool ownIdListed; // among its intent users
    bool fails;
    LogLevel levelAfter;
    bool stored;
    bool logged;
};

// One start per case: the signed-in duties run once per process.
class RemoteConfigTest : public InitAppTest, public ::testing::WithParamInterface<ConfigCase>
{
};

TEST_P(RemoteConfigTest, SignedInStartTakesTheServiceConfiguration)
{
    const ConfigCase &c = GetParam();
    writeUser();
    Logger::setGlobalLevel(LogLevel::error);
    if (c.onService) {
        Json config = json::write(Config::defaults());
        config["intentUsers"] = Json::array({ "someone-else" });
        if (c.ownIdListed)
            config["intentUsers"].push_back(kServerId.toStdString());
        gateway.model().service().setConfig(config);
    } else {
        gateway.model().service().setConfig(std::nullopt);
    }
    if (c.fails)
        gateway.fail("GET", QStringLiteral("/api/server/system/client-config"),
                     Fault::logical(50000));
    start();
    const bool asked = settle([&] {
        return requestsTo("GET", QStringLiteral("/api/server/system/client-config")) > 0
            && status() == ConnectionStatus::CONNECTED;
    });
    const LogLevel level = Logger::globalLevel();
    Logger::setGlobalLevel(LogLevel::verbose);
    ASSERT_TRUE(asked);
    EXPECT_EQ(level, c.levelAfter);
    EXPECT_EQ(await(ServiceDAO().retrieveEntityMapById(QStringLiteral("config"))).has_value(),
              c.stored);
    EXPECT_EQ(stateLog().contains(QStringLiteral("Config load error")), c.logged);
    // A failed or empty answer leaves the default configuration in the state.
    EXPECT_EQ(store->state().common.remoteConfig->intentUsers.contains(kServerId),
              c.ownIdListed && c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, RemoteConfigTest,
    ::testing::Values(
        ConfigCase { "own id among the intent users", true, true, false, LogLevel::info, true,
                     false },
        ConfigCase { "other ids only", true, false, false, LogLevel::error, true, false },
        ConfigCase { "none on the service", false, false, false, LogLevel::error, false, false },
        ConfigCase { "request fails", true, true, true, LogLevel::error, false, true }),
    [](const ::testing::TestParamInfo<ConfigCase> &info) {
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
        return name;
    });

// After a restore the own avatar comes from the service; a normal start leaves it.
class PostRestoreTest : public InitAppTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(PostRestoreTest, OwnAvatarIsFetchedOnlyAfterARestore)
{
    const bool postRestore = GetParam();
    const QByteArray picture("avatar bytes");
    gateway.model().account(kServerId)->avatarRefId = gateway.model().storeAvatar(picture);
    writeUser();
    start(postRestore);
    ASSERT_TRUE(signedIn());
    if (postRestore) {
        EXPECT_TRUE(settle([&] { return store->state().user.avatar == picture; }));
    } else {
        pumpFor(200ms);
        EXPECT_NE(store->state().user.avatar, picture);
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, PostRestoreTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "AfterARestore" : "Normal");
                         });

} // namespace vx::test
