/*
 * These tests fix the JSON of registration, of the user record and of the profile update. Requests
 * are compared as complete compact text, and answers are read through case tables in which a
 * missing check means that the read must throw.
 */
#include "model/wire/user.h"
#include "wire_test_util.h"

namespace vx {
namespace {

using test::compactText;
using test::ReadCase;

TEST(RegistrationJson, RequestAndAnswer)
{
    RegistrationRequest request { QStringLiteral("Ann"),   QStringLiteral("uuid"),
                                  QStringLiteral("Linux"), QStringLiteral("2.4.1"),
                                  QStringLiteral("dev"),   QStringLiteral("PUB"),
                                  QStringLiteral("PRIV") };
    // The braces above fill the fields by position, so this text also guards their declaration
    // order: two swapped text fields would still compile.
    EXPECT_EQ(compactText(request),
              R"({"alias":"Ann","userId":"uuid","platform":"Linux","version":"2.4.1",)"
              R"("deviceId":"dev","publicKey":"PUB","privateKey":"PRIV"})");

    const ReadCase<RegistrationResponse> cases[] = {
        { "ExtraKeyIgnored", R"({"serverId": "s1", "token": "t"})",
          [](const RegistrationResponse &r) {
              // The "token" key has no place in the type and is skipped without an error, so a
              // server may add keys to this answer.
              EXPECT_EQ(r.serverId, "s1");
          } },
        { "Empty", "{}", nullptr },
    };
    test::runReadCases(cases);
}

TEST(UserJson, TheRowUser)
{
    const ReadCase<User> cases[] = {
        { "OnlyIds", R"({"serverId": "s1", "userId": "u1", "settings": {}})",
          [](const User &u) {
              EXPECT_EQ(u.serverId, "s1");
              EXPECT_EQ(u.userId, "u1");
              // Both ids are required, as the two failing cases below show. The other fields
              // checked here stay unset, and the empty settings object is accepted.
              EXPECT_FALSE(u.personalId);
              EXPECT_FALSE(u.avatarRefId);
              EXPECT_FALSE(u.alias);
              EXPECT_FALSE(u.publicKey);
              EXPECT_FALSE(u.privateKey);
          } },
        { "WithoutUserId", R"({"serverId": "s1", "alias": "Ann"})", nullptr },
        { "WithoutServerId", R"({"userId": "u1"})", nullptr },
    };
    test::runReadCases(cases);
}

TEST(UpdateUserRequestJson, UnchangedKeysTravelAsNull)
{
    UpdateUserRequest request;
    request.alias = QStringLiteral("Ann");
    // A key that is not being changed is written as null rather than dropped.
    EXPECT_EQ(compactText(request), R"({"alias":"Ann","publicKey":null,"privateKey":null})");
}

} // namespace
} // namespace vx
