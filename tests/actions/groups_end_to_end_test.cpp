/*
 * Follows a group from its creation to its first text across three accounts, with real encryption
 * and decryption on the way. The order matters: the pair keys are stored with the contacts before
 * the group is created, because the invites carry the group key encrypted with them, and both
 * members accept before the text is sent. What the members receive is opened with keys the test
 * holds, so a wrong key anywhere shows as a wrong text.
 */
#include "action_fixture.h"

#include "actions/groups/group_creation_actions.h"
#include "actions/messages/text_message_actions.h"
#include "db/dao/contact_dao.h"
#include "db/dao/service_dao.h"
#include "http/base/api_exceptions.h"
#include "http/base/base_http_client.h"
#include "utils/vantrelux_crypto_utils.h"

namespace vx::test {
namespace {

// Three accounts on one gateway: this client creates a group as the fixture's account; the two
// members read their own queues with their own authorized clients, as their programs would.
class GroupsEndToEndTest : public ActionTest
{
protected:
    // The unique_ptr makes a Member move-only, so it is moved into the vector and passed on by
    // reference.
    struct Member
    {
        QString serverId;
        QString pairKey;
        std::unique_ptr<BaseHttpClient> client;
    };

    void SetUp() override
    {
        ActionTest::SetUp();
        await(ServiceDAO().updateFields(QStringLiteral("user"),
                                        Json { { "userId", kUserId.toStdString() } }));
        for (const char *id : { "server-b", "server-c" }) {
            // A fresh key for each member, so one member's copy of the group key does not open
            // with the other's pair key.
            Member member { QString::fromLatin1(id), VantreluxCryptoUtils::generateKey(), nullptr };
            member.client = signIn(member.serverId, QStringLiteral("user-") + member.serverId);
            // The pair key both sides hold after an invitation.
            addContact(member.serverId, ContactType::PERSON, member.pairKey);
            members.push_back(std::move(member));
        }
    }

    QList<ServerMessage> queueOf(const Member &member, ServerMessageType type)
    {
        QList<ServerMessage> all;
        try {
            // The queue mixes message types, so the wanted one is filtered out below. A
            // NotFoundException counts as an empty queue and leaves it to the caller's size check
            // to fail.
            all = await(member.client->processAuthenticatedRequest<QList<ServerMessage>>(
                HttpRequestType::GET, QStringLiteral("message")));
        } catch (const NotFoundException &) {
        }
        QList<ServerMessage> found;
        for (const ServerMessage &message : all) {
            if (message.type == type)
                found.append(message);
        }
        return found;
    }

    std::vector<Member> members;
};

TEST_F(GroupsEndToEndTest, EachMemberOpensItsKeyCopyAndReadsTheGroupsText)
{
    run(CreateGroupAction({ .alias = QStringLiteral("Three of us"),
                            .members = { members[0].serverId, members[1].serverId } }));
    const QStringList chats = gateway.model().chats().ids();
    ASSERT_EQ(chats.size(), 1);
    const QString groupId = chats.first();
    const std::optional<ContactDO> row = await(ContactDAO().findById(groupId));
    ASSERT_TRUE(row);
    // A missing key becomes an empty string, which the size check stops before the members' copies
    // are compared with it.
    const QString groupKey
        = row->getOptionsOrDefault<QString>(QStringLiteral("key")).value_or(QString());
    ASSERT_EQ(groupKey.size(), 128);

    for (const Member &member : members) {
        SCOPED_TRACE(member.serverId.toStdString());
        const QList<ServerMessage> invites = queueOf(member, ServerMessageType::CHAT_INVITE);
        ASSERT_EQ(invites.size(), 1);
        EXPECT_EQ(invites[0].sender, groupId);
        const Json content = Json::parse(invites[0].content.value_or(QString()).toStdString());
        const QString copy = QString::fromStdString(content["key"].get<std::string>());
        // The copy in the invite must not be the bare group key; decrypted with the member's pair
        // key it has to give exactly that key.
        EXPECT_NE(copy, groupKey);
        EXPECT_EQ(VantreluxCryptoUtils::decryptMessage(copy, member.pairKey), groupKey);
        // The member's program joins.
        await(member.client->processAuthenticatedRequest<void>(
            HttpRequestType::POST, QStringLiteral("chat/accept"),
            RequestBody(
                Json { { "receiver", groupId.toStdString() }, { "type", "CHAT_INVITE_ACCEPT" } })));
    }

    // The first star opens the optional, the second the reference to the contact.
    const ContactState group = **store->state().contactList.findById(groupId);
    run(SendTextMessageAction({ .text = QStringLiteral("hello, group"),
                                .receivers = QList<ContactState> { group },
                                .type = MessageType::TEXT }));
    for (const Member &member : members) {
        SCOPED_TRACE(member.serverId.toStdString());
        const QList<ServerMessage> texts = queueOf(member, ServerMessageType::CHAT_MESSAGE);
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(texts[0].metadata["sender"], kServerId.toStdString());
        ASSERT_TRUE(texts[0].content);
        EXPECT_NE(*texts[0].content, QStringLiteral("hello, group"));
        // Both members open the text with the one group key, not with their pair keys.
        EXPECT_EQ(VantreluxCryptoUtils::decryptMessage(*texts[0].content, groupKey),
                  QStringLiteral("hello, group"));
    }
}

} // namespace
} // namespace vx::test
