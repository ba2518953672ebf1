// The program's end: steps still waiting on the database or on the network when the event loop
// stops end before the services go, instead of staying suspended with all they hold.
#include "app/app.h"
#include "db/db_worker.h"
#include "http_fixture.h"
#include "modules/service_registry.h"
#include "utils/pending_resumes.h"

#include <QThread>

namespace vx::test {
namespace {

class ProgramEnd : public HttpTest
{
protected:
    ProgramEnd() { ServiceRegistry::instance().reset(); }
    ~ProgramEnd() override { ServiceRegistry::instance().reset(); }
};

TEST_F(ProgramEnd, StepsWaitingOnTheDatabaseOrTheNetworkEndBeforeTheServicesGo)
{
    // The client as the program has it: a service of the registry, never signed in.
    std::shared_ptr<BaseHttpClient> http = makeClient();
    ServiceRegistry::instance().registerSingleton(http);
    gateway.fail("POST", QStringLiteral("/api/server/user"), Fault::hang());
    Pending<Json> request(http->notAuthenticatedData(RequestBody(QByteArray("{}"))));
    ASSERT_TRUE(pumpUntil([&] { return gateway.held() == 1; }));
    Pending<AuthResultType> authorization(http->authorization());

    DbWorker worker;
    std::function<int()> slowJob = [] {
        QThread::msleep(200);
        return 7;
    };
    Pending<int> query(worker.run<int>(std::move(slowJob)));

    StartupSequence startup;
    finishStartup(startup, 30s);
    ASSERT_TRUE(query.done()) << "the answer was delivered";
    EXPECT_EQ(query.get(), 7);
    ASSERT_TRUE(request.done()) << "the request was failed";
    EXPECT_EQ(typeOf(request.error()), QStringLiteral("HttpClientClosedException"));
    ASSERT_TRUE(authorization.done()) << "the wait for an authorization was failed";
    EXPECT_EQ(authorization.get(), AuthResultType::FAIL);
    EXPECT_EQ(PendingResume::count(), 0);
}

} // namespace
} // namespace vx::test
