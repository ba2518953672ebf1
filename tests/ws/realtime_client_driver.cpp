// A headless client for the end-to-end tests of the realtime connection: one account with its
// own HOME against a gateway. The logger, database, store, context and HTTP client are bound by
// hand (for that HOME and gateway); the connected steps then start as the program does: the
// realtime connection, the realtime services and the start-up's hooks are registered as the
// program registers them, the account is the row "user", and InitAppAction signs in, makes the
// key pair, loads the contacts and starts the realtime connection. It runs one step
// and prints what it saw as one JSON object, the last line on stdout ("syncing" comes before it
// when a catch-up starts); exit 0 when the step went through.
//
//     realtime_client_driver --gateway URL --home DIR --server-id ID --user-id ID
//         --peer ID --key PAIRKEY --step NAME [--count N] [--open] [--target ID]
//
// Steps: "chat" (connect, send --count texts to the peer, wait for --count texts from it and
// for the own ones to be READ; --open keeps the peer's chat open in an active window), "send"
// (send --count texts, no realtime connection), "catchup" (connect, catch up, report what is
// stored from the peer and the peer's unread count in the state), "offline" (sign in without the
// realtime connection, send --count texts that the gateway is to drop, delete the second one and
// end with the others pending), "offline-back" (the same, then connect in the same run while the
// start-up resend of pending rows runs too), "resume" (start as the program does and wait until
// nothing to the peer is pending); "invite" and "accept"
// (driver_steps_contacts.h) start without the peer as a contact; the group and channel steps
// are in driver_steps_groups.cpp (--target names what they act on).
#include "driver_steps_contacts.h"
#include "driver_steps_contents.h"

#include "actions/contacts/dispatching_hooks.h"
#include "actions/messages/history_actions.h"
#include "actions/messages/message_actions.h"
#include "actions/messages/message_resend_queue.h"
#include "actions/messages/text_message_actions.h"
#include "actions/startup/init_app_action.h"
#include "actions/startup/startup_hooks.h"
#include "app/realtime_services.h"
#include "app_context/app_context_holder.h"
#include "app_context/localization_manager.h"
#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "db/dao/service_dao.h"
#include "db/db_provider.h"
#include "driver_steps_groups.h"
#include "http/base/base_http_client.h"
#include "mappers/json_mapper.h"
#include "model/dto/contact_do.h"
#include "model/wire/user.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/store.h"
#include "services/app_activity.h"
#include "system/logger.h"
#include "system/logger_factory.h"
#include "utils/clock.h"
#include "ws/processors/message_processor_factory.h"
#include "ws/realtime_startup_hooks.h"
#include "ws/ws_connect_provider.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace vx {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

struct Options
{
    QUrl gateway;
    QString home;
    QString serverId;
    QString userId;
    QString peer;
    QString key;
    QString step;
    int count = 0;
    bool open = false;
    QString target;
};

// Polls until `condition` holds or `limit` passed; gives whether it held.
QCoro::Task<bool> waitFor(std::function<bool()> condition, std::chrono::milliseconds limit)
{
    for (auto waited = 0ms; waited < limit; waited += 20ms) {
        if (condition())
            co_return true;
        co_await sleepFor(20ms);
    }
    co_return condition();
}

QCoro::Task<std::vector<MessageDO>> messagesOf(QString chatId)
{
    ColumnMap conditions;
    conditions.set(QStringLiteral("chatId"), chatId);
    std::vector<MessageDO> rows = co_await MessageDAO().getList(std::move(conditions));
    std::stable_sort(rows.begin(), rows.end(), [](const MessageDO &a, const MessageDO &b) {
        return a.createDate < b.createDate;
    });
    co_return rows;
}

Json report(const std::vector<MessageDO> &rows, const QString &own)
{
    Json received = Json::array();
    Json sent = Json::array();
    for (const MessageDO &row : rows) {
        if (row.sender.value_or(QString()) == own)
            sent.push_back(enumText(row.status).toStdString());
        else
            received.push_back(row.content.value_or(QString()).toStdString());
    }
    return Json { { "received", received }, { "sent", sent } };
}

QCoro::Task<> sendTexts(std::shared_ptr<AppStore> store, ContactState peer, int count, QString tag)
{
    for (int i = 0; i < count; ++i) {
        SendTextMessageAction send { .text = tag + QString::number(i),
                                     .receivers = QList<ContactState> { peer } };
        co_await store->dispatchFuture(std::move(send));
    }
}

// The program's start-up hooks; `beforeStart` runs once, just before the realtime connection
// first starts (after the start-up has loaded the contact list). While `offline` holds, the
// connection is not started: the client has no network.
class DriverStartupHooks : public StartupHooks
{
public:
    DriverStartupHooks(std::shared_ptr<StartupHooks> hooks, std::function<void()> beforeStart,
                       std::shared_ptr<bool> offline)
        : _hooks(std::move(hooks))
        , _beforeStart(std::move(beforeStart))
        , _offline(std::move(offline))
    {
    }
    void initMessageProcessors() override { _hooks->initMessageProcessors(); }
    QCoro::Task<> startCommunication() override
    {
        if (*_offline)
            return []() -> QCoro::Task<> {
                co_return;
            }();
        if (_beforeStart)
            std::exchange(_beforeStart, {})();
        return _hooks->startCommunication();
    }
    QCoro::Task<> stopCommunication() override { return _hooks->stopCommunication(); }

private:
    std::shared_ptr<StartupHooks> _hooks;
    std::function<void()> _beforeStart;
    std::shared_ptr<bool> _offline;
};

bool isOfflineStep(const QString &step)
{
    return step == QLatin1String("offline") || step == QLatin1String("offline-back");
}

// Polls the stored rows of the chat until none is pending, for at most 30 s.
QCoro::Task<> untilNothingPending(QString chatId)
{
    for (auto waited = 0ms; waited < 30s; waited += 50ms) {
        const std::vector<MessageDO> rows = co_await messagesOf(chatId);
        if (std::none_of(rows.begin(), rows.end(),
                         [](const MessageDO &row) { return row.status == MessageStatus::PENDING; }))
            co_return;
        co_await sleepFor(50ms);
    }
}

// Without a network: the texts fail on the way and wait in the resend queue; the second is
// deleted while it waits. With `comeBack` the connection then starts (its catch-up drains the
// queue) while the start-up resend of pending rows runs beside it, and the step waits until
// nothing is pending.
QCoro::Task<Json> offlineStep(std::shared_ptr<AppStore> store, ContactState peer, int count,
                              QString own, std::shared_ptr<bool> offline, bool comeBack)
{
    co_await sendTexts(store, peer, count, QStringLiteral("text "));
    const std::vector<MessageDO> written = co_await messagesOf(peer.serverId);
    for (const MessageDO &row : written) {
        if (row.content == QStringLiteral("text 1")) {
            DeleteMessagesAction remove { .messages = { MessageState::fromModel(row) } };
            co_await store->dispatchFuture(std::move(remove));
        }
    }
    if (comeBack) {
        *offline = false;
        const auto hooks = ServiceRegistry::instance().get<StartupHooks>();
        QCoro::Task<> back = hooks->startCommunication();
        ResendPendingMessagesAction resend;
        co_await store->dispatchFuture(std::move(resend));
        co_await std::move(back);
        co_await untilNothingPending(peer.serverId);
    }
    const std::vector<MessageDO> rows = co_await messagesOf(peer.serverId);
    co_return report(rows, own);
}

// The account as a signed-in run keeps it, for the start-up to find.
QCoro::Task<> storeAccount(QString serverId, QString userId)
{
    User user;
    user.serverId = serverId;
    user.userId = userId;
    ServiceDO row;
    row.id = QStringLiteral("user");
    row.data = QString::fromStdString(json::write(user).dump());
    co_await ServiceDAO().insert(row);
}

QCoro::Task<int> runStep(Options options)
{
    auto &registry = ServiceRegistry::instance();
    const QString data = options.home + QStringLiteral("/Vantrelux");
    QDir().mkpath(data);
    auto loggers = LoggerFactory::create(data);
    Logger::setGlobalLevel(LogLevel::info);
    registry.registerSingleton(loggers);
    auto database = co_await DBProvider::init();
    registry.registerSingleton(database);
    auto store = std::make_shared<AppStore>(loggers->getLogger(Module::STATE));
    registry.registerSingleton(store);
    UserState own;
    own.serverId = options.serverId;
    store->dispatch(SetUserReducer({ .user = own }));
    auto context
        = std::make_shared<AppContextHolder>(Version(QStringLiteral("3.2.1")), QStringLiteral("1"),
                                             QStringLiteral("vantrelux"), options.userId);
    AppDirectoriesPaths paths;
    paths.downloadsPath = options.home + QStringLiteral("/Downloads");
    paths.databasePath = data;
    paths.cachePath = data + QStringLiteral("/cache");
    paths.avatarsPath = paths.cachePath + QStringLiteral("/images/avatars");
    context->setSystemPaths(paths);
    context->setStateSource(&store->contextStateSource());
    registry.registerSingleton(context);
    // The window is seen only with the chat open: what the catch-up brings in is then read.
    context->setWindowActive(options.open);
    registry.registerSingleton<AppActivity>(context);
    registry.registerSingleton<ContactListHooks>(std::make_shared<DispatchingContactListHooks>());
    registry.registerSingleton(std::make_shared<LocalizationManager>());

    // The peer, as an accepted invitation leaves it.
    const bool invitation
        = driver::isContactsStep(options.step) || options.step == QLatin1String("invited");
    ContactDO row;
    row.serverId = options.peer;
    row.alias = options.peer;
    row.type = enumText(ContactType::PERSON);
    row.color = QStringLiteral("4278190080");
    row.setOption(QStringLiteral("key"), options.key.toStdString());
    if (!invitation)
        co_await ContactDAO().insert(row);
    const ContactState peer = ContactState::fromModel(row);

    auto http = std::make_shared<BaseHttpClient>(loggers->getLogger(Module::HTTP), context,
                                                 options.gateway);
    registry.registerSingleton(http);

    const auto connected = [store] {
        return store->state().common.connectionStatus == ConnectionStatus::CONNECTED;
    };
    Json result;
    if (options.step == QLatin1String("send")) {
        store->dispatch(AddContactReducer({ .contact = peer }));
        if (options.open)
            store->dispatch(SelectContactReducer({ .contact = peer }));
        http->auth({}, options.serverId, options.userId);
        const AuthResultType authorized = co_await http->authorization();
        if (authorized != AuthResultType::AUTH) {
            std::fputs("{\"error\": \"not authorized\"}\n", stdout);
            co_return 2;
        }
        store->dispatch(SetConnectionStatusReducer({ .status = ConnectionStatus::CONNECTED }));
        co_await sendTexts(store, peer, options.count, QStringLiteral("text "));
        result = report(co_await messagesOf(options.peer), options.serverId);
    } else {
        // The realtime services as the program registers them.
        registry.registerSingletonAsync<WSConnectProvider, AppStore, LoggerFactory, BaseHttpClient,
                                        AppContextHolder>(&WSConnectProvider::init,
                                                          QStringLiteral("WSConnectProvider"));
        registerRealtimeServices();
        const bool open = options.open;
        const auto offline = std::make_shared<bool>(isOfflineStep(options.step));
        registry.registerSingletonAsync<StartupHooks, WSConnectProvider>(
            [store, peer, open, offline]() -> QCoro::Task<std::shared_ptr<StartupHooks>> {
                std::shared_ptr<StartupHooks> hooks = co_await RealtimeStartupHooks::create();
                co_return std::make_shared<DriverStartupHooks>(
                    std::move(hooks),
                    [store, peer, open] {
                        if (open)
                            store->dispatch(SelectContactReducer({ .contact = peer }));
                    },
                    offline);
            },
            QStringLiteral("StartupHooks"));
        co_await storeAccount(options.serverId, options.userId);
        // Tells the test that the catch-up runs (a line before the answer). The store owns the
        // connection, so the slot holds it plainly: a shared pointer would keep it forever.
        const AppStore *watched = store.get();
        QObject::connect(store.get(), &AppStore::stateChanged, store.get(), [watched] {
            static bool told = false;
            if (!told
                && watched->state().common.connectionStatus == ConnectionStatus::SYNCHRONIZATION) {
                told = true;
                std::fputs("syncing\n", stdout);
                std::fflush(stdout);
            }
        });
        // Signs in, loads the contact list and starts the realtime connection.
        InitAppAction start;
        co_await store->dispatchFuture(std::move(start));
        bool up = *offline;
        if (!up)
            up = co_await waitFor(connected, 30s);
        if (!up) {
            std::fputs("{\"error\": \"not connected\"}\n", stdout);
            co_return 1;
        }
        const auto connection = registry.get<WSConnectProvider>();
        const auto factory = registry.get<MessageProcessorFactory>();
        if (isOfflineStep(options.step)) {
            result = co_await offlineStep(store, peer, options.count, options.serverId, offline,
                                          options.step == QLatin1String("offline-back"));
        } else if (options.step == QLatin1String("resume")) {
            co_await untilNothingPending(peer.serverId);
            result = report(co_await messagesOf(peer.serverId), options.serverId);
        } else if (options.step == QLatin1String("chat")) {
            co_await sendTexts(store, peer, options.count, options.serverId + QLatin1Char(' '));
            std::vector<MessageDO> rows;
            for (auto waited = 0ms; waited < 30s; waited += 50ms) {
                rows = co_await messagesOf(options.peer);
                const Json seen = report(rows, options.serverId);
                const bool allRead = std::all_of(seen["sent"].begin(), seen["sent"].end(),
                                                 [](const Json &s) { return s == "READ"; });
                if (int(seen["received"].size()) >= options.count
                    && int(seen["sent"].size()) == options.count && allRead)
                    break;
                co_await sleepFor(50ms);
            }
            result = report(rows, options.serverId);
        } else if (driver::isContentsStep(options.step)) {
            GroupStepArguments contents { .store = store,
                                          .step = options.step,
                                          .serverId = options.serverId,
                                          .userId = options.userId,
                                          .peer = options.peer,
                                          .key = options.key,
                                          .target = options.target };
            result = co_await driver::runContentsStep(std::move(contents));
        } else if (invitation) {
            result = co_await driver::runContactsStep(options.step, options.serverId, options.peer,
                                                      options.count, store);
        } else if (options.step == QLatin1String("catchup")) {
            co_await factory->whenIdle();
            result = report(co_await messagesOf(options.peer), options.serverId);
            // What the synchronisation after the catch-up shows of the peer's chat.
            const std::optional<ContactRef> shown
                = store->state().contactList.findById(peer.serverId);
            result["unread"] = shown ? (*shown)->unreadCount : -1;
        } else if (isGroupStep(options.step)) {
            GroupStepArguments group { .store = store,
                                       .step = options.step,
                                       .serverId = options.serverId,
                                       .userId = options.userId,
                                       .peer = options.peer,
                                       .key = options.key,
                                       .target = options.target };
            result = co_await runGroupStep(std::move(group));
        } else {
            result = Json { { "error", "unknown step" } };
        }
        connection->disconnect();
        // The processors finish what they started before the program ends: a job left waiting
        // for the database when the event loop stops is never resumed, and keeps the processors,
        // the database and the queue's state.
        co_await factory->whenIdle();
    }
    std::fputs((result.dump() + "\n").c_str(), stdout);
    std::fflush(stdout);
    co_return result.contains("error") ? 1 : 0;
}

QCoro::Task<> runAndQuit(Options options)
{
    int code = 3;
    try {
        code = co_await runStep(std::move(options));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "driver failed: %s\n", e.what());
    }
    QCoreApplication::exit(code);
}

} // namespace
} // namespace vx

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    for (const char *name :
         { "gateway", "home", "server-id", "user-id", "peer", "key", "step", "count", "target" })
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(name), {}, QStringLiteral("value")));
    parser.addOption(QCommandLineOption(QStringLiteral("open")));
    parser.process(app);
    vx::Options options { .gateway = QUrl(parser.value(QStringLiteral("gateway"))),
                          .home = parser.value(QStringLiteral("home")),
                          .serverId = parser.value(QStringLiteral("server-id")),
                          .userId = parser.value(QStringLiteral("user-id")),
                          .peer = parser.value(QStringLiteral("peer")),
                          .key = parser.value(QStringLiteral("key")),
                          .step = parser.value(QStringLiteral("step")),
                          .count = parser.value(QStringLiteral("count")).toInt(),
                          .open = parser.isSet(QStringLiteral("open")),
                          .target = parser.value(QStringLiteral("target")) };
    qputenv("HOME", options.home.toLocal8Bit());
    QTimer::singleShot(0, [options] { vx::runAndQuit(options); });
    const int code = app.exec();
    // The services end while the event loop's objects exist, as the program's do.
    vx::ServiceRegistry::instance().reset();
    return code;
}
