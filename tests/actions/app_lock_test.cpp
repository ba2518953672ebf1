/*
 * Tests the lock by what it does to the route stack, the hot keys and the AppLock state, without
 * any screen. LockAction and the secured actions push a code route whose argument holds an
 * onSuccess callback; a test calls that callback in place of a user entering the right code, then
 * checks that the waiting work ran. The settings in the store decide whether a code is in use, and
 * the fake clock drives the lock timer. AppLock is reached through instance(), so its state
 * carries over between cases and has to be reset.
 */
#include "action_fixture.h"

#include "actions/lock/app_lock_actions.h"
#include "actions/lock/hot_keys.h"
#include "actions/lock/preferences.h"
#include "db/access_codes.h"
#include "db/dao/service_dao.h"
#include "modules/service_registry.h"
#include "redux/reducers/settings_reducers.h"
#include "router/navigator.h"
#include "services/navigator_keys.h"

#include "recording_services.h"

namespace vx::test {
namespace {

// Keeps the calls in order, so a test can see that the keys were released on locking and taken
// back on unlocking, and not twice.
class FakeHotKeys : public HotKeys
{
public:
    void registerHotkeys() override { log << "register"; }
    void unregisterHotKeys() override { log << "unregister"; }
    QStringList log;
};

class FakeNavigatorKeys : public NavigatorKeys
{
public:
    Navigator *root() override { return &navigator; }
    Navigator *nested() override { return nullptr; }
    Navigator navigator;
};

// The root navigator with the main view's route, the hot keys, and the settings of the codes.
class AppLockTest : public ActionTest
{
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        navigatorKeys = std::make_shared<FakeNavigatorKeys>();
        // Accepts any name, so the tests need no real screens, and keeps the argument in the
        // route, where topParams() reads it back.
        navigator().setRouteFactory([](const QString &name, std::any argument) {
            Route route;
            route.name = name;
            route.argument = std::move(argument);
            return std::optional<Route>(std::move(route));
        });
        // The base route, over which a lock screen is pushed.
        navigator().pushNamed(QStringLiteral("/splitView"));
        context->setNavigator(&navigator());
        ServiceRegistry::instance().registerSingleton<NavigatorKeys>(navigatorKeys);
        hotKeys = std::make_shared<FakeHotKeys>();
        ServiceRegistry::instance().registerSingleton<HotKeys>(hotKeys);
    }
    void TearDown() override
    {
        // The context was given a plain pointer to a navigator that this fixture owns, so it is
        // cleared before the rest of the stack is taken down.
        context->setNavigator(nullptr);
        ActionTest::TearDown();
    }

    void setting(const QString &key, Json value)
    {
        store->dispatch(UpdateUserSettingsItemReducer({ .key = key, .value = std::move(value) }));
    }
    // An access code in use, stored as the database layer stores it.
    void useAccessCode(const QString &codeKey = QStringLiteral("accessCode"),
                       const QString &useKey = QStringLiteral("useAccessCode"))
    {
        // Both settings are needed for a code to be in use: the hash itself and the switch that
        // turns it on.
        setting(codeKey, storedCode().toStdString());
        setting(useKey, true);
    }

    // One hash for every test: hashing is slow on purpose.
    QString storedCode()
    {
        // Made on the first call and then shared, so the code is 2468 in every test that stores
        // one.
        static const QString code = await(access_codes::hash(QStringLiteral("2468")));
        return code;
    }
    Navigator &navigator() { return navigatorKeys->navigator; }
    QStringList routes()
    {
        QStringList names;
        for (const Route &route : navigator().routes())
            names << route.name;
        return names;
    }
    CheckAccessConnectorParams topParams()
    {
        // The cast throws if the top route carries no such argument, so call this only while a
        // code screen is on top.
        return std::any_cast<CheckAccessConnectorParams>(navigator().top()->argument);
    }
    bool locked() { return AppLock::instance()->isLocked(); }

    std::shared_ptr<FakeNavigatorKeys> navigatorKeys;
    std::shared_ptr<FakeHotKeys> hotKeys;
};

// The lock timer after going to the background, by the lock duration and when the program came
// back; the code is in use throughout.
TEST_F(AppLockTest, TheBackgroundLocksAfterTheLockDuration)
{
    const struct
    {
        const char *name;
        // Whole seconds, as the cases show: with 60, being away for 59 s does not lock and 60 s
        // does. Nullopt leaves the setting out and acts like -1.
        std::optional<qint64> duration;
        std::chrono::milliseconds away;
        bool cameBack;
        bool locks;
    } cases[] = {
        { "no duration set", std::nullopt, 1h, false, false },
        { "never", -1, 1h, false, false },
        { "at once", 0, 0ms, false, true },
        { "before the duration", 60, 59s, false, false },
        { "after the duration", 60, 60s, false, true },
        { "back before the duration", 60, 30s, true, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        navigator().pushNamedAndRemoveAll(QStringLiteral("/splitView"));
        hotKeys->log.clear();
        // Clears the lock left by an earlier case.
        AppLock::instance()->setLocked(false);
        // Has to come before the code is set, because it empties all settings; it also removes the
        // previous case's lockDuration.
        store->dispatch(SetUserSettingsReducer({ .data = {} }));
        useAccessCode();
        if (c.duration)
            setting(QStringLiteral("lockDuration"), *c.duration);
        run(LockAction({ .suspend = true }));
        // A duration of 0 arms the timer too: the lock comes when the event loop runs, not within
        // the action. Missing and -1 both fail the test for >= 0.
        EXPECT_EQ(AppLock::instance()->isArmed(), c.duration.value_or(-1) >= 0);
        advance(c.away);
        if (c.cameBack) {
            run(LockAction({ .resume = true }));
            EXPECT_FALSE(AppLock::instance()->isArmed());
            // Far beyond the 60 s, so a timer that survived the return would fire here and push
            // the code screen.
            advance(1h);
        }
        pumpFor(20ms);
        if (!c.locks) {
            EXPECT_EQ(routes(), QStringList { "/splitView" });
            EXPECT_FALSE(locked());
            EXPECT_TRUE(hotKeys->log.isEmpty());
            continue;
        }
        // Pushed over the view, and it cannot be left.
        EXPECT_EQ(routes(), (QStringList { "/splitView", "/checkAccessCode" }));
        EXPECT_FALSE(topParams().canLeave);
        EXPECT_TRUE(locked());
        EXPECT_EQ(hotKeys->log, QStringList { "unregister" });
        EXPECT_FALSE(AppLock::instance()->isArmed());
        // The screen runs the callback on the right code.
        topParams().onSuccess();
        EXPECT_FALSE(locked());
        EXPECT_EQ(hotKeys->log, (QStringList { "unregister", "register" }));
    }
}

TEST_F(AppLockTest, AtStartTheCodeScreenReplacesEverythingWhenACodeIsInUse)
{
    // The screen is asked for only when a code is stored and also switched on; either one alone
    // lets the continuation run.
    const struct
    {
        const char *name;
        bool stored;
        bool used;
        bool asks;
    } cases[] = {
        { "code in use", true, true, true },
        { "code stored but switched off", true, false, false },
        { "switched on without a code", false, true, false },
        { "no code", false, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        store->dispatch(SetUserSettingsReducer({ .data = {} }));
        if (c.stored)
            setting(QStringLiteral("accessCode"), storedCode().toStdString());
        setting(QStringLiteral("useAccessCode"), c.used);
        // Two routes, so that the result tells replacing the whole stack from replacing just the
        // top one.
        navigator().pushNamedAndRemoveAll(QStringLiteral("/startupChoise"));
        navigator().pushNamed(QStringLiteral("/other"));
        int opened = 0;
        run(LockAction({ .force = true, .replace = true, .continuation = [&opened] {
                            ++opened;
                        } }));
        pumpFor(20ms);
        if (!c.asks) {
            // Without a code to ask for, the continuation runs once and the stack stays as it was.
            EXPECT_EQ(opened, 1);
            EXPECT_EQ(routes(), (QStringList { "/startupChoise", "/other" }));
            continue;
        }
        // The continuation is held back until the code screen reports success.
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(routes(), QStringList { "/checkAccessCode" });
        EXPECT_FALSE(topParams().canLeave);
        topParams().onSuccess();
        EXPECT_EQ(opened, 1);
    }
}

TEST_F(AppLockTest, ACheckOnTheCodeScreenStacksNoSecondOne)
{
    useAccessCode();
    // Forced, but without replace: the screen goes on top of the view instead of taking its place.
    run(LockAction({ .force = true }));
    pumpFor(20ms);
    ASSERT_EQ(routes(), (QStringList { "/splitView", "/checkAccessCode" }));
    int ran = 0;
    run(LockAction({ .force = true, .continuation = [&ran] {
                        ++ran;
                    } }));
    // Not forced: the time of last activity is never recorded, so a check never locks.
    run(LockAction({ .continuation = [&ran] {
        ++ran;
    } }));
    pumpFor(20ms);
    // Both later checks ran their continuation, and neither put another code screen on the stack.
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(routes(), (QStringList { "/splitView", "/checkAccessCode" }));
}

// A route behind a code opens after the right code (the code screen may be left), or at once
// without a code in use; each code guards only its own work.
TEST_F(AppLockTest, SecuredWorkWaitsForItsOwnCode)
{
    const struct
    {
        const char *name;
        QString codeKey;
        QString useKey;
        bool parent;
        // The code route expected on top; empty when the work is not held back at all.
        QString screen;
    } cases[] = {
        { "access code", "accessCode", "useAccessCode", false, "/checkAccessCode" },
        { "parental code", "parentControlCode", "useParentControlCode", true,
          "/checkParentControlCode" },
        { "the other code in use", "parentControlCode", "useParentControlCode", false, "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        store->dispatch(SetUserSettingsReducer({ .data = {} }));
        // Only this one code is in use. In the last case that is the parental code, while the
        // route asks for the access code, so it opens at once.
        useAccessCode(c.codeKey, c.useKey);
        navigator().pushNamedAndRemoveAll(QStringLiteral("/splitView"));
        if (!c.parent) {
            run(PushNamedSecuredAction({ .routeName = QStringLiteral("/changeAccessCode") }));
        } else {
            int ran = 0;
            // The parental check gets its work directly, so a counter shows when it runs: 0 while
            // the screen is up, 1 after success.
            SecuredWork work { .onSuccess = [&ran] { ++ran; }, .replace = false, .mayLeave = true };
            run(HandleParentSecuredAction(std::move(work)));
            pumpFor(20ms);
            EXPECT_EQ(ran, 0);
            EXPECT_EQ(routes(), (QStringList { "/splitView", c.screen }));
            topParams().onSuccess();
            EXPECT_EQ(ran, 1);
            continue;
        }
        pumpFor(20ms);
        if (c.screen.isEmpty()) {
            EXPECT_EQ(routes(), (QStringList { "/splitView", "/changeAccessCode" }));
            continue;
        }
        EXPECT_EQ(routes(), (QStringList { "/splitView", c.screen }));
        EXPECT_TRUE(topParams().canLeave);
        topParams().onSuccess();
        // Success pushes the target over the code screen, which stays in the stack; the callback
        // itself does not remove it.
        EXPECT_EQ(routes(), (QStringList { "/splitView", c.screen, "/changeAccessCode" }));
    }
}

// The code is checked against its stored hash alone, which carries its own salt: the row
// "settings" as a restore brings it onto another machine keeps the code usable there.
TEST_F(AppLockTest, TheStoredCodeChecksWhereverTheSettingsRowGoes)
{
    const ServiceDAO dao;
    await(access_codes::store(dao, access_codes::kAccessCode, QStringLiteral("2468")));
    // Dereferenced unchecked: storing the code just before is what creates the row.
    const Json settings = *await(dao.retrieveEntityMapById(QStringLiteral("settings")));
    const std::string hash = settings[access_codes::kAccessCode.toStdString()].get<std::string>();
    EXPECT_EQ(hash.find("2468"), std::string::npos);
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    // The restore: the same row, written anew.
    await(dao.remove(QStringLiteral("settings")));
    // The row was removed just before, so updateFields has to create it again from the saved
    // fields.
    await(dao.updateFields(QStringLiteral("settings"), settings));
    EXPECT_TRUE(
        await(access_codes::checkStored(dao, access_codes::kAccessCode, QStringLiteral("2468"))));
    // A wrong code has to fail on the same row; otherwise a check that accepts everything would
    // pass the test.
    EXPECT_FALSE(
        await(access_codes::checkStored(dao, access_codes::kAccessCode, QStringLiteral("1357"))));
}

// The time of last activity: a value that is no integer is dropped by any check; a valid one
// stays until the lock is passed.
TEST_F(AppLockTest, TheTimeOfLastActivityLeavesWithTheLock)
{
    // Registered by this test itself, so it can put values into the preferences and see them go.
    const auto preferences = std::make_shared<FakePreferences>();
    ServiceRegistry::instance().registerSingleton<Preferences>(preferences);
    preferences->values.insert(QStringLiteral("lastActivity"), QStringLiteral("yesterday"));
    // Neither forced nor with a code in use: even such a check drops the value "yesterday".
    run(LockAction({}));
    EXPECT_FALSE(preferences->values.contains("lastActivity"));

    useAccessCode();
    // Stored as a qint64, so it counts as valid: it is still there while the code screen is up,
    // and goes when onSuccess runs.
    preferences->values.insert(QStringLiteral("lastActivity"), QVariant::fromValue(qint64(1000)));
    run(LockAction({ .force = true }));
    pumpFor(20ms);
    EXPECT_TRUE(preferences->values.contains("lastActivity"));
    topParams().onSuccess();
    EXPECT_FALSE(preferences->values.contains("lastActivity"));
}

} // namespace
} // namespace vx::test
