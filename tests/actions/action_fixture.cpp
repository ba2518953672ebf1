/*
 * Builds the services that actions run on and gives tests a grip on them. The loggers are
 * registered first, then the database, the store with the own account, the resend queue and the
 * fake sounds. The store's connection status, which setConnected() changes, decides whether the
 * queue may send. Work runs on the event loop, so advancing the clock and tearing down both pump
 * it before going on.
 */
#include "action_fixture.h"

#include "actions/contacts/contact_management_actions.h"
#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "model/dto/contact_do.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/contact_list_reducers.h"
#include "system/logger.h"
#include "utils/pending_resumes.h"

#include <QFile>

namespace vx::test {

void ActionTest::SetUp()
{
    ApiTest::SetUp();
    loggers = LoggerFactory::create(home.path());
    // Information lines too: some tests read them.
    Logger::setGlobalLevel(LogLevel::verbose);
    registerServices();
    database = await(DBProvider::init());
    ServiceRegistry::instance().registerSingleton(database);
    store = std::make_shared<AppStore>(loggers->getLogger(Module::STATE));
    ServiceRegistry::instance().registerSingleton(store);
    UserState own;
    own.serverId = kServerId;
    own.alias = QStringLiteral("Me");
    store->dispatch(SetUserReducer({ .user = own }));
    // A weak pointer, so that the queue's condition does not keep the store alive; once the store
    // is gone the answer is false.
    const std::weak_ptr<AppStore> weak = store;
    resendQueue = std::make_shared<MessageResendQueue>([weak] {
        const std::shared_ptr<AppStore> s = weak.lock();
        return s && s->state().common.connectionStatus == ConnectionStatus::CONNECTED;
    });
    ServiceRegistry::instance().registerSingleton(resendQueue);
    sounds = std::make_shared<FakeSoundEngine>();
    ServiceRegistry::instance().registerSingleton<SoundEngine>(sounds);
}

void ActionTest::TearDown()
{
    // Lets detached actions finish before the stack goes: those waiting on an answer that is
    // sure to come (a database job, a request) get it, however slow the machine.
    pumpFor(std::chrono::milliseconds(20));
    // Bounded, so a coroutine that never resumes delays the teardown by two seconds at most
    // instead of hanging it.
    pumpUntil([] { return PendingResume::count() == 0; }, std::chrono::seconds(2));
    ApiTest::TearDown();
    resendQueue.reset();
    store.reset();
    database.reset();
}

void ActionTest::registerServices()
{
    ServiceRegistry::instance().registerSingleton(loggers);
}

void ActionTest::advance(std::chrono::milliseconds by)
{
    // The jump alone runs nothing that needs the event loop; the 20 ms of real time after it do.
    clock.advance(by);
    pumpFor(std::chrono::milliseconds(20));
}

void ActionTest::setConnected(bool connected)
{
    store->dispatch(SetConnectionStatusReducer(
        { .status = connected ? ConnectionStatus::CONNECTED : ConnectionStatus::DISCONNECTED }));
}

ContactState ActionTest::addContact(const QString &serverId, ContactType type, const QString &key)
{
    ContactDO row;
    row.serverId = serverId;
    row.alias = serverId + QStringLiteral(" alias");
    row.type = enumText(type);
    row.color = QStringLiteral("4278190080");
    // Null means no pair key, while an empty but non-null key is still written to the row.
    if (!key.isNull())
        row.setOption(QStringLiteral("key"), key.toStdString());
    await(ContactDAO().insert(row));
    const ContactState contact = ContactState::fromModel(row);
    store->dispatch(AddContactReducer({ .contact = contact }));
    return contact;
}

std::vector<MessageDO> ActionTest::storedMessages()
{
    return await(MessageDAO().getList());
}

void ActionTest::markUnreadWhenChanged(const QString &changed, const QString &marked)
{
    // The contact must already be in the store, since the result is dereferenced unchecked.
    const ContactRef before = *store->state().contactList.findById(changed);
    marking.reset();
    // The handler has to disconnect itself, but its connection exists only once connect() has
    // returned; the shared holder bridges that.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        store.get(), &AppStore::stateChanged, store.get(),
        [this, changed, marked, before, connection] {
            const std::optional<ContactRef> now = store->state().contactList.findById(changed);
            if (!now || *now == before)
                return;
            // Comes before the dispatch, whose own change of the store would otherwise enter this
            // handler again.
            QObject::disconnect(*connection);
            const std::optional<ContactRef> target = store->state().contactList.findById(marked);
            if (target)
                marking.emplace(
                    store->dispatchFuture(ToggleContactMarkAction { .contact = **target }));
        });
}

QString ActionTest::stateLog() const
{
    // A log that can't be opened reads as empty, so counts on it are zero.
    QFile file(loggers->getLogger(Module::STATE)->filePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace vx::test
