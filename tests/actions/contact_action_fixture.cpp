/*
 * Sets up a window with two navigators around the action stack, plus two persons and a group known
 * both to the gateway and as contacts, and reads back what an action left behind. The readers look
 * at three places: stored rows through the DAOs, loaded state in the store, and the gateway's
 * request log. SetUp puts the fakes and navigators into the shared service registry, and TearDown
 * drains detached work before it takes the navigator away from the context.
 */
#include "contact_action_fixture.h"

#include "app_context/app_context_holder.h"
#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "modules/service_registry.h"
#include "utils/vantrelux_crypto_utils.h"

namespace vx::test {

namespace {

// Accepts whatever name it is given, so a push by name needs no route table here. Only "vxDialog"
// becomes a dialog.
std::optional<Route> anyRoute(const QString &name, std::any argument)
{
    Route route;
    route.name = name;
    route.kind = name == QLatin1String("vxDialog") ? PageKind::Dialog : PageKind::Standard;
    route.argument = std::move(argument);
    return route;
}

} // namespace

void ContactListActionTest::SetUp()
{
    ActionTest::SetUp();
    notifications = std::make_shared<RecordingNotifications>();
    ServiceRegistry::instance().registerSingleton<NotificationsBridge>(notifications);
    root.setRouteFactory(&anyRoute);
    panel.setRouteFactory(&anyRoute);
    root.pushNamed(QStringLiteral("/splitView"));
    panel.pushNamed(QStringLiteral("/idleScreen"));
    context->setNavigator(&root);
    // The keys keep bare pointers to the root and panel members, so they are usable only while
    // this fixture lives.
    ServiceRegistry::instance().registerSingleton<NavigatorKeys>(
        std::make_shared<FixtureNavigatorKeys>(&root, &panel));
    ServiceRegistry::instance().registerSingleton<AppActivity>(context);

    gateway.model().addAccount(QStringLiteral("user-2"), kPerson);
    gateway.model().addAccount(QStringLiteral("user-3"), kOther);
    person = addContact(kPerson, ContactType::PERSON, VantreluxCryptoUtils::generateKey());
    other = addContact(kOther, ContactType::PERSON, VantreluxCryptoUtils::generateKey());
    gateway::ChatsModel::Chat &chat = gateway.model().chats().create(kServerId, "Group");
    chat.members.append(kPerson);
    // The group's id comes from the gateway, so the chat is created there before its contact is
    // added. kOther is not put into the group.
    groupId = chat.id;
    group = addContact(groupId, ContactType::GROUP, VantreluxCryptoUtils::generateKey());
}

void ContactListActionTest::TearDown()
{
    // Lets detached actions end while the navigators still exist.
    pumpFor(std::chrono::milliseconds(20));
    // The current screen is static state while the fake screen is a member, so a pointer left here
    // would dangle once the fixture is gone.
    ConversationScreen::setCurrent(nullptr);
    context->setNavigator(nullptr);
    ActionTest::TearDown();
}

MessageDO ContactListActionTest::stored(const QString &id, const QString &chatId,
                                        const QString &sender, qint64 at, MessageStatus status)
{
    MessageDO row(chatId, QStringLiteral("text of ") + id, QDateTime::fromMSecsSinceEpoch(at), id,
                  QStringLiteral("{}"), status, MessageType::TEXT);
    row.sender = sender;
    // A message from kPerson in the group gets the own account as receiver, not the group; only an
    // own message is addressed to the chat.
    row.receiver = sender == kServerId ? chatId : kServerId;
    await(MessageDAO().insert(row));
    return row;
}

// A missing row is recorded as a failure but does not stop the test; STATIC is then just a filler
// value.
MessageStatus ContactListActionTest::storedStatus(const QString &id)
{
    const std::optional<MessageDO> row = await(MessageDAO().findById(id));
    EXPECT_TRUE(row) << id.toStdString();
    return row ? row->status : MessageStatus::STATIC;
}

std::optional<MessageStatus> ContactListActionTest::loadedStatus(const QString &chatId,
                                                                 const QString &id)
{
    const ConversationState *conversation = store->state().conversations.find(chatId);
    if (!conversation)
        return std::nullopt;
    const qsizetype at = indexOfMessage(conversation->messages, id);
    if (at < 0)
        return std::nullopt;
    return conversation->messages.at(at)->status;
}

ContactState ContactListActionTest::entry(const QString &chatId)
{
    const std::optional<ContactRef> found = store->state().contactList.findById(chatId);
    EXPECT_TRUE(found) << chatId.toStdString();
    return found ? **found : ContactState();
}

std::optional<int> ContactListActionTest::storedMark(const QString &chatId)
{
    const std::optional<ContactDO> row = await(ContactDAO().findById(chatId));
    if (!row)
        return std::nullopt;
    return row->getOptionsOrDefault<int>(QStringLiteral("mark"));
}

// Keeps the order of the requests and merges nothing: a chat confirmed in two requests appears
// twice. A body with notifiable {"person-2": ["m1", "m2"]} adds one pair holding both ids.
QList<std::pair<QString, QStringList>> ContactListActionTest::readConfirmations()
{
    QList<std::pair<QString, QStringList>> sent;
    for (const GatewayRequest &request :
         gateway.requests("PUT", QStringLiteral("/api/server/message/protocol/status"))) {
        const Json body = json::parse(request.body);
        if (body.value("status", std::string()) != "READ_CONFIRM")
            continue;
        // A read confirmation may carry the confirmable field only when it is empty; a filled one
        // fails the test, yet its notifiable part is still collected.
        if (body.contains("confirmable")) {
            EXPECT_TRUE(body["confirmable"].empty());
        }
        if (!body.contains("notifiable"))
            continue;
        const Json &notifiable = body["notifiable"];
        for (auto it = notifiable.begin(); it != notifiable.end(); ++it)
            sent.append({ QString::fromStdString(it.key()), gateway::textsOf(it.value()) });
    }
    return sent;
}

QStringList ContactListActionTest::panelRoutes() const
{
    QStringList names;
    for (const Route &route : panel.routes())
        names << route.name;
    return names;
}

} // namespace vx::test
