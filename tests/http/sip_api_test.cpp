// SipHttpAPI against the gateway's telephony accounts.
#include "api_fixture.h"

#include "http/sip_http_api.h"

namespace vx::test {
namespace {

// Runs the telephony functions against accounts, prices and calls kept in the gateway's model. A
// test gives the signed-in account a balance, then starts a call, moves the fake clock and ends
// the call, which charges the account. The small wrappers turn the callbacks into an optional, and
// calls.log tells why one is empty. A call that was started stays open in the gateway until
// endCall, so the order of the steps matters within a test.
class SipApiTest : public ApiTest
{
protected:
    // Accounts and prices set here apply to the requests that follow.
    gateway::CallsModel &telephony() { return gateway.model().calls(); }

    // Gives the minutes the balance allows, or nothing. A running call and a low balance have
    // callbacks of their own and so do not appear as failures.
    std::optional<qint64> startCall(const QString &countryCode)
    {
        std::optional<qint64> minutes;
        await(SipHttpAPI::startCall(countryCode, calls.failure(), calls.value(&minutes),
                                    { .onInProgress = calls.event(QStringLiteral("inProgress")),
                                      .onLowBalance = calls.event(QStringLiteral("lowBalance")) }));
        return minutes;
    }
    // Charges the running call. With none running it still gives a value, holding the balance and
    // no cost.
    std::optional<EndCallResponse> endCall()
    {
        std::optional<EndCallResponse> charged;
        await(SipHttpAPI::endCall(calls.failure(), calls.value(&charged)));
        return charged;
    }
    std::optional<double> balance()
    {
        std::optional<double> found;
        await(SipHttpAPI::getBalance(calls.failure(), calls.value(&found)));
        return found;
    }
};

TEST_F(SipApiTest, PathsCarryTwoSlashes)
{
    telephony().setSipAccount(kServerId, QStringLiteral("c2VjcmV0"), 5);
    EXPECT_EQ(balance(), 5.0);
    // The doubled slash belongs to the address. If the client folded it into one, the request
    // would not be found here.
    const auto sent = gateway.requests("GET", QStringLiteral("/api/server//sip/balance"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].rawPath, QByteArray("/api/server//sip/balance"));
}

TEST_F(SipApiTest, AccountWithItsEncryptedPassword)
{
    std::optional<SipAccount> account;
    await(SipHttpAPI::getAccount(calls.failure(), calls.value(&account),
                                 { .onNotFound = calls.event(QStringLiteral("notFound")) }));
    EXPECT_EQ(calls.log, QStringList { "notFound" }) << "no telephony account yet";

    calls.clear();
    telephony().setSipAccount(kServerId, QStringLiteral("c2VjcmV0"), 12.5);
    await(SipHttpAPI::getAccount(calls.failure(), calls.value(&account),
                                 { .onNotFound = calls.event(QStringLiteral("notFound")) }));
    // The first call left the optional empty, so a value now must come from the second.
    ASSERT_TRUE(account);
    // Handed over just as the gateway stores it; getAccount does not decode it.
    EXPECT_EQ(account->password, QStringLiteral("c2VjcmV0"));
    EXPECT_EQ(account->balance, 12.5);
    EXPECT_EQ(gateway.count("GET", QStringLiteral("/api/server//sip/account")), 2);
}

TEST_F(SipApiTest, CallIsAllowedThenCharged)
{
    telephony().setSipAccount(kServerId, QStringLiteral("pw"), 1.0);
    telephony().setMinutePrice(QStringLiteral("49"), 0.15);
    // 1.0 / 0.15 is about 6.67, and only whole minutes count: 6.
    EXPECT_EQ(startCall(QStringLiteral("49")), 6) << "minutes the balance allows";
    const auto sent = gateway.requests("POST", QStringLiteral("/api/server//sip/call"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].body, QByteArray("49")) << "the country code as a bare text";

    calls.clear();
    // The first call is still open, so the same request is now refused.
    EXPECT_FALSE(startCall(QStringLiteral("49")));
    EXPECT_EQ(calls.log, QStringList { "inProgress" });

    // 90 seconds are charged as 2 minutes: 2 * 0.15 = 0.3, which leaves 1.0 - 0.3 = 0.7.
    clock.advance(90s);
    calls.clear();
    const auto charged = endCall();
    ASSERT_TRUE(charged) << calls.log.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(charged->cost, 0.3) << "two begun minutes";
    EXPECT_EQ(charged->balance, 0.7);
    EXPECT_EQ(balance(), 0.7) << "the balance the charge left";
    // The request has no body: the gateway knows which call is running.
    EXPECT_TRUE(
        gateway.requests("POST", QStringLiteral("/api/server//sip/charge"))[0].body.isEmpty());

    // Nothing running: the balance, without a cost.
    const auto idle = endCall();
    ASSERT_TRUE(idle);
    EXPECT_FALSE(idle->cost);
    EXPECT_EQ(idle->balance, 0.7);
}

TEST_F(SipApiTest, LowBalance)
{
    // No price is set in this test, so the gateway's own price applies, and 0.05 must stay below
    // what one minute costs.
    telephony().setSipAccount(kServerId, QStringLiteral("pw"), 0.05);
    EXPECT_FALSE(startCall(QStringLiteral("1")));
    EXPECT_EQ(calls.log, QStringList { "lowBalance" });
    calls.clear();
    EXPECT_TRUE(endCall()) << "no call was opened";
}

TEST_F(SipApiTest, FailuresReachTheFailureCallback)
{
    // The codes are picked to miss the special callbacks: the account call handles 40400 itself
    // and so gets 40300, while balance and call have no callback for 40400.
    struct Case
    {
        const char *method;
        const char *path;
        qint64 code;
        // Whether a value came.
        std::function<bool()> call;
    };
    const Case cases[] = {
        { "GET", "/api/server//sip/account", 40300,
          [this] {
              std::optional<SipAccount> account;
              await(SipHttpAPI::getAccount(
                  calls.failure(), calls.value(&account),
                  { .onNotFound = calls.event(QStringLiteral("notFound")) }));
              return account.has_value();
          } },
        { "GET", "/api/server//sip/balance", 40400,
          [this] {
              return balance().has_value();
          } },
        { "POST", "/api/server//sip/call", 40400,
          [this] {
              return startCall(QStringLiteral("44")).has_value();
          } },
        { "POST", "/api/server//sip/charge", 42300,
          [this] {
              return endCall().has_value();
          } },
    };
    // With a funded account these requests would succeed, so a missing value comes from the fault.
    telephony().setSipAccount(kServerId, QStringLiteral("pw"), 10);
    for (const Case &c : cases) {
        calls.clear();
        gateway.fail(c.method, QString::fromUtf8(c.path), Fault::logical(c.code));
        EXPECT_FALSE(c.call()) << c.path;
        // Exactly one entry: the failure is reported once and no other callback runs beside it.
        // ASSERT, because the entry is read next.
        ASSERT_EQ(calls.log.size(), 1) << c.path;
        EXPECT_TRUE(calls.log[0].startsWith(QStringLiteral("failure:"))) << c.path;
    }
}

} // namespace
} // namespace vx::test
