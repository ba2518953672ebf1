// Authorization and token refresh against the gateway's auth service, on the fake clock.
#include "http_fixture.h"

#include "http/base/api_exceptions.h"

namespace vx::test {
namespace {

const QString kItems = QStringLiteral("/api/server/items");
const QString kAuth = QStringLiteral("/api/auth");
const QString kRefresh = QStringLiteral("/api/auth/refresh");

class AuthTest : public HttpTest
{
protected:
    // The route is authenticated by default, so an answered GET also shows that the client sent a
    // valid access token.
    AuthTest()
    {
        gateway.route("GET", kItems,
                      [](const GatewayRequest &) { return GatewayReply::ok("items"); });
    }

    // Starts the request without waiting for it, so that a test can move the clock or release a
    // held refresh while the request is under way.
    Pending<QString> getItems()
    {
        return Pending<QString>(client->processAuthenticatedRequest<QString>(
            HttpRequestType::GET, QStringLiteral("items")));
    }
    int refreshes() const { return gateway.count("POST", kRefresh); }
    int authorizations() const { return gateway.count("POST", kAuth); }
    // Starts the first authorization and returns at once; the outcome is read through
    // authorization(). The callback counts its runs, which must stay at one for the life of a
    // client.
    void startAuth()
    {
        client->auth([this] { return countCall(&authorizedCalls); }, kServerId, kUserId);
    }
    static QCoro::Task<> countCall(int *calls)
    {
        ++*calls;
        co_return;
    }
    // The gate is taken by value: the suspended coroutine then owns a share of the event, which a
    // reference into the calling lambda would not give it.
    static QCoro::Task<> waitFor(std::shared_ptr<AsyncEvent> gate) { co_await *gate; }
    // Callers left waiting for the result of an attempt that cannot end on its own.
    struct StuckWait
    {
        const char *name;
        std::function<Pending<AuthResultType>()> wait;
    };
    // Two ways to leave a caller without a result: between two attempts, with just the retry timer
    // running, and in the middle of an attempt whose answer does not come.
    std::vector<StuckWait> stuckWaits()
    {
        return {
            { "first authorization waiting for its retry",
              [this] {
                  // A hundred faults are far more than a test uses up, so no retry can succeed and
                  // release the waiter by accident.
                  gateway.fail("POST", kAuth, Fault::status(503), 100);
                  startAuth();
                  Pending<AuthResultType> waiter(client->authorization());
                  // The logged failure shows that the attempt is over and the client now waits for
                  // its retry.
                  EXPECT_TRUE(waitForLog(QStringLiteral("Authorization failed")));
                  return waiter;
              } },
            { "refresh without an answer",
              [this] {
                  EXPECT_EQ(authorize(), AuthResultType::AUTH);
                  gateway.fail("POST", kRefresh, Fault::hang());
                  Pending<AuthResultType> waiter(client->forceTokenRefresh());
                  // One held request means that the refresh has reached the gateway, so the caller
                  // is stuck on the answer and not on the sending.
                  EXPECT_TRUE(pumpUntil([&] { return gateway.held() == 1; }));
                  return waiter;
              } },
        };
    }
    // A fresh client with the caller of `stuck` waiting on it.
    Pending<AuthResultType> leaveWaiting(const StuckWait &stuck)
    {
        gateway.clearLog();
        // The first case leaves most of its hundred 503 answers behind. They would fail the
        // authorization that the second case starts with.
        gateway.clearFaults();
        client = makeClient();
        return stuck.wait();
    }
};

TEST_F(AuthTest, RequestsCarryTheAccountAndNoToken)
{
    ASSERT_EQ(authorize(), AuthResultType::AUTH);
    const auto auth = gateway.requests("POST", kAuth);
    ASSERT_EQ(auth.size(), 1);
    EXPECT_FALSE(auth[0].header("authorization"));
    // The bytes are compared, not the parsed JSON, so the order of the keys counts as well.
    EXPECT_EQ(auth[0].body,
              QByteArray(R"({"userId":"user-1","serverId":"server-1","deviceId":"device-1",)"
                         R"("version":"3.2.1","platform":"Linux"})"));
    EXPECT_EQ(await(client->forceTokenRefresh()), AuthResultType::TOKEN_REFRESH);
    const auto refresh = gateway.requests("POST", kRefresh);
    ASSERT_EQ(refresh.size(), 1);
    EXPECT_FALSE(refresh[0].header("authorization"));
    EXPECT_TRUE(refresh[0].body.startsWith("refresh-")) << "the bare token, no JSON quotes";
    EXPECT_EQ(refresh[0].header("content-type"), QByteArray("application/json"));
}

TEST_F(AuthTest, RefreshRunsThirtySecondsBeforeExpiry)
{
    ASSERT_EQ(authorize(), AuthResultType::AUTH);
    const QString first = client->accessToken();
    // One millisecond short of the due time: a lifetime of 15 min less 30 s gives 14 min 30 s. The
    // pumping gives a refresh sent too early the time to reach the gateway and be counted.
    clock.advance(14min + 30s - 1ms);
    pumpFor(30ms);
    EXPECT_EQ(refreshes(), 0);
    clock.advance(1ms);
    ASSERT_TRUE(pumpUntil([&] { return client->accessToken() != first; }));
    EXPECT_EQ(refreshes(), 1);
    // And again one lifetime later.
    clock.advance(14min + 30s);
    ASSERT_TRUE(pumpUntil([&] { return refreshes() == 2; }));
    EXPECT_EQ(await(client->authorization()), AuthResultType::TOKEN_REFRESH);
}

TEST_F(AuthTest, RequestNearExpiryWaitsForTheRefresh)
{
    ASSERT_EQ(authorize(), AuthResultType::AUTH);
    const QString first = client->accessToken();
    gateway.fail("POST", kRefresh, Fault::delayed(5s));
    // 14 min 40 s lies between the start of the refresh at 14 min 30 s and the expiry at 15 min.
    // The old token is still valid here, and the request must wait for the new one all the same.
    clock.advance(14min + 40s);
    ASSERT_TRUE(pumpUntil([&] { return gateway.held() == 1; }));
    auto request = getItems();
    pumpFor(30ms);
    EXPECT_FALSE(request.done());
    EXPECT_EQ(gateway.count("GET", kItems), 0) << "not sent with the old token";
    clock.advance(5s);
    ASSERT_TRUE(request.wait());
    EXPECT_EQ(request.get(), QStringLiteral("items"));
    const auto sent = gateway.requests("GET", kItems);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_NE(sent[0].header("authorization"), first.toUtf8());
    EXPECT_EQ(sent[0].header("authorization"), client->accessToken().toUtf8());
}

TEST_F(AuthTest, BurstAtExpiryMakesOneRefresh)
{
    ASSERT_EQ(authorize(), AuthResultType::AUTH);
    gateway.fail("POST", kRefresh, Fault::delayed(2s));
    clock.advance(15min);
    // The requests start after the refresh has reached the gateway, so all ten find it pending and
    // have to share its result.
    ASSERT_TRUE(pumpUntil([&] { return gateway.held() == 1; }));
    std::vector<Pending<QString>> burst;
    for (int i = 0; i < 10; ++i)
        burst.push_back(getItems());
    clock.advance(2s);
    for (auto &request : burst) {
        ASSERT_TRUE(request.wait());
        EXPECT_EQ(request.get(), QStringLiteral("items"));
    }
    // A surplus refresh would arrive after the answers, so it gets time to show up before the
    // count.
    pumpFor(30ms);
    EXPECT_EQ(refreshes(), 1);
    EXPECT_EQ(gateway.count("GET", kItems), 10);
}

TEST_F(AuthTest, RefusedRefreshFallsBackToOneAuthorization)
{
    ASSERT_EQ(authorize(), AuthResultType::AUTH);
    gateway.model().revokeRefreshTokens();
    // The gateway refuses the refresh token and the client authorizes anew within the same call.
    // Its caller still sees TOKEN_REFRESH, as AUTH stands for the first authorization.
    EXPECT_EQ(await(client->forceTokenRefresh()), AuthResultType::TOKEN_REFRESH);
    EXPECT_EQ(refreshes(), 1);
    // The sign-in at the start and the fallback.
    EXPECT_EQ(authorizations(), 2);
    EXPECT_EQ(authorizedCalls, 1) << "the authorized callback does not run again";
    EXPECT_TRUE(logContains(QStringLiteral("Refresh token expired")));
    EXPECT_EQ(await(client->processAuthenticatedRequest<QString>(HttpRequestType::GET,
                                                                 QStringLiteral("items"))),
              QStringLiteral("items"));
}

TEST_F(AuthTest, FirstAuthorizationRetriedUntilItSucceeds)
{
    // With two failures and a retry every 5 s, the attempts fall at 0 s, 5 s and 10 s, and the
    // third one succeeds.
    gateway.fail("POST", kAuth, Fault::status(503), 2);
    startAuth();
    Pending<AuthResultType> waiter(client->authorization());
    ASSERT_TRUE(waitForLog(QStringLiteral("Authorization failed")));
    // The retry must not come early: at 4.999 s there is still one attempt, and the next
    // millisecond brings the second.
    clock.advance(5s - 1ms);
    pumpFor(30ms);
    EXPECT_EQ(authorizations(), 1);
    clock.advance(1ms);
    ASSERT_TRUE(waitForLog(QStringLiteral("Authorization failed"), 2));
    EXPECT_FALSE(waiter.done()) << "no token yet: waiters keep waiting";
    clock.advance(5s);
    ASSERT_TRUE(waiter.wait());
    EXPECT_EQ(waiter.get(), AuthResultType::AUTH);
    pumpFor(20ms);
    EXPECT_EQ(authorizedCalls, 1);
    // The one who waited for the first authorization got AUTH. A later asker finds the token in
    // place and gets TOKEN_REFRESH, although no refresh was made.
    EXPECT_EQ(await(client->authorization()), AuthResultType::TOKEN_REFRESH);
}

TEST_F(AuthTest, FailedRefreshFailsRequestsUntilItsRetry)
{
    ASSERT_EQ(authorize(), AuthResultType::AUTH);
    gateway.fail("POST", kRefresh, Fault::drop());
    EXPECT_EQ(await(client->forceTokenRefresh()), AuthResultType::FAIL);
    // Until the retry, a request ends with NotAuthorizedException and is not sent, even though the
    // old token has nearly its whole lifetime left.
    auto failing = getItems();
    ASSERT_TRUE(failing.wait());
    EXPECT_EQ(typeOf(failing.error()), QStringLiteral("NotAuthorizedException"));
    EXPECT_EQ(gateway.count("GET", kItems), 0);
    // A failed refresh is tried again after 5 s, the same pause as for a failed authorization.
    clock.advance(5s);
    ASSERT_TRUE(pumpUntil([&] { return refreshes() == 2; }));
    auto later = Pending<AuthResultType>(client->authorization());
    ASSERT_TRUE(later.wait());
    EXPECT_EQ(later.get(), AuthResultType::TOKEN_REFRESH);
    auto request = getItems();
    ASSERT_TRUE(request.wait());
    EXPECT_EQ(request.get(), QStringLiteral("items"));
}

TEST_F(AuthTest, ForcedRefreshOfAFreshToken)
{
    ASSERT_EQ(authorize(), AuthResultType::AUTH);
    const QString first = client->accessToken();
    // Nothing is due yet, so the refresh can only come from the call itself.
    EXPECT_EQ(await(client->forceTokenRefresh()), AuthResultType::TOKEN_REFRESH);
    EXPECT_NE(client->accessToken(), first);
    EXPECT_EQ(refreshes(), 1);
}

// Some answers are final for an attempt: unlike a 503, they release the waiters with FAIL and set
// no retry. The client is not dead afterwards, as another call of authorization() tries again.
TEST_F(AuthTest, NoWaiterWaitsForEver)
{
    struct Case
    {
        const char *name;
        std::function<void(gateway::TestGateway &)> setUp;
    };
    const Case cases[] = {
        { "426",
          [](gateway::TestGateway &g) {
              g.setMinimumVersion(QStringLiteral("9.0"));
          } },
        { "202",
          [](gateway::TestGateway &g) {
              // A success envelope without tokens under status 202, which must not pass for an
              // authorization.
              GatewayReply accepted = GatewayReply::ok(Json::object());
              accepted.status = 202;
              g.fail("POST", kAuth, Fault::answer(accepted));
          } },
    };
    for (const Case &c : cases) {
        gateway.clearLog();
        gateway.setMinimumVersion({});
        // A fresh client for each case, since the previous one is already authorized by the end of
        // its round.
        client = makeClient();
        c.setUp(gateway);
        startAuth();
        Pending<AuthResultType> waiter(client->authorization());
        ASSERT_TRUE(waiter.wait()) << c.name;
        EXPECT_EQ(waiter.get(), AuthResultType::FAIL) << c.name;
        // Long enough for six retries at the usual pause of 5 s.
        clock.advance(30s);
        pumpFor(30ms);
        EXPECT_EQ(authorizations(), 1) << c.name << ": no retry";
        // The next asker starts a new attempt.
        gateway.setMinimumVersion({});
        // The version limit is lifted by now, and the 202 was a fault for a single request and is
        // used up, so this attempt meets a willing gateway in both cases.
        Pending<AuthResultType> again(client->authorization());
        ASSERT_TRUE(again.wait()) << c.name;
        EXPECT_EQ(again.get(), AuthResultType::AUTH) << c.name;
    }
}

TEST_F(AuthTest, DestroyingTheClientFailsItsWaiters)
{
    for (const StuckWait &c : stuckWaits()) {
        SCOPED_TRACE(c.name);
        Pending<AuthResultType> waiter = leaveWaiting(c);
        ASSERT_FALSE(waiter.done());
        // The waiter outlives the client here. It has to be resumed with a result during the
        // destruction, or it would stay suspended with nobody left to complete it.
        client.reset();
        ASSERT_TRUE(waiter.wait());
        EXPECT_EQ(waiter.get(), AuthResultType::FAIL);
    }
}

// The program's end closes the client while it still exists: the same waits fail, later ones
// fail at once, and no attempt or retry goes out any more.
TEST_F(AuthTest, ClosingTheClientFailsItsWaitersAndStartsNoAttempt)
{
    for (const StuckWait &c : stuckWaits()) {
        SCOPED_TRACE(c.name);
        Pending<AuthResultType> waiter = leaveWaiting(c);
        ASSERT_FALSE(waiter.done());
        client->closeWaits();
        ASSERT_TRUE(waiter.wait());
        EXPECT_EQ(waiter.get(), AuthResultType::FAIL);
        // Cleared after the close, so that whatever the log holds at the end was sent by a closed
        // client.
        gateway.clearLog();
        Pending<AuthResultType> later(client->authorization());
        Pending<AuthResultType> refresh(client->forceTokenRefresh());
        ASSERT_TRUE(later.wait());
        EXPECT_EQ(later.get(), AuthResultType::FAIL);
        ASSERT_TRUE(refresh.wait());
        EXPECT_EQ(refresh.get(), AuthResultType::FAIL);
        // A minute covers twelve retry pauses, and the check that follows looks at requests of any
        // method and path.
        clock.advance(60s);
        pumpFor(30ms);
        EXPECT_TRUE(gateway.requests().isEmpty());
    }
}

TEST_F(AuthTest, WaitersOfARefreshSurviveTheAuthorizedCallback)
{
    auto gate = std::make_shared<AsyncEvent>();
    client->auth([gate] { return waitFor(gate); }, kServerId, kUserId);
    // The waiters are released with AUTH while the authorized callback is still suspended at the
    // gate; they do not wait for its end.
    ASSERT_EQ(await(client->authorization()), AuthResultType::AUTH);
    gateway.fail("POST", kRefresh, Fault::delayed(1s));
    Pending<AuthResultType> refresh(client->forceTokenRefresh());
    ASSERT_TRUE(pumpUntil([&] { return gateway.held() == 1; }));
    // The callback ends while the refresh is pending.
    gate->complete();
    // Lets the callback run to its end before the refresh is answered. That end must not complete
    // or drop the wait for the refresh.
    pumpFor(20ms);
    clock.advance(1s);
    ASSERT_TRUE(refresh.wait());
    EXPECT_EQ(refresh.get(), AuthResultType::TOKEN_REFRESH);
}

TEST_F(AuthTest, FailedFallbackRetryIsNoSecondFirstAuthorization)
{
    ASSERT_EQ(authorize(), AuthResultType::AUTH);
    gateway.model().revokeRefreshTokens();
    gateway.fail("POST", kAuth, Fault::status(503));
    // Both steps fail: the refresh token is revoked, and the fallback authorization meets the
    // single 503.
    EXPECT_EQ(await(client->forceTokenRefresh()), AuthResultType::FAIL);
    clock.advance(5s);
    // The sign-in, the failed fallback and its retry make three.
    ASSERT_TRUE(pumpUntil([&] { return authorizations() == 3; }));
    Pending<AuthResultType> result(client->authorization());
    ASSERT_TRUE(result.wait());
    // The retry is an authorization request too, but the client was authorized before. It must
    // therefore report TOKEN_REFRESH and leave the authorized callback alone.
    EXPECT_EQ(result.get(), AuthResultType::TOKEN_REFRESH);
    EXPECT_EQ(authorizedCalls, 1);
}

TEST_F(AuthTest, TokenAgeIgnoresTheWallClock)
{
    ASSERT_EQ(authorize(), AuthResultType::AUTH);
    // Sets the date two days ahead without letting time pass. A token age taken from the date
    // would exceed the lifetime at once and cause a refresh.
    clock.setNow(clock.now().addDays(2));
    auto request = getItems();
    ASSERT_TRUE(request.wait());
    EXPECT_EQ(request.get(), QStringLiteral("items"));
    EXPECT_EQ(refreshes(), 0);
    EXPECT_FALSE(client->isTokenExpired());
}

TEST_F(AuthTest, TokenLifetimeOfAnyIntegerStaysInRange)
{
    using Limits = std::numeric_limits<qint64>;
    constexpr qint64 kLongest = BaseHttpClient::kMaxTokenLifetimeMinutes;
    struct Case
    {
        const char *name;
        // Kept as Json so that signed and unsigned 64-bit values reach the client with their own
        // number type.
        Json ttl;
        // The lifetime kept; none: the token is expired at once.
        std::optional<qint64> minutes;
    };
    // Values above the longest lifetime are cut to it, and zero or less means expired. A minute
    // has 60000 ms, so max / 60000 + 1 is the smallest count of minutes whose milliseconds no
    // longer fit in a qint64.
    const Case cases[] = {
        { "a quarter of an hour", 15, 15 },
        { "the longest kept", kLongest, kLongest },
        { "one past the longest", kLongest + 1, kLongest },
        { "the first whose milliseconds overflow", Limits::max() / 60000 + 1, kLongest },
        { "the largest signed integer", Limits::max(), kLongest },
        { "the largest unsigned integer", std::numeric_limits<quint64>::max(), kLongest },
        { "zero", 0, std::nullopt },
        { "negative", -1, std::nullopt },
        { "the smallest signed integer", Limits::min(), std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The tokens are handed over directly, without the gateway, and their lifetime counts from
        // this moment. The clock can therefore run on from case to case.
        client->updateTokens(Json { { "access_token", "a" },
                                    { "refresh_token", "r" },
                                    { "ttl_access_token_minutes", c.ttl } });
        if (!c.minutes) {
            EXPECT_TRUE(client->isTokenExpired());
            continue;
        }
        // The token counts as expired ahead of its real end. With 15 minutes and 30 s ahead, it is
        // good at exactly 14 min 30 s and expired one millisecond later.
        clock.advance(std::chrono::minutes(*c.minutes) - BaseHttpClient::kRefreshAhead);
        EXPECT_FALSE(client->isTokenExpired());
        clock.advance(1ms);
        EXPECT_TRUE(client->isTokenExpired());
    }
}

TEST_F(AuthTest, HugeLifetimeFromTheServiceDelaysTheRefresh)
{
    gateway.fail("POST", kAuth,
                 Fault::answer(GatewayReply::ok(Json {
                     { "access_token", "a" },
                     { "refresh_token", "r" },
                     { "ttl_access_token_minutes", std::numeric_limits<quint64>::max() } })));
    ASSERT_EQ(authorize(), AuthResultType::AUTH);
    // A delay that overflowed to zero or below would start the refresh right here, before the
    // clock moves.
    pumpFor(30ms);
    // A whole year passes without a refresh, so the lifetime that is kept must be longer than
    // that.
    clock.advance(24h * 365);
    pumpFor(30ms);
    EXPECT_EQ(refreshes(), 0);
    EXPECT_FALSE(client->isTokenExpired());
}

TEST_F(AuthTest, UnknownAccountKeepsRetrying)
{
    client->auth({}, kServerId, QStringLiteral("someone-else"));
    Pending<AuthResultType> waiter(client->authorization());
    // Each round sees one more failure, then moves the clock by one retry pause. The last advance
    // makes a fourth attempt due, so the client may be destroyed in the middle of it.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ASSERT_TRUE(waitForLog(QStringLiteral("Authorization failed"), attempt));
        EXPECT_EQ(authorizations(), attempt);
        clock.advance(5s);
    }
    EXPECT_FALSE(waiter.done());
    EXPECT_FALSE(client->hasToken());
    // A client that goes ends the wait with a failure.
    client.reset();
    ASSERT_TRUE(waiter.wait());
    EXPECT_EQ(waiter.get(), AuthResultType::FAIL);
}

} // namespace
} // namespace vx::test
