/*
 * Checks the telephony actions behind the dial pad: fetching the account, starting a call and
 * charging a finished one. An action reports through callbacks, which write a short text into a
 * shared list; comparing that list with the expected one shows which callback ran, with what value
 * and how often. Calls are started and ended while the action is still pending, because the test
 * has to move the fake clock itself. The gateway's account outlives a case, so the loops set it up
 * anew each time.
 */
#include "action_fixture.h"
#include "fake_secret_store.h"

#include "actions/calls/telephony_actions.h"
#include "db/dao/service_dao.h"
#include "db/dao/sip_call_dao.h"
#include "db/service_secrets.h"
#include "modules/service_registry.h"

namespace vx::test {
namespace {

// Faults and request counts go by the path, so the double slash has to match what the actions
// send.
const QString kCharge = QStringLiteral("/api/server//sip/charge");
const QString kStart = QStringLiteral("/api/server//sip/call");

class TelephonyTest : public ActionTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, so that the fake store is added to the set-up it leaves.
        ActionTest::SetUp();
        secrets = std::make_shared<FakeSecretStore>();
        // Registered under the interface type; without the explicit argument it would be filed as
        // FakeSecretStore, and a lookup of SecretStore would not find it.
        ServiceRegistry::instance().registerSingleton<SecretStore>(secrets);
    }

    // What the dial pad heard, in order.
    QStringList heard;
    // Kept beside the registry's pointer so that tests can read the entries and switch the store
    // off.
    std::shared_ptr<FakeSecretStore> secrets;
};

TEST_F(TelephonyTest, TheFirstOpeningStoresThePasswordLaterOnesAskOnlyTheBalance)
{
    gateway.model().calls().setSipAccount(kServerId, QStringLiteral("sip-secret"), 12.5);
    // Writes password and balance as one text, such as "sip-secret 12.5", with "-" where there is
    // no password.
    const auto retrieve = [this] {
        run(RetrieveSipAccountDataAction(
            { .onSuccess =
                  [this](std::optional<QString> password, double balance) {
                      heard << QStringLiteral("%1 %2").arg(password.value_or("-")).arg(balance);
                  },
              .onFailure =
                  [this] {
                      heard << QStringLiteral("failure");
                  } }));
    };
    retrieve();
    EXPECT_EQ(secrets->entries.value(service_secrets::kSipPasswordEntry), "sip-secret");
    // A new balance on the gateway tells a fresh answer from a remembered one.
    gateway.model().calls().sipAccount(kServerId)->balance = 7.25;
    // From here on only the second opening is counted: no account request, one balance request.
    gateway.clearLog();
    retrieve();
    EXPECT_EQ(heard, (QStringList { "sip-secret 12.5", "sip-secret 7.25" }));
    EXPECT_TRUE(gateway.requests("GET", QStringLiteral("/api/server//sip/account")).isEmpty());
    EXPECT_EQ(gateway.requests("GET", QStringLiteral("/api/server//sip/balance")).size(), 1);
    // The password never goes into the database.
    EXPECT_FALSE(await(ServiceDAO().findById(QStringLiteral("sipPassword"))));
}

TEST_F(TelephonyTest, OpeningTheDialPadWithoutAnAccountOrAStore)
{
    // Having no account is a success without a password and with a balance of 0, heard as "- 0"; a
    // gateway or store that fails reaches the other callback.
    const struct
    {
        const char *name;
        bool storeAnswers;
        std::optional<qint64> fault;
        QStringList heard;
    } cases[] = {
        { "no telephony account", true, std::nullopt, { "- 0" } },
        { "the gateway fails", true, 40000, { "failure" } },
        { "the credential store fails", false, std::nullopt, { "failure" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        secrets->available = c.storeAnswers;
        if (c.fault)
            gateway.fail("GET", QStringLiteral("/api/server//sip/account"),
                         Fault::logical(*c.fault));
        run(RetrieveSipAccountDataAction(
            { .onSuccess =
                  [this](std::optional<QString> password, double balance) {
                      heard << QStringLiteral("%1 %2").arg(password.value_or("-")).arg(balance);
                  },
              .onFailure =
                  [this] {
                      heard << QStringLiteral("failure");
                  } }));
        EXPECT_EQ(heard, c.heard);
        // None of the cases may leave an entry, since a later opening would take it for the
        // account's password.
        EXPECT_TRUE(secrets->entries.isEmpty());
    }
}

// The answers to a call start, by how often the gateway failed before, each with the callback
// it reaches and the requests it took.
TEST_F(TelephonyTest, ACallStartIsTriedAgainUpToThreeTimes)
{
    // A server failure is retried, a logical refusal is not: 40000 reaches the low-balance
    // callback after one request. Three failures and an answer take 4 requests; four failures also
    // take 4, because no retry is left after the third.
    const struct
    {
        const char *name;
        int failures;
        std::optional<qint64> code;
        bool running;
        QString heard;
        int requests;
    } cases[] = {
        { "answered", 0, std::nullopt, false, "minutes 10", 1 },
        { "a call runs", 0, std::nullopt, true, "in progress", 1 },
        { "balance too low", 0, 40000, false, "low balance", 1 },
        { "three failures, then an answer", 3, std::nullopt, false, "minutes 10", 4 },
        { "four failures", 4, std::nullopt, false, "failure", 4 },
    };
    // A balance of 10 at a price of 1 per minute gives the "minutes 10" of the answered cases.
    gateway.model().calls().setSipAccount(kServerId, QStringLiteral("sip-secret"), 10.0);
    gateway.model().calls().setMinutePrice(QStringLiteral("49"), 1.0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        gateway.clearLog();
        auto *account = gateway.model().calls().sipAccount(kServerId);
        // Clears the running call of an earlier case, which would otherwise make the following
        // ones hear "in progress".
        account->callStartedMs.reset();
        if (c.running)
            account->callStartedMs = 1;
        if (c.code)
            gateway.fail("POST", kStart, Fault::logical(*c.code));
        if (c.failures)
            gateway.fail("POST", kStart, Fault::status(500), c.failures);
        const qint64 start = clock.nowMs();
        // Dispatched without waiting for the end, as a retry waits on the fake clock, which the
        // loop below moves.
        Pending<void> done(store->dispatchFuture(StartSipCallAction(
            { .countryCode = QStringLiteral("49"),
              .onSuccess
              = [this](qint64 minutes) { heard << QStringLiteral("minutes %1").arg(minutes); },
              .onCallInProgress = [this] { heard << QStringLiteral("in progress"); },
              .onLowBalance = [this] { heard << QStringLiteral("low balance"); },
              .onFailure =
                  [this] {
                      heard << QStringLiteral("failure");
                  } })));
        // Each wait for a retry is one second on the fake clock.
        for (int i = 0; i < 6 && !done.wait(300ms); ++i)
            advance(1s);
        // Six steps of a second are more than the three waits a call start can need, so an action
        // still pending here is stuck.
        ASSERT_TRUE(done.wait());
        EXPECT_EQ(heard, QStringList { c.heard });
        EXPECT_EQ(gateway.requests("POST", kStart).size(), c.requests);
        // One request leaves the clock where it was; four requests make three waits, 3000 ms.
        EXPECT_EQ(clock.nowMs() - start, 1000 * (c.requests - 1)) << "one second apart";
    }
    EXPECT_TRUE(stateLog().contains("Start call"));
}

TEST_F(TelephonyTest, AChargedCallIsListedAndAnUnchargedOneIsNot)
{
    gateway.model().calls().setSipAccount(kServerId, QStringLiteral("sip-secret"), 10.0);
    const struct
    {
        const char *name;
        std::optional<Fault> fault;
        QString heard;
        bool listed;
    } cases[] = {
        { "charged", std::nullopt, "balance 9", true },
        // The charge may have reached the gateway: it is not sent again.
        { "no answer", Fault::drop(), "failure", false },
        { "refused", Fault::status(500), "failure", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        gateway.clearLog();
        auto *account = gateway.model().calls().sipAccount(kServerId);
        // The charged case takes the balance down to 9, so it is put back to 10 for each case.
        account->balance = 10.0;
        account->minutePrice = 1.0;
        // Matches the 42 seconds of the call below. At a price of 1 per minute the charge is a
        // full 1, which leaves the 9 that is heard.
        account->callStartedMs = clock.nowMs() - 42'000;
        // The fault covers four requests, so repeated charges would fail as well and show up in
        // the request count. The charged case stands first, where no unused fault of another case
        // can meet it.
        if (c.fault)
            gateway.fail("POST", kCharge, *c.fault, 4);
        SipCallDO call;
        call.number = QStringLiteral("+4930123456");
        call.name = QStringLiteral("Office");
        call.duration = 42s;
        call.date = clock.now().addSecs(-42);
        // The list keeps the call of the charged case, so the later cases are checked for no
        // growth, not for an empty list.
        const qsizetype before = await(SipCallDAO().getList()).size();
        Pending<void> done(store->dispatchFuture(EndSipCallAction(
            { .call = call,
              .onSuccess
              = [this](double balance) { heard << QStringLiteral("balance %1").arg(balance); },
              .onFailure =
                  [this] {
                      heard << QStringLiteral("failure");
                  } })));
        for (int i = 0; i < 10 && !done.wait(300ms); ++i)
            advance(1s);
        ASSERT_TRUE(done.wait());
        EXPECT_EQ(heard, QStringList { c.heard });
        // The steps of the clock above leave a retry time to happen; a single request shows that
        // none was made, also after a lost answer.
        EXPECT_EQ(gateway.requests("POST", kCharge).size(), 1);
        const std::vector<SipCallDO> calls = await(SipCallDAO().getList());
        ASSERT_EQ(calls.size(), before + (c.listed ? 1 : 0));
        if (!c.listed)
            continue;
        // The charged case is the first and the only one listed, so the front entry is its call.
        const SipCallDO &listed = calls.front();
        // The call was handed over without an id, so this one was given to it on the way into the
        // list.
        EXPECT_EQ(listed.id.size(), 36);
        EXPECT_EQ(listed.number, call.number);
        EXPECT_EQ(listed.name, call.name);
        EXPECT_EQ(listed.duration, 42s);
        // Compared in whole seconds, so a difference in the milliseconds alone does not count.
        EXPECT_EQ(listed.date.toMSecsSinceEpoch() / 1000, call.date.toMSecsSinceEpoch() / 1000);
        EXPECT_EQ(listed.cost, 1.0);
    }
}

} // namespace
} // namespace vx::test
