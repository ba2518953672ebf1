/*
 * Drives a LifecycleObserver through reported lifecycle states and checks what comes out: the
 * suspended flag in the store, the duties it calls and the status requests that reach the
 * fixture's gateway. Window focus comes from a fake that a test sets before it reports a state.
 * Timers run on the fixture's clock, so advance can test the thirty second delay to the
 * millisecond, while requests need a real pump of the event loop before they can be counted.
 */
#include "action_fixture.h"

#include "actions/lifecycle/lifecycle_observer.h"
#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/contact_list_reducers.h"
#include "services/app_activity.h"

#include <QTest>

namespace vx::test {

namespace {

// Focus starts out false, so a Detached reported by a fresh fixture counts as a loss of focus.
class FakeActivity : public AppActivity
{
public:
    bool isWindowActive() const override { return active; }
    bool isLocked() const override { return false; }
    bool active = false;
};

// Both kinds of call go into one list, so a comparison checks their order as well as their number.
class FakeDuties : public LifecycleDuties
{
public:
    void checkIsUpdateReady() override { calls << QStringLiteral("update"); }
    void unfocusInputs() override { calls << QStringLiteral("unfocus"); }
    void focusComposer() override { calls << QStringLiteral("focus"); }
    QStringList calls;
};

} // namespace

class LifecycleObserverTest : public ActionTest
{
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        activity = std::make_shared<FakeActivity>();
        duties = std::make_shared<FakeDuties>();
        observer = std::make_unique<LifecycleObserver>(store, activity, duties);
    }
    void TearDown() override
    {
        // The observer goes before the base fixture tears down, since it was built on that
        // fixture's store.
        observer.reset();
        ActionTest::TearDown();
    }

    // The own status sent so far: "on" (shown) and "off" (hidden), in order.
    QStringList sentStatus()
    {
        // A status that takes longer than this pump is missed, so a test expecting several
        // requests has to poll. The gateway's log is not cleared here, so the list grows over the
        // whole test.
        pumpFor(20ms);
        QStringList sent;
        for (const GatewayRequest &request : gateway.requests()) {
            if (request.path() != QStringLiteral("/api/server/contacts/status"))
                continue;
            sent << (request.method == "PUT" ? QStringLiteral("on") : QStringLiteral("off"));
        }
        return sent;
    }
    void report(LifecycleState state) { observer->didChangeAppLifecycleState(state); }

    std::shared_ptr<FakeActivity> activity;
    std::shared_ptr<FakeDuties> duties;
    std::unique_ptr<LifecycleObserver> observer;
};

TEST_F(LifecycleObserverTest, SuspendRunsOnceAndSendsOfflineAfterThirtySeconds)
{
    // The second report must change nothing, which is why a single "unfocus" is expected.
    report(LifecycleState::Detached);
    report(LifecycleState::Detached);
    EXPECT_TRUE(store->state().common.isSuspended);
    EXPECT_EQ(duties->calls, QStringList { QStringLiteral("unfocus") });
    // One millisecond short of the delay: 29,999 + 1 = 30,000.
    advance(29'999ms);
    EXPECT_TRUE(sentStatus().isEmpty());
    advance(1ms);
    EXPECT_EQ(sentStatus(), QStringList { QStringLiteral("off") });
    advance(60'000ms);
    EXPECT_EQ(sentStatus(), QStringList { QStringLiteral("off") });
}

TEST_F(LifecycleObserverTest, ComingBackWithinThirtySecondsNeverSendsOffline)
{
    report(LifecycleState::Detached);
    // The offline status is still 20 seconds away when the app comes back.
    advance(10'000ms);
    activity->active = true;
    report(LifecycleState::Resumed);
    EXPECT_FALSE(store->state().common.isSuspended);
    // 10 + 60 seconds is well past the moment when a pending offline status would have gone out.
    advance(60'000ms);
    EXPECT_EQ(sentStatus(), QStringList { QStringLiteral("on") });
    EXPECT_EQ(duties->calls,
              (QStringList { QStringLiteral("unfocus"), QStringLiteral("update"),
                             QStringLiteral("focus") }));

    // After a resume the next focus loss suspends again.
    activity->active = false;
    report(LifecycleState::Detached);
    EXPECT_TRUE(store->state().common.isSuspended);
}

TEST_F(LifecycleObserverTest, DetachedWhileFocusedResumesAndFirstGoesOnlineWhenSuspended)
{
    report(LifecycleState::Detached);
    activity->active = true;
    // No Resumed is reported: with the window focused, Inactive is enough to end the suspension.
    report(LifecycleState::Inactive);
    EXPECT_FALSE(store->state().common.isSuspended);
    // Both requests go out at once; on a busy machine the second may take longer than a pump.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sentStatus().size() >= 2; }, 5000));
    // The clock never moves here, so the delayed "off" of the suspend cannot appear in the list.
    EXPECT_EQ(sentStatus(), (QStringList { QStringLiteral("on"), QStringLiteral("on") }));
}

TEST_F(LifecycleObserverTest, InvisibleModeSendsNoStatus)
{
    settings.values.insert(QStringLiteral("invisibleMode"), true);
    report(LifecycleState::Detached);
    // Past the 30 second delay, so the one check at the end covers both the missing "off" and the
    // missing "on".
    advance(31'000ms);
    report(LifecycleState::Resumed);
    EXPECT_TRUE(sentStatus().isEmpty());
}

// A resume clears the expired history of chats with a message lifetime, but only with an account.
TEST_F(LifecycleObserverTest, ResumeClearsExpiredHistoryOnlyWithAnAccount)
{
    for (const bool withAccount : { true, false }) {
        SCOPED_TRACE(withAccount ? "with an account" : "without an account");
        ContactDO chat;
        chat.serverId = QStringLiteral("friend");
        chat.alias = QStringLiteral("Friend");
        chat.type = enumText(ContactType::PERSON);
        chat.color = QStringLiteral("4278190080");
        chat.setOption(QStringLiteral("messagesLifetimeDuration"), 60);
        await(ContactDAO().insert(chat));
        store->dispatch(AddContactReducer({ .contact = ContactState::fromModel(chat) }));
        // The age is taken from the fixture's clock, not from the real time.
        MessageDO old(QStringLiteral("friend"), QStringLiteral("old"), clock.now().addSecs(-3600),
                      QStringLiteral("m-old"), QStringLiteral("{}"), MessageStatus::READ,
                      MessageType::TEXT);
        await(MessageDAO().insert(old));
        UserState own;
        if (withAccount)
            own.serverId = kServerId;
        store->dispatch(SetUserReducer({ .user = own }));

        report(LifecycleState::Resumed);
        pumpFor(100ms);
        // Reads both ways: the history must be gone with an account and still be there without
        // one.
        EXPECT_EQ(storedMessages().empty(), withAccount);
        EXPECT_TRUE(duties->calls.contains(QStringLiteral("update")));
        // Removes the message that the pass without an account keeps.
        await(MessageDAO().deleteAll());
    }
}

} // namespace vx::test
