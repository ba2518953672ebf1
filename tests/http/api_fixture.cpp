#include "api_fixture.h"

#include "modules/service_registry.h"

namespace vx::test {

void ApiTest::SetUp()
{
    context->setStateSource(&settings);
    ASSERT_EQ(authorize(), AuthResultType::AUTH);
    actAs(nullptr);
}

void ApiTest::TearDown()
{
    context->setStateSource(nullptr);
    ServiceRegistry::instance().reset();
}

std::unique_ptr<BaseHttpClient> ApiTest::signIn(const QString &serverId, const QString &userId)
{
    gateway.model().addAccount(userId, serverId);
    auto other = makeClient();
    other->auth({}, serverId, userId);
    EXPECT_EQ(vx::test::await(other->authorization()), AuthResultType::AUTH);
    return other;
}

void ApiTest::actAs(BaseHttpClient *other)
{
    BaseHttpClient *chosen = other ? other : client.get();
    ServiceRegistry::instance().reset();
    // The registry does not own the test's clients.
    ServiceRegistry::instance().registerSingleton(
        std::shared_ptr<BaseHttpClient>(chosen, [](BaseHttpClient *) {}));
    ServiceRegistry::instance().registerSingleton(context);
}

} // namespace vx::test
