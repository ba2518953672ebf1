#include "contact_fixture.h"

#include "actions/contacts/contact_avatar_actions.h"
#include "actions/contacts/contact_management_actions.h"
#include "actions/contacts/invitation_actions.h"
#include "db/dao/contact_dao.h"
#include "redux/reducers/contact_list_reducers.h"
#include "utils/vantrelux_crypto_utils.h"

#include <functional>

namespace vx::test {
namespace {

const QString kOwner = QStringLiteral("server-owner");
const QString kAccept = QStringLiteral("/api/server/contacts/accept");
const QString kChatAnswer = QStringLiteral("/api/server/chat/accept");

// Actions that change some fields of a contact write those into the row as stored and the state
// as held when they land: what another action changed meanwhile, and what only the state holds
// (the open chat's own unread count), stays.
class ContactChangesTest : public ContactActionTest
{
protected:
    void SetUp() override
    {
        ContactActionTest::SetUp();
        gateway.model().addAccount(QStringLiteral("user-owner"), kOwner);
    }

    // A chat with an account on the gateway, stored and in the store.
    QString chat(const QString &id, ContactType type, Json options = Json::object(),
                 Json info = Json::object())
    {
        if (!gateway.model().accountByServerId(id))
            gateway.model().addAccount(QStringLiteral("user-") + id, id);
        storeContact(contactRow(id, type, std::move(options), std::move(info)));
        return id;
    }
    // A group of the owner on the gateway that invites the own account, stored with that type.
    QString invitedGroup(ContactType type)
    {
        gateway::ChatsModel::Chat &chat = gateway.model().chats().create(kOwner, "Group");
        chat.invites.append(kServerId);
        const Json info { { "admin", kOwner.toStdString() },
                          { "members", Json::array({ kOwner.toStdString() }) },
                          { "invites", Json::array({ kServerId.toStdString() }) } };
        storeContact(contactRow(chat.id, type, Json { { "key", newKey() } }, info));
        return chat.id;
    }
    // A person who invited the own account.
    QString inviter(const QString &id)
    {
        chat(id, ContactType::INVITE_RECEIVED, Json { { "key", newKey() } });
        gateway.model().contacts().addInvitation(id, kServerId);
        return id;
    }
    static std::string newKey() { return VantreluxCryptoUtils::generateKey().toStdString(); }
    void mark(const QString &id) { run(ToggleContactMarkAction({ .contact = *stateOf(id) })); }

    // The type, the options and info entries given (the row's and the state's) and, when not
    // empty, the picture.
    void expectFields(const QString &id, std::optional<ContactType> type, const Json &options,
                      const Json &info, const QByteArray &avatar = {})
    {
        const ContactDO stored = row(id).value();
        const ContactState shown = stateOf(id).value();
        if (type) {
            EXPECT_EQ(stored.type, enumText(*type));
            EXPECT_EQ(shown.type, type);
        }
        for (const auto &[key, value] : options.items()) {
            EXPECT_EQ(stored.getOptions().value(key, Json()), value) << key << " in the row";
            EXPECT_EQ(shown.getOptionsOrDefault(key.c_str()), value) << key << " in the state";
        }
        for (const auto &[key, value] : info.items()) {
            EXPECT_EQ(stored.getInfo().value(key, Json()), value) << key << " in the row";
            EXPECT_EQ(shown.getInfoOrDefault(key.c_str()), value) << key << " in the state";
        }
        if (!avatar.isEmpty()) {
            EXPECT_EQ(stored.avatar, avatar) << "the row";
            EXPECT_EQ(shown.avatar, avatar) << "the state";
        }
    }
};

// Another action lands while the first one's request (an answer, a download) runs.
TEST_F(ContactChangesTest, WhatChangedWhileARequestRanStays)
{
    const QString served = gateway.model().storeAvatar("served picture");
    const QString download = QStringLiteral("/api/server/user/avatar/") + served;
    using Start = std::function<QCoro::Task<>(const QString &)>;
    const struct
    {
        const char *name;
        QByteArray method;
        QString path;
        std::function<QString()> make;
        Start start;
        std::function<void(const QString &)> meanwhile;
        std::optional<ContactType> type;
        Json options;
        Json info;
        QByteArray avatar;
    } cases[] = {
        { "a person's invitation accepted while the chat is marked unread",
          "POST",
          kAccept,
          [this] { return inviter(QStringLiteral("person-a")); },
          [this](const QString &id) -> QCoro::Task<> {
              return store->dispatchFuture(AcceptInvitesAction({ .receivers = { *stateOf(id) } }));
          },
          [this](const QString &id) { mark(id); },
          ContactType::PERSON,
          { { "mark", -1 } },
          Json::object() },
        { "a group's invitation accepted while the chat is marked unread",
          "POST",
          kChatAnswer,
          [this] { return invitedGroup(ContactType::INVITE_GROUP); },
          [this](const QString &id) -> QCoro::Task<> {
              return store->dispatchFuture(AcceptInvitesAction({ .receivers = { *stateOf(id) } }));
          },
          [this](const QString &id) { mark(id); },
          ContactType::GROUP,
          { { "mark", -1 } },
          { { "members", Json::array({ kOwner.toStdString(), kServerId.toStdString() }) } } },
        { "the stored avatar downloaded while a newer avatar id is recorded",
          "GET",
          download,
          [this, served] {
              return chat(QStringLiteral("person-c"), ContactType::PERSON, Json::object(),
                          Json { { "avatarId", served.toStdString() } });
          },
          [this](const QString &id) -> QCoro::Task<> {
              return store->dispatchFuture(
                  UpdateAvatarAction({ .serverId = id, .storedAvatar = true }));
          },
          [this](const QString &id) {
              run(UpdateAvatarIdAction({ .serverId = id, .avatarId = QStringLiteral("next") }));
          },
          ContactType::PERSON,
          Json::object(),
          { { "avatarId", "next" } },
          "served picture" },
        { "the service's avatar downloaded while the user gives the chat a picture of his own",
          "GET",
          download,
          [this] {
              return chat(QStringLiteral("person-d"), ContactType::PERSON, Json::object(),
                          Json { { "avatarId", "old" } });
          },
          [this, served](const QString &id) -> QCoro::Task<> {
              return store->dispatchFuture(
                  UpdateAvatarAction({ .serverId = id, .avatarId = served }));
          },
          [this](const QString &id) {
              run(ChangeAvatarAction({ .serverId = id,
                                       .avatarId = QStringLiteral("mine"),
                                       .avatar = QByteArray("my picture") }));
          },
          ContactType::PERSON,
          { { "customAvatar", true } },
          { { "avatarId", "mine" } },
          "my picture" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = c.make();
        gateway.fail(c.method, c.path, Fault::delayed(std::chrono::seconds(5)));
        const int before = gateway.count(c.method, c.path);
        Pending<void> first(c.start(id));
        ASSERT_TRUE(pumpUntil([&] { return gateway.count(c.method, c.path) > before; }));
        c.meanwhile(id);
        advance(std::chrono::seconds(5));
        ASSERT_TRUE(first.wait());
        EXPECT_TRUE(notices->toasts.isEmpty());
        expectFields(id, c.type, c.options, c.info, c.avatar);
    }
}

// Another action lands once the first one's change of a chat shows, before its last write.
TEST_F(ContactChangesTest, WhatChangedWhileTheChangeWasShownStays)
{
    using Start = std::function<void(const QStringList &)>;
    const struct
    {
        const char *name;
        std::function<QStringList()> make;
        Start start;
        // The chat that is marked once the first one's entry changed.
        int marked;
        std::optional<ContactType> type;
        Json options;
        Json info;
    } cases[] = {
        { "two chats pinned, the second marked once the first is",
          [this] {
              const QString first = chat(QStringLiteral("person-e"), ContactType::PERSON);
              // The older one is pinned first.
              advance(std::chrono::seconds(1));
              return QStringList { first, chat(QStringLiteral("person-f"), ContactType::PERSON) };
          },
          [this](const QStringList &ids) {
              run(TogglePinChatsAction({ .contacts = { *stateOf(ids[0]), *stateOf(ids[1]) } }));
          },
          1,
          ContactType::PERSON,
          { { "isPined", true }, { "mark", -1 } },
          Json::object() },
        { "an archived group's invitation declined, marked once its notice shows",
          [this] { return QStringList { invitedGroup(ContactType::INVITE_GROUP_ARCHIVED) }; },
          [this](const QStringList &ids) {
              run(RejectInvitesAction({ .receivers = { *stateOf(ids[0]) } }));
          },
          0,
          ContactType::GROUP_ARCHIVED,
          { { "mark", -1 } },
          { { "invites", Json::array() } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList ids = c.make();
        markUnreadWhenChanged(ids[0], ids[c.marked]);
        c.start(ids);
        ASSERT_TRUE(marking && marking->wait()) << "the chat was marked while the action ran";
        expectFields(ids[c.marked], c.type, c.options, c.info);
    }
}

// The open chat counts its unread messages in its own copy, which no row holds.
TEST_F(ContactChangesTest, AChangeOfTheOpenChatKeepsItsUnreadCount)
{
    const QString served = gateway.model().storeAvatar("served picture");
    const struct
    {
        const char *name;
        std::function<QString()> make;
        std::function<void(const QString &)> change;
        std::function<Json(const ContactState &)> field;
        Json expected;
    } cases[] = {
        { "its message lifetime ended",
          [this] { return chat(QStringLiteral("group-a"), ContactType::GROUP); },
          [this](const QString &id) {
              run(UpdateClearHistoryDurationAction({ .chatId = id, .duration = 0 }));
          },
          [](const ContactState &s) { return s.getOptionsOrDefault("messagesLifetimeDuration"); },
          0 },
        { "a new avatar id recorded",
          [this] { return chat(QStringLiteral("person-b"), ContactType::PERSON); },
          [this](const QString &id) {
              run(UpdateAvatarIdAction({ .serverId = id, .avatarId = QStringLiteral("next") }));
          },
          [](const ContactState &s) { return s.getInfoOrDefault("avatarId"); }, "next" },
        { "the service's avatar",
          [this] { return chat(QStringLiteral("person-c"), ContactType::PERSON); },
          [this, served](const QString &id) {
              run(UpdateAvatarAction({ .serverId = id, .avatarId = served }));
          },
          [](const ContactState &s) { return Json(s.avatar.value_or("").toStdString()); },
          "served picture" },
        { "its own name", [this] { return chat(QStringLiteral("group-d"), ContactType::GROUP); },
          [this](const QString &id) {
              run(UpdateGroupContactAction({ .serverId = id, .alias = QStringLiteral("Own") }));
          },
          [](const ContactState &s) { return Json(s.alias.toStdString()); }, "Own" },
        { "a picture of the user's own",
          [this] { return chat(QStringLiteral("person-e"), ContactType::PERSON); },
          [this](const QString &id) {
              run(ChangeAvatarAction({ .serverId = id, .avatar = QByteArray("mine") }));
          },
          [](const ContactState &s) { return Json(s.avatar.value_or("").toStdString()); }, "mine" },
        { "pinned", [this] { return chat(QStringLiteral("person-f"), ContactType::PERSON); },
          [this](const QString &id) {
              run(TogglePinChatsAction({ .contacts = { *stateOf(id) } }));
          },
          [](const ContactState &s) { return s.getOptionsOrDefault("isPined"); }, true },
        { "its invitation accepted", [this] { return inviter(QStringLiteral("person-g")); },
          [this](const QString &id) {
              run(AcceptInvitesAction({ .receivers = { *stateOf(id) } }));
          },
          [](const ContactState &s) { return Json(enumText(*s.type).toStdString()); }, "PERSON" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = c.make();
        store->dispatch(SelectContactReducer({ .contact = *stateOf(id) }));
        store->dispatch(IncrementSelectedContactUnreadCountReducer({ .amount = 3, .force = true }));
        c.change(id);
        const std::optional<ContactRef> &open = store->state().contactList.selectedContact;
        ASSERT_TRUE(open);
        EXPECT_EQ((*open)->unreadCount, 3);
        EXPECT_EQ(c.field(**open), c.expected) << "the open chat";
        EXPECT_EQ(c.field(*stateOf(id)), c.expected) << "the list";
    }
}

} // namespace
} // namespace vx::test
