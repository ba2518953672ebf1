#include "action_fixture.h"

#include "actions/startup/registration_actions.h"
#include "db/dao/service_dao.h"
#include "system/app_directories_paths.h"
#include "utils/vantrelux_crypto_utils.h"

namespace vx::test {

class RegistrationTest : public ActionTest
{
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        context->setSystemPaths(AppDirectoriesPaths::compute(QStringLiteral("Vantrelux")));
        store->setToast([this](const QString &text) { toasts << text; });
    }

    std::optional<User> storedUser()
    {
        return await(ServiceDAO().retrieveEntityModelById<User>(QStringLiteral("user")));
    }
    // Registers; the number of failure callbacks.
    int registerAs(const QString &alias)
    {
        int failures = 0;
        run(RegisterAction({ .alias = alias, .onFailure = [&failures] {
                                ++failures;
                            } }));
        return failures;
    }

    QStringList toasts;
};

TEST_F(RegistrationTest, FreshProfileRegistersAndSignsIn)
{
    ASSERT_FALSE(storedUser());
    EXPECT_EQ(registerAs(QStringLiteral("Nick")), 0);

    const std::optional<User> user = storedUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->alias, QStringLiteral("Nick"));
    EXPECT_FALSE(user->personalId);
    const auto *account = gateway.model().account(user->serverId);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->userId, user->userId);
    EXPECT_EQ(store->state().user.serverId, user->serverId);
    EXPECT_EQ(store->state().user.alias, QStringLiteral("Nick"));

    // The row keeps the private key as PEM; the service got it only under the user id.
    ASSERT_TRUE(user->privateKey);
    EXPECT_TRUE(user->privateKey->startsWith(QStringLiteral("-----BEGIN PRIVATE KEY-----")));
    EXPECT_FALSE(account->privateKey.contains(QStringLiteral("PRIVATE KEY")));
    EXPECT_EQ(await(VantreluxCryptoUtils::decryptString(account->privateKey, user->userId)),
              *user->privateKey);
    EXPECT_EQ(account->publicKey, user->publicKey);
    EXPECT_NO_THROW(VantreluxCryptoUtils::parseKey(*user->privateKey, RsaKeyType::Private));

    const Json body = gateway.requests("POST", QStringLiteral("/api/server/user"))[0].json();
    EXPECT_EQ(body["platform"], "Linux");
    EXPECT_EQ(body["version"], "3.2.1");
    EXPECT_EQ(body["deviceId"], kDeviceId.toStdString());

    // The client authorizes as the new account and then loads the contact list.
    ASSERT_TRUE(pumpUntil([&] {
        for (const GatewayRequest &request : gateway.requests("POST", QStringLiteral("/api/auth")))
            if (request.json().value("serverId", std::string()) == user->serverId.toStdString())
                return true;
        return false;
    }));
    // The logs never hold the private key.
    EXPECT_FALSE(stateLog().contains(QStringLiteral("PRIVATE KEY")));
}

TEST_F(RegistrationTest, EveryAttemptHasItsOwnUserIdAndKeyPair)
{
    ASSERT_EQ(registerAs(QStringLiteral("A")), 0);
    ASSERT_EQ(registerAs(QStringLiteral("B")), 0);
    const auto requests = gateway.requests("POST", QStringLiteral("/api/server/user"));
    ASSERT_EQ(requests.size(), 2);
    EXPECT_NE(requests[0].json()["userId"], requests[1].json()["userId"]);
    EXPECT_NE(requests[0].json()["publicKey"], requests[1].json()["publicKey"]);
}

TEST_F(RegistrationTest, FailedAttemptStoresNothing)
{
    struct Case
    {
        const char *name;
        Fault fault;
        QStringList toasts;
        bool logged;
    };
    const std::vector<Case> cases = {
        { "bad request",
          Fault::logical(40000),
          { QStringLiteral("Unable to obtain push notifications token. Restart the application or "
                           "phone and try again") },
          false },
        { "conflict", Fault::logical(40900), {}, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        gateway.fail("POST", QStringLiteral("/api/server/user"), c.fault);
        const int before = int(stateLog().count(QStringLiteral("Registration error")));
        EXPECT_EQ(registerAs(QStringLiteral("Nick")), 1);
        EXPECT_FALSE(storedUser());
        EXPECT_EQ(store->state().user.serverId, kServerId);
        EXPECT_EQ(toasts, c.toasts);
        EXPECT_EQ(int(stateLog().count(QStringLiteral("Registration error"))) > before, c.logged);
    }
}

} // namespace vx::test
