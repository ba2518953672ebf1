#include "processor_fixture.h"

#include "app_context/localization_manager.h"
#include "db/dao/message_dao.h"
#include "db/dao/server_message_dao.h"
#include "modules/service_registry.h"
#include "redux/reducers/contact_list_reducers.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QFile>

#include <cstdio>

namespace vx::test {

QCoro::Task<> RecordingStateActions::synchronize(QDateTime from, QStringList messageIds)
{
    synchronizations.append(from);
    synchronizedIds.append(messageIds);
    if (passOn)
        co_await passOn->synchronize(std::move(from), std::move(messageIds));
}

void ProcessorTest::SetUp()
{
    ActionTest::SetUp();
    auto &registry = ServiceRegistry::instance();
    context->setStateSource(&settings);
    registry.registerSingleton(std::make_shared<LocalizationManager>());
    notifications = std::make_shared<RecordingNotifications>();
    registry.registerSingleton<NotificationsBridge>(notifications);
    calls = std::make_shared<RecordingCallManager>();
    registry.registerSingleton<CallManager>(calls);
    stateActions = std::make_shared<RecordingStateActions>();
    registry.registerSingleton<RealtimeStateActions>(stateActions);

    peer = signIn(kPeer, QStringLiteral("user-2"));
    pairKey = VantreluxCryptoUtils::generateKey();
    groupKey = VantreluxCryptoUtils::generateKey();
    addContact(kPeer, ContactType::PERSON, pairKey);
    const ContactState group = addContact(kGroup, ContactType::GROUP, groupKey);
    Json info { { "members", Json::array({ kServerId.toStdString(), kPeer.toStdString() }) } };
    store->dispatch(UpdateContactReducer({ .contact = group.withInfo(info) }));

    connection = std::make_shared<WSConnectProvider>(
        store, std::shared_ptr<BaseHttpClient>(client.get(), [](BaseHttpClient *) {}), context,
        loggers->getLogger(Module::WS));
    registry.registerSingleton(connection);
    MessageProcessorFactory::Services services {
        .processors = ProcessorServices::fromRegistry(),
        .http = std::shared_ptr<BaseHttpClient>(client.get(), [](BaseHttpClient *) {}),
        .connection = connection,
        .resendQueue = resendQueue,
        .stateActions = stateActions,
    };
    factory = std::make_shared<MessageProcessorFactory>(std::move(services));
    connection->setCommunicationStarter(factory);
    factory->init();
}

void ProcessorTest::TearDown()
{
    if (HasFailure())
        std::fprintf(stderr, "MESSAGE_PROCESSOR log:\n%s\n", qPrintable(processorLog()));
    hub().dropAll();
    pumpFor(20ms);
    factory.reset();
    connection.reset();
    ActionTest::TearDown();
}

bool ProcessorTest::settle(const std::function<bool()> &condition)
{
    return pumpUntil([&] {
        clock.advance(0ms);
        return condition();
    });
}

void ProcessorTest::communicate()
{
    Pending<void> run(factory->communicate());
    ASSERT_TRUE(pumpUntil([&] {
        clock.advance(0ms);
        return run.done();
    })) << "the communication did not end";
}

void ProcessorTest::idle()
{
    Pending<void> empty(factory->whenIdle());
    ASSERT_TRUE(empty.wait()) << "the queue did not run empty";
}

QString ProcessorTest::queue(Json message)
{
    const Json queued = gateway.model().postMessage(kServerId, std::move(message));
    return QString::fromStdString(queued["id"].get<std::string>());
}

Json ProcessorTest::common(const QString &text, const QString &sender)
{
    return Json { { "sender", sender.toStdString() },
                  { "type", "COMMON" },
                  { "content", VantreluxCryptoUtils::encryptMessage(text, pairKey).toStdString() },
                  { "metadata", Json { { "client-version", "3.2.1" } } },
                  { "receiveStatus", "SENT" } };
}

Json ProcessorTest::groupMessage(const QString &text, const QString &member)
{
    return Json { { "sender", kGroup.toStdString() },
                  { "type", "CHAT_MESSAGE" },
                  { "content", VantreluxCryptoUtils::encryptMessage(text, groupKey).toStdString() },
                  { "metadata", Json { { "sender", member.toStdString() } } },
                  { "receiveStatus", "SENT" } };
}

Json ProcessorTest::receipt(const char *type, const QStringList &ids, const QString &sender)
{
    Json list = Json::array();
    for (const QString &id : ids)
        list.push_back(id.toStdString());
    return Json { { "sender", sender.toStdString() },
                  { "type", type },
                  { "content", list.dump() } };
}

QString ProcessorTest::processorLog() const
{
    QFile file(loggers->getLogger(Module::MESSAGE_PROCESSOR)->filePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

int ProcessorTest::processorLogCount(const QString &text) const
{
    return int(processorLog().count(text));
}

void ProcessorTest::holdNextFetch(std::chrono::milliseconds delay)
{
    hub().dropAll();
    ASSERT_TRUE(settle([&] { return status() != ConnectionStatus::CONNECTED; }));
    gateway.fail("GET", QStringLiteral("/api/server/message"), Fault::delayed(delay));
    ASSERT_TRUE(
        settle([&] { return gateway.held() == 1 && hub().subscribedDevices(kServerId) == 1; }));
}

void ProcessorTest::pushLive(const Json &message)
{
    Json frame { { "objectType", "MESSAGE" }, { "data", message } };
    hub().pushToDevice(kServerId, QByteArray::fromStdString(frame.dump()));
}

std::vector<ServerMessageDO> ProcessorTest::bufferRows()
{
    return await(ServerMessageDAO().getList());
}

std::optional<MessageDO> ProcessorTest::stored(const QString &id)
{
    return await(MessageDAO().findById(id));
}

int ProcessorTest::unreadOf(const QString &chatId) const
{
    const std::optional<ContactRef> contact = store->state().contactList.findById(chatId);
    return contact ? (*contact)->unreadCount : -100;
}

} // namespace vx::test
