#include "contact_fixture.h"

#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "modules/service_registry.h"
#include "redux/reducers/contact_list_reducers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vx::test {

FakeNavigatorKeys::FakeNavigatorKeys()
{
    const auto factory = [](const QString &name, std::any argument) -> std::optional<Route> {
        Route route;
        route.name = name;
        route.argument = std::move(argument);
        return route;
    };
    rootNavigator.setRouteFactory(factory);
    nestedNavigator.setRouteFactory(factory);
    rootNavigator.pushNamed(QStringLiteral("/splitView"));
    nestedNavigator.pushNamed(QStringLiteral("/idleScreen"));
}

QStringList FakeNavigatorKeys::names(const Navigator &navigator)
{
    QStringList names;
    for (const Route &route : navigator.routes())
        names.append(route.name);
    return names;
}

void ContactActionTest::SetUp()
{
    ActionTest::SetUp();
    const QString cache = home.path() + QStringLiteral("/cache");
    context->setSystemPaths({ .downloadsPath = home.path() + QStringLiteral("/downloads"),
                              .databasePath = home.path(),
                              .cachePath = cache,
                              .avatarsPath = cache + QStringLiteral("/images/avatars") });
    notices = std::make_shared<FakeUiNotices>();
    bridge = std::make_shared<RecordingNotifications>();
    navigators = std::make_shared<FakeNavigatorKeys>();
    hooks = std::make_shared<FakeContactListHooks>();
    activity = std::make_shared<FakeAppActivity>();
    sharing = std::make_shared<FakeFileSharingHooks>();
    store->setToast([notices = notices](const QString &text) { notices->toast(text); });
    registerContactServices();
}

void ContactActionTest::registerContactServices()
{
    auto &registry = ServiceRegistry::instance();
    registry.registerSingleton<UiNotices>(notices);
    registry.registerSingleton<NotificationsBridge>(bridge);
    registry.registerSingleton<NavigatorKeys>(navigators);
    registry.registerSingleton<ContactListHooks>(hooks);
    registry.registerSingleton<AppActivity>(activity);
    registry.registerSingleton<FileSharingHooks>(sharing);
    downloads = std::make_shared<DownloadManager>(registry.get<BaseHttpClient>(), logger);
    registry.registerSingleton(downloads);
}

void ContactActionTest::TearDown()
{
    // Detached actions (the status request after an answer, a group refresh, an avatar) may
    // still wait for the gateway's answer: the stack stays until the gateway has been quiet.
    qsizetype seen = -1;
    for (int round = 0; round < 50 && seen != gateway.requests().size(); ++round) {
        seen = gateway.requests().size();
        pumpFor(std::chrono::milliseconds(100));
    }
    ActionTest::TearDown();
    downloads.reset();
}

ContactDO ContactActionTest::contactRow(const QString &serverId, ContactType type, Json options,
                                        Json info)
{
    ContactDO row;
    row.serverId = serverId;
    row.alias = serverId + QStringLiteral(" alias");
    row.type = enumText(type);
    row.color = QStringLiteral("4278190080");
    if (!options.is_null())
        row.setOptions(options);
    if (!info.is_null())
        row.setInfo(info);
    return row;
}

ContactState ContactActionTest::storeContact(ContactDO row)
{
    await(ContactDAO().insert(row));
    const ContactState contact = ContactState::fromModel(row);
    store->dispatch(AddContactReducer({ .contact = contact }));
    return contact;
}

std::optional<ContactDO> ContactActionTest::row(const QString &id)
{
    return await(ContactDAO().findById(id));
}

std::optional<ContactState> ContactActionTest::stateOf(const QString &id) const
{
    const std::optional<ContactRef> found = store->state().contactList.findById(id);
    if (!found)
        return std::nullopt;
    return **found;
}

MessageDO ContactActionTest::storedMessage(const QString &id, const QString &chatId,
                                           const QString &sender, qint64 at, MessageStatus status,
                                           MessageType type, QString metadata)
{
    MessageDO message(chatId, QStringLiteral("text of ") + id, QDateTime::fromMSecsSinceEpoch(at),
                      id, metadata, status, type);
    message.sender = sender;
    message.receiver = sender == kServerId ? chatId : kServerId;
    await(MessageDAO().insert(message));
    return message;
}

QString ContactActionTest::avatarPath(const QString &avatarId) const
{
    return context->systemPaths().avatarsPath + QLatin1Char('/') + avatarId
        + QStringLiteral(".jpg");
}

void ContactActionTest::writeAvatarFile(const QString &avatarId, const QByteArray &bytes)
{
    QDir().mkpath(context->systemPaths().avatarsPath);
    QFile file(avatarPath(avatarId));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void ContactActionTest::waitForTask(const QString &id)
{
    EXPECT_TRUE(pumpUntil([this, id] { return !downloads->isDownloadInProgress(id); }));
}

} // namespace vx::test
