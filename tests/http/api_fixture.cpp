/*
 * Signs accounts in to the test gateway and decides which client the API classes reach. The
 * service registry is emptied and refilled on each switch, with the fixture's own client as the
 * default. Queued messages are read straight from the gateway's model, without a request.
 */
#include "api_fixture.h"

#include "modules/service_registry.h"

#include <QFile>

namespace vx::test {

void ApiTest::SetUp()
{
    context->setStateSource(&settings);
    ASSERT_EQ(authorize(), AuthResultType::AUTH);
    actAs(nullptr);
}

void ApiTest::TearDown()
{
    // The context was given the address of a member of this fixture, so it lets go of it before
    // the fixture is destroyed.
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
    // The reset drops the context along with the previous client, which is why both are registered
    // again below.
    ServiceRegistry::instance().reset();
    // The registry does not own the test's clients.
    ServiceRegistry::instance().registerSingleton(
        std::shared_ptr<BaseHttpClient>(chosen, [](BaseHttpClient *) {}));
    ServiceRegistry::instance().registerSingleton(context);
}

QList<Json> ApiTest::queued(const QString &serverId, const char *type)
{
    QList<Json> found;
    for (const Json &message : gateway.model().pendingMessages(serverId)) {
        if (message.value("type", std::string()) == type)
            found << message;
    }
    return found;
}

FileData ApiTest::localFile(const QString &name, MediaType type, const QByteArray &bytes)
{
    const QString path = home.path() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return FileData(name, path, type);
}

} // namespace vx::test
