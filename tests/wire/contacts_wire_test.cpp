/*
 * Checks the JSON forms of contacts, invites, mute entries, group chats and chat reports. Reading
 * tests use tables of ReadCase, where nullptr instead of a check marks text that must be refused,
 * and two tests expect JsonMappingException directly. The remaining tests compare written text or
 * read a written value back. Much of the attention goes to absent values, because depending on the
 * field they read as none, become an empty list or refuse the input.
 */
#include "model/wire/chats.h"
#include "model/wire/contacts.h"
#include "wire_test_util.h"

namespace vx {
namespace {

using test::compactText;
using test::ReadCase;

TEST(ContactInfoResponseJson, AccountAnswers)
{
    // serverId, alias and lastActivity are required, and lastActivity must be a number. The
    // personal id, the avatar and the keys may be missing.
    const ReadCase<ContactInfoResponse> cases[] = {
        { "Complete",
          R"({"serverId": "u1", "personalId": "p1", "alias": "Ann", "avatarRefId": "av1",
              "lastActivity": 1700, "publicKey": "pub", "privateKey": "priv"})",
          [](const ContactInfoResponse &c) {
              EXPECT_EQ(c.serverId, "u1");
              EXPECT_EQ(c.personalId, "p1");
              EXPECT_EQ(c.alias, "Ann");
              // The member is called avatarId, but its JSON key is avatarRefId.
              EXPECT_EQ(c.avatarId, "av1");
              EXPECT_EQ(c.lastActivity, 1700);
              EXPECT_EQ(c.publicKey, "pub");
              EXPECT_EQ(c.privateKey, "priv");
          } },
        { "AvatarUnderTheFieldNameIsNotRead",
          R"({"serverId": "u1", "alias": "Ann", "avatarId": "av1", "lastActivity": 1})",
          [](const ContactInfoResponse &c) {
              // The key "avatarId" is ignored without an error, so a contact sent with it simply
              // has no avatar.
              EXPECT_FALSE(c.avatarId);
              EXPECT_FALSE(c.personalId);
              EXPECT_FALSE(c.publicKey);
          } },
        { "WithoutLastActivity", R"({"serverId": "u1", "alias": "Ann"})", nullptr },
        { "WithoutAlias", R"({"serverId": "u1", "lastActivity": 1})", nullptr },
        { "WithoutServerId", R"({"alias": "Ann", "lastActivity": 1})", nullptr },
        { "LastActivityAsText", R"({"serverId": "u1", "alias": "A", "lastActivity": "soon"})",
          nullptr },
    };
    test::runReadCases(cases);
}

TEST(ContactInfoResponseJson, BlockedListFailsAsAWhole)
{
    // The first entry is complete and the second lacks lastActivity. Reading throws and does not
    // return a list holding just the first, so a caller gets the full list or none.
    const char *list = R"([{"serverId": "u1", "alias": "A", "lastActivity": 1},
                          {"serverId": "u2", "alias": "B"}])";
    EXPECT_THROW(json::fromText<QList<ContactInfoResponse>>(std::string_view(list)),
                 JsonMappingException);
}

TEST(InviteDataJson, AvatarIdLeftOutWhenNone)
{
    InviteData invite;
    invite.alias = QStringLiteral("Ann");
    invite.inviteId = QStringLiteral("key");
    // Unset fields differ here: syncInviteId and personalId are written as null, while avatarId is
    // left out until it has a value.
    EXPECT_EQ(compactText(invite),
              R"({"alias":"Ann","inviteId":"key","syncInviteId":null,"personalId":null})");
    const auto back = json::fromText<InviteData>(json::toText(invite));
    EXPECT_FALSE(back.avatarId);
    EXPECT_EQ(back, invite);

    invite.avatarId = QStringLiteral("av");
    EXPECT_EQ(json::write(invite)["avatarId"], "av");
}

TEST(InviteDataJson, InviteIdIsRequired)
{
    // A null inviteId is refused just like a missing one. The alias may be absent.
    const ReadCase<InviteData> cases[] = {
        { "WithoutInviteId", R"({"alias": "Ann"})", nullptr },
        { "NullInviteId", R"({"alias": "Ann", "inviteId": null})", nullptr },
        { "InviteIdOnly", R"({"inviteId": "k"})",
          [](const InviteData &i) {
              EXPECT_EQ(i.inviteId, "k");
              EXPECT_FALSE(i.alias);
          } },
    };
    test::runReadCases(cases);
}

TEST(InviteRequestJson, RejectionMapsEveryIdToEmptyText)
{
    // A rejection has the same shape as an invitation, but the text stored for each receiver is
    // empty.
    const auto request
        = InviteRequest::rejection({ QStringLiteral("x"), QStringLiteral("y") }, "2.4.1");
    EXPECT_EQ(compactText(request),
              R"({"receivers":{"x":"","y":""},"metadata":"{\n \"client-version\": \"2.4.1\"\n}"})");
    // The metadata is JSON held as indented text, which explains the escaped line breaks above. It
    // is parsed here so that layout does not affect the comparison.
    EXPECT_EQ(json::parse(request.metadata), Json::parse(R"({"client-version": "2.4.1"})"));
}

TEST(InviteRequestJson, InvitationCarriesInviteDataText)
{
    InviteData invite;
    invite.inviteId = QStringLiteral("k");
    // The receiver's id maps to the whole invite as text. Reading it back out of the written
    // request must give an equal invite, so embedding it loses nothing.
    OrderedMap<QString> receivers { { QStringLiteral("u2"), json::toText(invite) } };
    const auto request = InviteRequest::create(receivers, QStringLiteral("1.0"));
    const auto sent = json::read<InviteData>(json::write(request)["receivers"]["u2"]);
    EXPECT_EQ(sent, invite);
}

TEST(MutedNotificationDataJson, ReadsAndWritesEntries)
{
    const ReadCase<QList<MutedNotificationData>> cases[] = {
        { "Kinds",
          R"([{"serverId": "a", "type": "CONTACT"}, {"serverId": "g", "type": "GROUP_CHAT"},
              {"serverId": "c"}, {"serverId": "d", "type": "SOMETHING"}])",
          [](const QList<MutedNotificationData> &list) {
              ASSERT_EQ(list.size(), 4);
              EXPECT_EQ(list[0].type, SenderType::CONTACT);
              EXPECT_EQ(list[1].type, SenderType::GROUP_CHAT);
              // A missing type and an unknown one such as "SOMETHING" both read as none. The entry
              // is kept, so the list still has four elements, and code using the type must handle
              // its absence.
              EXPECT_FALSE(list[2].type);
              EXPECT_FALSE(list[3].type);
          } },
        { "WithoutServerId", R"([{"type": "CONTACT"}])", nullptr },
    };
    test::runReadCases(cases);
    const QList<MutedNotificationData> body { { QStringLiteral("a"), SenderType::CONTACT },
                                              { QStringLiteral("b"), std::nullopt } };
    // An entry without a type is written with null; the key stays.
    EXPECT_EQ(compactText(body),
              R"([{"serverId":"a","type":"CONTACT"},{"serverId":"b","type":null}])");
}

TEST(ChatInfoResponseJson, GroupAnswers)
{
    // id, admin and alias are enough to read a group, and without an admin it is refused. One
    // member that is not text, here the number 1, refuses the whole group instead of being
    // skipped.
    const ReadCase<ChatInfoResponse> cases[] = {
        { "Complete",
          R"({"id": "g1", "admin": "u1", "alias": "Team", "avatarRefId": "av", "createDate": 5,
              "messagesttl": 60, "members": ["u1", "u2"], "moderators": ["u2"],
              "invites": ["u3"]})",
          [](const ChatInfoResponse &c) {
              EXPECT_EQ(c.id, "g1");
              EXPECT_EQ(c.admin, "u1");
              EXPECT_EQ(c.avatarId, "av");
              EXPECT_EQ(c.createDate, 5);
              EXPECT_EQ(c.messagesttl, 60);
              EXPECT_EQ(c.members, (QStringList { "u1", "u2" }));
              EXPECT_EQ(c.moderators, QStringList { "u2" });
              EXPECT_EQ(c.invites, QStringList { "u3" });
          } },
        { "ListsMissing", R"({"id": "g1", "admin": "u1", "alias": "Team"})",
          [](const ChatInfoResponse &c) {
              // Missing lists become empty and can be walked without a check, while createDate and
              // avatarId stay absent.
              EXPECT_TRUE(c.members.isEmpty());
              EXPECT_TRUE(c.moderators.isEmpty());
              EXPECT_TRUE(c.invites.isEmpty());
              EXPECT_FALSE(c.createDate);
              EXPECT_FALSE(c.avatarId);
          } },
        { "MembersNull", R"({"id": "g1", "admin": "u1", "alias": "Team", "members": null})",
          [](const ChatInfoResponse &c) {
              // A null list is treated like a missing one.
              EXPECT_TRUE(c.members.isEmpty());
          } },
        { "WithoutAdmin", R"({"id": "g1", "alias": "Team"})", nullptr },
        { "MemberNotText", R"({"id": "g1", "admin": "u1", "alias": "T", "members": [1]})",
          nullptr },
    };
    test::runReadCases(cases);
}

TEST(ChatReportRequestJson, WritesBothKeys)
{
    EXPECT_EQ(compactText(ChatReportRequest { QStringLiteral("g1"), QStringLiteral("spam") }),
              R"({"chatId":"g1","reason":"spam"})");
    // Reading needs the reason too: a report with just a chatId throws.
    EXPECT_THROW(json::fromText<ChatReportRequest>(std::string_view(R"({"chatId": "g1"})")),
                 JsonMappingException);
}

} // namespace
} // namespace vx
