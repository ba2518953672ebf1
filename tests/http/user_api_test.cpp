// UserHttpAPI over the gateway's user service: registration, the own account, public data and
// avatars.
#include "api_fixture.h"

#include "http/user_http_api.h"

namespace vx::test {
namespace {

// A look-up of one user: the fault put on "GET user/{id}", if any, and what the callbacks got.
struct LookupCase
{
    // Printed with a failed comparison, since the cases share the same EXPECT lines.
    const char *name;
    QString id;
    // An empty fault lets the gateway answer from its own model, so the "unknown" cases test its
    // real not-found answer rather than a forced one.
    std::optional<Fault> fault;
    // The exact callback sequence expected: "success", the name given to an event callback, or
    // "failure:" followed by the exception type.
    QStringList log;
};

// Most tests await a UserHttpAPI call, compare calls.log with the exact callbacks expected, and
// then check the gateway's model or its request log. The API functions take no client, so tests
// that need another account switch the acting one with actAs and return to the fixture's own with
// actAs(nullptr).
class UserApiTest : public ApiTest
{
protected:
    // Every field has a different value, so two swapped fields would fail the checks in
    // RegistrationCreatesAnAccountThatCanSignIn.
    static RegistrationRequest registration()
    {
        // The order is positional: alias, user id, platform, version, device id, public key,
        // private key.
        return RegistrationRequest { QStringLiteral("Alice"),      QStringLiteral("new-user"),
                                     QStringLiteral("Linux"),      QStringLiteral("3.2.1"),
                                     QStringLiteral("dev-9"),      QStringLiteral("PUBLIC PEM"),
                                     QStringLiteral("PRIVATE PEM") };
    }

    // Gives the fixture's own account a profile.
    gateway::GatewayModel::Account &profile()
    {
        // The account has to be in the model already, because the pointer is used unchecked. The
        // returned reference is to the model's own object, so a test can watch later changes
        // through it.
        auto *account = gateway.model().account(kServerId);
        account->alias = QStringLiteral("Me");
        account->personalId = QStringLiteral("me-42");
        account->publicKey = QStringLiteral("MY PUBLIC");
        account->privateKey = QStringLiteral("MY PRIVATE");
        // The value is too large for 32 bits and ends in 123, so a time cut to 32 bits or to whole
        // seconds would fail the tests that read it back.
        account->lastActivityMs = 1700000000123;
        return *account;
    }

    // Upload has no callbacks: the new avatar's id is the result, and a refused upload surfaces as
    // an exception from await, which AvatarUploadTellsTheReceivers relies on.
    QString uploadAvatar(const QByteArray &bytes, const QStringList &receivers)
    {
        return await(UserHttpAPI::uploadAvatar(bytes, receivers));
    }

    // Runs each look-up with only its own fault in place and checks what the callbacks got.
    void checkLookups(const QList<LookupCase> &cases,
                      const std::function<QCoro::Task<>(const QString &id)> &lookUp)
    {
        // Log and faults are cleared before each case rather than after it, so anything the
        // calling test set up earlier is dropped too, such as the avatar fault in
        // FullInfoDownloadsTheAvatarAfterTheData.
        for (const LookupCase &c : cases) {
            calls.clear();
            gateway.clearFaults();
            if (c.fault)
                gateway.fail("GET", QStringLiteral("/api/server/user/{id}"), *c.fault);
            // The id is passed by reference and lives in the case list, which outlasts the await.
            await(lookUp(c.id));
            EXPECT_EQ(calls.log, c.log) << c.name;
        }
    }
};

TEST_F(UserApiTest, RegistrationCreatesAnAccountThatCanSignIn)
{
    // Stays empty unless the value callback runs, which lets a test tell a missing result from a
    // default one.
    std::optional<RegistrationResponse> created;
    await(UserHttpAPI::createNew(registration(), calls.failure(), calls.value(&created),
                                 { .onBadRequest = calls.event("badRequest") }));
    // Comparing the whole log also proves that no second callback ran. The ASSERT forms stop the
    // test before the response is dereferenced.
    ASSERT_EQ(calls.log, QStringList { "success" });
    ASSERT_TRUE(created);
    ASSERT_FALSE(created->serverId.isEmpty());

    const auto sent = gateway.requests("POST", QStringLiteral("/api/server/user"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_FALSE(sent[0].header("authorization")) << "registration goes without a token";
    // The comparison is on the full text, so a change in the mapper's field order or spacing fails
    // here as well as a wrong value.
    EXPECT_EQ(sent[0].body, json::toText(registration()).toUtf8()) << "the mapper's layout";

    const auto *account = gateway.model().accountByServerId(created->serverId);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->userId, QStringLiteral("new-user"));
    EXPECT_EQ(account->alias, QStringLiteral("Alice"));
    EXPECT_EQ(account->publicKey, QStringLiteral("PUBLIC PEM"));
    EXPECT_EQ(account->privateKey, QStringLiteral("PRIVATE PEM"));
    // Platform, version and device id are kept with the contacts' registration data and not on the
    // account, hence the second look-up.
    const auto kept = gateway.model().contacts().registration(created->serverId);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->platform, QStringLiteral("Linux"));
    EXPECT_EQ(kept->version, QStringLiteral("3.2.1"));
    EXPECT_EQ(kept->deviceId, QStringLiteral("dev-9"));

    // A separate client signs in with just the returned server id and the registered user id,
    // which shows that the new account is usable and not merely stored.
    auto fresh = makeClient();
    fresh->auth({}, created->serverId, QStringLiteral("new-user"));
    EXPECT_EQ(await(fresh->authorization()), AuthResultType::AUTH);
}

TEST_F(UserApiTest, RegistrationFailures)
{
    struct Case
    {
        const char *name;
        Fault fault;
        QStringList log;
    };
    // Code 40000 has its own callback and must not reach the failure callback as well, while the
    // other codes arrive there as typed exceptions.
    const Case cases[] = {
        { "bad request", Fault::logical(40000), { "badRequest" } },
        { "not found", Fault::logical(40400), { "failure:NotFoundException" } },
        { "server error", Fault::logical(50000), { "failure:GeneralServerErrorException" } },
    };
    for (const Case &c : cases) {
        calls.clear();
        gateway.clearFaults();
        gateway.fail("POST", QStringLiteral("/api/server/user"), c.fault);
        std::optional<RegistrationResponse> created;
        await(UserHttpAPI::createNew(registration(), calls.failure(), calls.value(&created),
                                     { .onBadRequest = calls.event("badRequest") }));
        EXPECT_EQ(calls.log, c.log) << c.name;
        // The value callback must not have stored anything on a failed registration.
        EXPECT_FALSE(created) << c.name;
    }
}

TEST_F(UserApiTest, GatewayRefusesARegistrationWithoutAllItsFields)
{
    // The typed request always carries all its fields, so the JSON is edited and sent through the
    // client directly, below UserHttpAPI.
    Json incomplete = json::write(registration());
    incomplete.erase("deviceId");
    const std::size_t accounts = gateway.model().accountIds().size();
    // Only BadRequestException counts as the expected refusal; any other exception leaves the test
    // body and fails it.
    try {
        await(client->processNotAuthenticatedRequest<void>(RequestBody(incomplete)));
        ADD_FAILURE() << "accepted";
    } catch (const BadRequestException &) {
    }
    // A refusal must also leave no half-made account behind, so the count is compared with the one
    // taken before the request.
    EXPECT_EQ(std::size_t(gateway.model().accountIds().size()), accounts);
}

TEST_F(UserApiTest, OwnInfoHoldsThePrivateKey)
{
    profile();
    std::optional<ContactInfoResponse> info;
    // The value callback comes before the failure callback here and in getInfo, but after it in
    // createNew, getFullInfo and getLastVisitDate.
    await(UserHttpAPI::getOwnInfo(calls.value(&info), calls.failure()));
    ASSERT_EQ(calls.log, QStringList { "success" });
    EXPECT_EQ(info->serverId, kServerId);
    EXPECT_EQ(info->alias, QStringLiteral("Me"));
    EXPECT_EQ(info->personalId, QStringLiteral("me-42"));
    EXPECT_EQ(info->privateKey, QStringLiteral("MY PRIVATE"));
    EXPECT_EQ(info->lastActivity, 1700000000123);
    EXPECT_FALSE(info->avatarId);

    calls.clear();
    // The own account is read from the route without an id, so the fault goes there and not on
    // "user/{id}".
    gateway.fail("GET", QStringLiteral("/api/server/user"), Fault::logical(40400));
    await(UserHttpAPI::getOwnInfo(calls.value(&info), calls.failure()));
    EXPECT_EQ(calls.log, QStringList { "failure:NotFoundException" });
}

TEST_F(UserApiTest, UpdateUser)
{
    // This must stay a reference: the loop reads the alias from it after each update, and a copy
    // would keep showing "Me".
    auto &account = profile();
    struct Case
    {
        const char *name;
        UpdateUserRequest request;
        // When false, an empty callback is passed, and a forbidden answer then leaves the log
        // empty: it does not fall back to the failure callback.
        bool withForbidden;
        QStringList log;
        // The cases build on each other. The first changes "Me" to "New" and the rest must leave
        // it so, including the one that sends alias "X" with a different public key: the whole
        // request is refused, not just the key.
        QString aliasAfter;
    };
    const Case cases[] = {
        { "alias only",
          { QStringLiteral("New"), std::nullopt, std::nullopt },
          true,
          { "success" },
          QStringLiteral("New") },
        { "the same keys again",
          { std::nullopt, QStringLiteral("MY PUBLIC"), std::nullopt },
          true,
          { "success" },
          QStringLiteral("New") },
        { "another public key",
          { QStringLiteral("X"), QStringLiteral("OTHER"), std::nullopt },
          true,
          { "forbidden" },
          QStringLiteral("New") },
        { "another private key, no forbidden callback",
          { std::nullopt, std::nullopt, QStringLiteral("OTHER") },
          false,
          {},
          QStringLiteral("New") },
    };
    for (const Case &c : cases) {
        calls.clear();
        // Without this the PUT requests of earlier cases would add up and the count of one below
        // would fail from the second case on.
        gateway.clearLog();
        CaseCallback forbidden = c.withForbidden ? calls.event("forbidden") : CaseCallback();
        await(UserHttpAPI::updateUser(c.request, calls.failure(), calls.done(),
                                      { .onForbidden = forbidden }));
        EXPECT_EQ(calls.log, c.log) << c.name;
        EXPECT_EQ(account.alias, c.aliasAfter) << c.name;
        const auto sent = gateway.requests("PUT", QStringLiteral("/api/server/user"));
        ASSERT_EQ(sent.size(), 1) << c.name;
        EXPECT_EQ(sent[0].body, json::toText(c.request).toUtf8()) << c.name;
    }
    // The refused cases sent "OTHER" for each key, so both stored keys must still be the
    // profile's.
    EXPECT_EQ(account.publicKey, QStringLiteral("MY PUBLIC"));
    EXPECT_EQ(account.privateKey, QStringLiteral("MY PRIVATE"));

    // A new account without a stored private key may upload it once.
    account.privateKey.clear();
    calls.clear();
    await(UserHttpAPI::updateUser({ std::nullopt, std::nullopt, QStringLiteral("LATE") },
                                  calls.failure(), calls.done()));
    EXPECT_EQ(calls.log, QStringList { "success" });
    EXPECT_EQ(account.privateKey, QStringLiteral("LATE"));

    calls.clear();
    // Code 42300 is not covered by the forbidden callback, so it reaches the general failure
    // callback even though onForbidden is set.
    gateway.fail("PUT", QStringLiteral("/api/server/user"), Fault::logical(42300));
    await(UserHttpAPI::updateUser({}, calls.failure(), calls.done(),
                                  { .onForbidden = calls.event("forbidden") }));
    EXPECT_EQ(calls.log, QStringList { "failure:LockedException" });
}

TEST_F(UserApiTest, InfoOfAnotherUser)
{
    // Signing in comes before the model is asked for server-2, whose account pointer is then
    // filled in without a check.
    auto other = signIn(QStringLiteral("server-2"), QStringLiteral("user-2"));
    auto *bob = gateway.model().account(QStringLiteral("server-2"));
    bob->alias = QStringLiteral("Bob");
    bob->avatarRefId = QStringLiteral("av-1");
    bob->publicKey = QStringLiteral("BOB PUBLIC");
    bob->privateKey = QStringLiteral("BOB PRIVATE");
    bob->lastActivityMs = 1234;

    std::optional<ContactDO> row;
    await(UserHttpAPI::getInfo(QStringLiteral("server-2"), calls.value(&row), calls.failure(),
                               { .onNotFound = calls.event("notFound") }));
    ASSERT_EQ(calls.log, QStringList { "success" });
    EXPECT_EQ(row->serverId, QStringLiteral("server-2"));
    EXPECT_EQ(row->alias, QStringLiteral("Bob"));
    EXPECT_EQ(row->lastActivityTime, 1234);
    // The test gives the account no colour, so only its presence can be checked, not a value.
    EXPECT_FALSE(row->color.isEmpty());
    // The avatar id is kept in the row's info and the public key in its options, as two separate
    // JSON objects.
    EXPECT_EQ(row->getInfo(), (Json { { "avatarId", "av-1" } }));
    EXPECT_EQ(row->getOptions(), (Json { { "publicKey", "BOB PUBLIC" } }));
    EXPECT_FALSE(row->avatar) << "getInfo does not download the avatar";
    EXPECT_EQ(gateway.count("GET", QStringLiteral("/api/server/user/avatar/av-1")), 0);

    // Another user's private key never leaves the gateway.
    const Json raw = await(client->authenticatedData(
        HttpRequestType::GET, QStringLiteral("user/server-2"), std::nullopt));
    // The check reads the raw answer because a mapped row could silently drop a key that the
    // gateway had sent.
    EXPECT_FALSE(raw.contains("privateKey"));

    checkLookups(
        {
            { "unknown", QStringLiteral("nobody"), std::nullopt, { "notFound" } },
            { "an id with a slash stays one segment",
              QStringLiteral("a/b"),
              std::nullopt,
              { "notFound" } },
            { "forbidden",
              QStringLiteral("server-2"),
              Fault::logical(40300),
              { "failure:ForbiddenException" } },
        },
        [&](const QString &id) {
            // Drops the row of the previous look-up so that each case starts without one.
            row.reset();
            return UserHttpAPI::getInfo(id, calls.value(&row), calls.failure(),
                                        { .onNotFound = calls.event("notFound") });
        });
    // The raw path is checked because a slash sent as it is would split "a/b" into two segments;
    // encoded as %2F it stays a single id.
    bool slashSent = false;
    for (const auto &request : gateway.requests("GET"))
        slashSent = slashSent || request.rawPath == "/api/server/user/a%2Fb";
    EXPECT_TRUE(slashSent);

    // Without callbacks a missing user reaches nothing.
    calls.clear();
    await(UserHttpAPI::getInfo(QStringLiteral("nobody"), calls.value(&row)));
    EXPECT_TRUE(calls.log.isEmpty());
}

TEST_F(UserApiTest, FullInfoDownloadsTheAvatarAfterTheData)
{
    auto other = signIn(QStringLiteral("server-2"), QStringLiteral("user-2"));
    // Bob has to upload his own avatar, so he acts for this one call, and the fixture's account is
    // restored before the look-up.
    actAs(other.get());
    const QString avatarId = uploadAvatar("BOB-JPEG", {});
    actAs(nullptr);
    // Drops the sign-in and upload traffic, so the two GET requests counted below belong to
    // getFullInfo alone.
    gateway.clearLog();

    std::optional<ContactDO> row;
    await(UserHttpAPI::getFullInfo(QStringLiteral("server-2"), calls.failure(), calls.value(&row),
                                   { .onNotFound = calls.event("notFound") }));
    ASSERT_EQ(calls.log, QStringList { "success" });
    EXPECT_EQ(row->avatar, QByteArray("BOB-JPEG"));
    EXPECT_EQ(row->getInfo(), (Json { { "avatarId", avatarId.toStdString() } }));
    EXPECT_EQ(row->getOptions(), Json::object()) << "no options";
    const auto sent = gateway.requests("GET");
    // The order is fixed by the data: the avatar's id is known only from the first answer.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].path(), QStringLiteral("/api/server/user/server-2"));
    EXPECT_EQ(sent[1].path(), QStringLiteral("/api/server/user/avatar/") + avatarId);

    // A failed avatar download leaves the row without avatar; the data still arrives.
    calls.clear();
    gateway.fail("GET", QStringLiteral("/api/server/user/avatar/{id}"), Fault::status(404));
    await(UserHttpAPI::getFullInfo(QStringLiteral("server-2"), calls.failure(), calls.value(&row),
                                   { .onNotFound = calls.event("notFound") }));
    EXPECT_EQ(calls.log, QStringList { "success" });
    EXPECT_FALSE(row->avatar);

    checkLookups(
        {
            { "unknown", QStringLiteral("nobody"), std::nullopt, { "notFound" } },
            { "server error",
              QStringLiteral("server-2"),
              Fault::logical(50000),
              { "failure:GeneralServerErrorException" } },
        },
        [&](const QString &id) {
            return UserHttpAPI::getFullInfo(id, calls.failure(), calls.value(&row),
                                            { .onNotFound = calls.event("notFound") });
        });
}

TEST_F(UserApiTest, FullInfoWithoutAvatarDownloadsNothing)
{
    // The profile sets no avatar, which makes avatarId an explicit null in the row's info and
    // leaves nothing to download.
    profile();
    gateway.clearLog();
    std::optional<ContactDO> row;
    await(UserHttpAPI::getFullInfo(kServerId, calls.failure(), calls.value(&row)));
    ASSERT_EQ(calls.log, QStringList { "success" });
    EXPECT_FALSE(row->avatar);
    EXPECT_EQ(row->getInfo(), (Json { { "avatarId", nullptr } }));
    EXPECT_EQ(gateway.requests("GET").size(), 1);
}

TEST_F(UserApiTest, LastVisitDate)
{
    profile();
    struct Case
    {
        const char *name;
        std::optional<Fault> fault;
        QStringList log;
        // The outer optional tells whether the value callback ran, the inner one whether a date
        // was known. "No data" expects an outer value holding an empty inner one; "unknown"
        // expects the outer one to be empty.
        std::optional<std::optional<qint64>> value;
    };
    const Case cases[] = {
        { "known", std::nullopt, { "success" }, std::optional<qint64>(1700000000123) },
        { "no data",
          Fault::answer(GatewayReply::ok()),
          { "success" },
          std::optional<qint64>(std::nullopt) },
        { "unknown", Fault::logical(40400), { "failure:NotFoundException" }, std::nullopt },
    };
    for (const Case &c : cases) {
        calls.clear();
        // Faults are not cleared between cases, so the case without one has to stay first. The
        // date is read from the same route as a user's public data.
        if (c.fault)
            gateway.fail("GET", QStringLiteral("/api/server/user/{id}"), *c.fault);
        std::optional<std::optional<qint64>> value;
        await(UserHttpAPI::getLastVisitDate(kServerId, calls.failure(), calls.value(&value)));
        EXPECT_EQ(calls.log, c.log) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

TEST_F(UserApiTest, AvatarUploadTellsTheReceivers)
{
    auto bob = signIn(QStringLiteral("server-2"), QStringLiteral("user-2"));
    // "nobody" has no account here; such a receiver must not make the upload fail, and it is still
    // sent as given.
    const QString avatarId
        = uploadAvatar("JPEG-1", { QStringLiteral("server-2"), QStringLiteral("nobody") });
    ASSERT_FALSE(avatarId.isEmpty());
    EXPECT_EQ(gateway.model().account(kServerId)->avatarRefId, avatarId);

    const auto sent = gateway.requests("POST", QStringLiteral("/api/server/user/avatar"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].part(QStringLiteral("receivers"))->data,
              QByteArray(R"(["server-2","nobody"])"));
    const auto file = sent[0].part(QStringLiteral("file"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->fileName, QStringLiteral("file"));
    EXPECT_EQ(file->data, QByteArray("JPEG-1"));

    // Exactly one message waits for Bob, and its content is the new avatar's id, which is all he
    // needs to fetch the picture.
    const auto told = gateway.model().pendingMessages(QStringLiteral("server-2"));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0]["type"], "UPDATE_AVATAR");
    EXPECT_EQ(told[0]["sender"], kServerId.toStdString());
    EXPECT_EQ(told[0]["content"], avatarId.toStdString());

    // The other account fetches it by the id it was told.
    actAs(bob.get());
    EXPECT_EQ(await(UserHttpAPI::getAvatar(avatarId)), QByteArray("JPEG-1"));
    actAs(nullptr);

    // A new avatar replaces the old one, which is gone.
    const QString second = uploadAvatar("JPEG-2", {});
    // The replacement gets a new id, so a client holding the old one gets nothing back instead of
    // the new picture.
    EXPECT_NE(second, avatarId);
    EXPECT_EQ(await(UserHttpAPI::getAvatar(second)), QByteArray("JPEG-2"));
    EXPECT_EQ(await(UserHttpAPI::getAvatar(avatarId)), std::nullopt);

    // The upload has no failure callback, so a refusal arrives as an exception. The fault set next
    // on the same route takes over from this one.
    gateway.fail("POST", QStringLiteral("/api/server/user/avatar"), Fault::logical(40300));
    EXPECT_THROW(uploadAvatar("JPEG-3", {}), ForbiddenException);
    gateway.fail("POST", QStringLiteral("/api/server/user/avatar"),
                 Fault::answer(GatewayReply::ok(Json { { "other", 1 } })));
    EXPECT_THROW(uploadAvatar("JPEG-3", {}), TypeError) << "an answer without the avatar id";
}

TEST_F(UserApiTest, AvatarDownloadGivesNothingOnFailure)
{
    const QString avatarId = uploadAvatar("JPEG", {});
    struct Case
    {
        const char *name;
        QString id;
        // Fault::status fails at the HTTP level, Fault::logical inside the answer's envelope. Both
        // must end as an empty result, because getAvatar reports no reason.
        std::optional<Fault> fault;
        std::optional<QByteArray> bytes;
    };
    const Case cases[] = {
        { "stored", avatarId, std::nullopt, QByteArray("JPEG") },
        { "unknown", QStringLiteral("nope"), std::nullopt, std::nullopt },
        { "HTTP error", avatarId, Fault::status(404), std::nullopt },
        { "error envelope", avatarId, Fault::logical(40300), std::nullopt },
    };
    for (const Case &c : cases) {
        gateway.clearFaults();
        if (c.fault)
            gateway.fail("GET", QStringLiteral("/api/server/user/avatar/{id}"), *c.fault);
        EXPECT_EQ(await(UserHttpAPI::getAvatar(c.id)), c.bytes) << c.name;
    }
}

TEST_F(UserApiTest, AvatarDeletion)
{
    auto bob = signIn(QStringLiteral("server-2"), QStringLiteral("user-2"));
    // Uploaded without receivers, so the single message found for Bob further down can only come
    // from the deletion.
    const QString avatarId = uploadAvatar("JPEG", {});

    await(UserHttpAPI::deleteAvatar({ QStringLiteral("server-2") }, calls.failure(), calls.done()));
    EXPECT_EQ(calls.log, QStringList { "success" });
    EXPECT_TRUE(gateway.model().account(kServerId)->avatarRefId.isEmpty());
    EXPECT_EQ(await(UserHttpAPI::getAvatar(avatarId)), std::nullopt);
    // The receivers are sent as a bare JSON array, not as a field of an object.
    EXPECT_EQ(gateway.requests("DELETE", QStringLiteral("/api/server/user/avatar"))[0].body,
              QByteArray(R"(["server-2"])"));
    const auto told = gateway.model().pendingMessages(QStringLiteral("server-2"));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0]["type"], "UPDATE_AVATAR");
    EXPECT_EQ(told[0]["content"], "") << "no avatar any more";

    struct Case
    {
        const char *name;
        std::optional<Fault> fault;
        QStringList log;
    };
    // The first case relies on the deletion above having removed the avatar. A forbidden answer
    // counts as success, since the wanted state is already reached, but not found is still
    // reported as a failure.
    const Case cases[] = {
        { "nothing left to delete (forbidden)", std::nullopt, { "success" } },
        { "forced forbidden", Fault::logical(40300), { "success" } },
        { "not found", Fault::logical(40400), { "failure:NotFoundException" } },
    };
    for (const Case &c : cases) {
        calls.clear();
        if (c.fault)
            gateway.fail("DELETE", QStringLiteral("/api/server/user/avatar"), *c.fault);
        await(UserHttpAPI::deleteAvatar({}, calls.failure(), calls.done()));
        EXPECT_EQ(calls.log, c.log) << c.name;
    }
}

} // namespace
} // namespace vx::test
