#include "processor_fixture.h"

#include "db/dao/contact_dao.h"
#include "modules/service_registry.h"
#include "redux/reducers/contact_list_reducers.h"
#include "router/navigator.h"
#include "services/navigator_keys.h"
#include "utils/vantrelux_crypto_utils.h"

namespace vx::test {
namespace {

const QString kInvitee = QStringLiteral("server-3");

std::optional<Route> anyRoute(const QString &name, std::any argument)
{
    Route route;
    route.name = name;
    route.argument = std::move(argument);
    return route;
}

class WindowNavigators : public NavigatorKeys
{
public:
    WindowNavigators()
    {
        rootNavigator.setRouteFactory(&anyRoute);
        panel.setRouteFactory(&anyRoute);
    }
    Navigator *root() override { return &rootNavigator; }
    Navigator *nested() override { return &panel; }
    Navigator rootNavigator;
    Navigator panel;
};

class ContactChanges : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        addContact(kInvitee, ContactType::INVITE_SENT, VantreluxCryptoUtils::generateKey());
        await(MessageDAO().insert(
            MessageDO::createServiceMessage(kInvitee, QStringLiteral("You have sent an invite"))));
        communicate();
    }

    static Json ids(const QStringList &list)
    {
        Json json = Json::array();
        for (const QString &id : list)
            json.push_back(id.toStdString());
        return json;
    }
    Json change(const char *type, const Json &content, const QString &sender = kServerId) const
    {
        return Json { { "sender", sender.toStdString() },
                      { "type", type },
                      { "content",
                        content.is_string() ? content.get<std::string>() : content.dump() } };
    }
    void deliver(Json message)
    {
        queue(std::move(message));
        ASSERT_TRUE(settle([&] { return queuedForMe() == 0; }));
        idle();
        pumpFor(20ms);
    }
    std::optional<ContactDO> row(const QString &id) { return await(ContactDAO().findById(id)); }
    std::optional<ContactState> shown(const QString &id) const
    {
        const std::optional<ContactRef> found = store->state().contactList.findById(id);
        return found ? std::optional<ContactState>(**found) : std::nullopt;
    }
    int messagesOf(const QString &chatId)
    {
        int count = 0;
        for (const MessageDO &m : storedMessages())
            count += m.chatId == chatId ? 1 : 0;
        return count;
    }
    QStringList blockedIds() const
    {
        QStringList ids;
        for (const ContactRef &contact : store->state().contactList.blocked)
            ids << contact->serverId;
        return ids;
    }
    bool muted(const QString &id) const
    {
        return shown(id)->getOptionsOrDefault("isMuted") == Json(true);
    }
};

TEST_F(ContactChanges, BlockingOnAnotherDevice)
{
    struct Case
    {
        const char *name;
        const char *type;
        QString id;
        // None: removed.
        std::optional<ContactType> after;
    };
    const Case cases[] = {
        { "a person is blocked", "CONTACT_BLOCK", kPeer, ContactType::BLOCKED },
        { "and unblocked", "CONTACT_UNBLOCK", kPeer, ContactType::PERSON },
        { "a group is never blocked", "CONTACT_BLOCK", kGroup, ContactType::GROUP },
        { "nor a group unblocked into a person", "CONTACT_UNBLOCK", kGroup, ContactType::GROUP },
        { "a pending invitation goes with its messages", "CONTACT_BLOCK", kInvitee, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        deliver(change(c.type, ids({ c.id, QStringLiteral("unknown") })));
        if (c.after) {
            EXPECT_EQ(row(c.id)->type, enumText(*c.after));
            EXPECT_EQ(shown(c.id)->type, *c.after);
            EXPECT_EQ(blockedIds(),
                      c.after == ContactType::BLOCKED ? QStringList { c.id } : QStringList());
        } else {
            EXPECT_FALSE(row(c.id));
            EXPECT_FALSE(shown(c.id));
            EXPECT_EQ(messagesOf(c.id), 0);
        }
        EXPECT_TRUE(bufferRows().empty());
    }
}

TEST_F(ContactChanges, MutingOnAnotherDeviceSkipsWhatHasNoContact)
{
    const Json entries
        = Json::array({ Json { { "serverId", "a-channel" }, { "type", "CHANNEL" } },
                        Json { { "serverId", kPeer.toStdString() }, { "type", "CONTACT" } },
                        Json { { "serverId", kGroup.toStdString() }, { "type", "GROUP_CHAT" } } });
    deliver(change("DISABLE_NOTIFICATION", entries));
    EXPECT_TRUE(muted(kPeer));
    EXPECT_TRUE(muted(kGroup));
    EXPECT_EQ(row(kPeer)->getOptionsOrDefault<QString>(QStringLiteral("key")), pairKey);
    deliver(change("ENABLE_NOTIFICATION", ids({ kPeer })));
    EXPECT_FALSE(muted(kPeer));
    EXPECT_TRUE(muted(kGroup));
}

// The open chat counts its unread messages in the selected contact, which no row holds: a change
// of the contact from another device leaves that count as it is.
TEST_F(ContactChanges, TheOpenChatKeepsItsUnreadCountThroughAChangeFromAnotherDevice)
{
    struct Case
    {
        const char *name;
        const char *type;
        Json content;
        ContactType typeAfter;
        bool mutedAfter;
    };
    const Case cases[] = {
        { "blocked", "CONTACT_BLOCK", ids({ kPeer }), ContactType::BLOCKED, false },
        { "unblocked", "CONTACT_UNBLOCK", ids({ kPeer }), ContactType::PERSON, false },
        { "muted", "DISABLE_NOTIFICATION",
          Json::array({ Json { { "serverId", kPeer.toStdString() }, { "type", "CONTACT" } } }),
          ContactType::PERSON, true },
        { "unmuted", "ENABLE_NOTIFICATION", ids({ kPeer }), ContactType::PERSON, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ContactState open = *shown(kPeer);
        open.unreadCount = 2;
        store->dispatch(SelectContactReducer({ .contact = open }));
        deliver(change(c.type, c.content));
        const ContactState selected = **store->state().contactList.selectedContact;
        EXPECT_EQ(selected.unreadCount, 2);
        EXPECT_EQ(selected.type, c.typeAfter);
        EXPECT_EQ(selected.getOptionsOrDefault("isMuted") == Json(true), c.mutedAfter);
        EXPECT_EQ(shown(kPeer)->type, c.typeAfter);
        EXPECT_EQ(muted(kPeer), c.mutedAfter);
    }
}

TEST_F(ContactChanges, WhatOthersSendOfTheseKindsIsOnlyCommitted)
{
    deliver(change("CONTACT_DELETE", ids({ kPeer }), kPeer));
    deliver(change("CONTACT_BLOCK", ids({ kPeer }), kPeer));
    deliver(change("DISABLE_NOTIFICATION",
                   Json::array({ Json { { "serverId", kPeer.toStdString() } } }), kPeer));
    EXPECT_EQ(row(kPeer)->type, QStringLiteral("PERSON"));
    EXPECT_FALSE(muted(kPeer));
    EXPECT_TRUE(bufferRows().empty());
}

TEST_F(ContactChanges, AContentThatIsNoListStaysUncommittedAndTheQueueGoesOn)
{
    deliver(change("CONTACT_BLOCK", Json("not a list")));
    const std::vector<ServerMessageDO> rows = bufferRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows.front().isProcessed);
    EXPECT_EQ(row(kPeer)->type, QStringLiteral("PERSON"));
    EXPECT_EQ(processorLogCount(QStringLiteral("Interactive processing error")), 1);
    deliver(change("CONTACT_BLOCK", ids({ kPeer })));
    EXPECT_EQ(row(kPeer)->type, QStringLiteral("BLOCKED"));
}

TEST_F(ContactChanges, DeletingTheOpenContactClosesItsChat)
{
    auto navigators = std::make_shared<WindowNavigators>();
    ServiceRegistry::instance().registerSingleton<NavigatorKeys>(navigators);
    navigators->rootNavigator.pushNamed(QStringLiteral("/splitView"));
    navigators->rootNavigator.pushNamed(QStringLiteral("/mediaViewer"));
    navigators->panel.pushNamed(QStringLiteral("/idleScreen"));
    navigators->panel.pushNamed(QStringLiteral("/conversation"));
    store->dispatch(SelectContactReducer({ .contact = *shown(kPeer) }));
    await(MessageDAO().insert(MessageDO::createServiceMessage(kPeer, QStringLiteral("hello"))));
    deliver(change("CONTACT_DELETE", ids({ kPeer })));
    EXPECT_FALSE(row(kPeer));
    EXPECT_FALSE(shown(kPeer));
    EXPECT_EQ(messagesOf(kPeer), 0);
    EXPECT_EQ(navigators->rootNavigator.top()->name, QStringLiteral("/splitView"));
    EXPECT_EQ(navigators->panel.top()->name, QStringLiteral("/idleScreen"));
}

TEST_F(ContactChanges, AnAvatarIdWithoutDownloadsChangesOnlyWhenGiven)
{
    settings.values.insert(QStringLiteral("updateAvatars"), false);
    deliver(change("UPDATE_AVATAR", Json(""), kPeer));
    EXPECT_TRUE(shown(kPeer)->getInfoOrDefault("avatarId").is_null());
    deliver(change("UPDATE_AVATAR", Json("avatar-7"), kPeer));
    EXPECT_EQ(shown(kPeer)->getInfoOrDefault("avatarId"), Json("avatar-7"));
    EXPECT_TRUE(bufferRows().empty());
}

} // namespace
} // namespace vx::test
