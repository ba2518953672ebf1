/*
 * Tests what closing the window leads to: whether the program may end or the window hides instead,
 * and what geometry reaches the "layout" row. The fixture clears the global service registry,
 * registers loggers and a database, then builds the store. The tests vary the account, the
 * minimise setting and the tray answer, and judge a WindowCloser by its result, the window's
 * visibility and the stored row.
 */
#include "app/window_closing.h"
#include "db/dao/service_dao.h"
#include "db/db_provider.h"
#include "modules/service_registry.h"
#include "recording_services.h"
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/settings_reducers.h"
#include "redux/store.h"
#include "system/logger_factory.h"
#include "test_util.h"

#include <QFile>
#include <QWindow>

#include <gtest/gtest.h>

namespace vx {

namespace {

using Json = nlohmann::ordered_json;

// A window, the store and a real database in a temporary HOME.
class WindowClosingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ServiceRegistry::instance().reset();
        loggers = LoggerFactory::create(home.path());
        ServiceRegistry::instance().registerSingleton(loggers);
        database = test::await(DBProvider::init());
        ServiceRegistry::instance().registerSingleton(database);
        store = std::make_unique<AppStore>(loggers->getLogger(Module::STATE));
        window.setGeometry(120, 80, 700, 640);
        window.show();
    }
    void TearDown() override
    {
        store.reset();
        ServiceRegistry::instance().reset();
    }

    void signIn()
    {
        test::await(ServiceDAO().updateFields(QStringLiteral("user"), Json { { "alias", "me" } }));
    }
    // Changes the store alone, not the database, so it also works in the test that runs with no
    // database registered.
    void setMinimize(bool on)
    {
        store->dispatch(UpdateUserSettingsItemReducer(
            { .key = QStringLiteral("minimizeOnClosing"), .value = Json(on) }));
    }
    std::optional<Json> layout()
    {
        return test::await(ServiceDAO().retrieveEntityMapById(QStringLiteral("layout")));
    }
    // True means the close may go on, false that the window was hidden instead. Each call builds a
    // new closer, so no closer state carries over from one close to the next.
    bool closeWith(bool tray)
    {
        WindowCloser closer(&window, store.get(), [tray] { return tray; });
        return test::await(closer.onBeforeWindowCloseHandler());
    }

    // Members are destroyed in reverse order, so the temporary HOME outlives the database and the
    // loggers created in it.
    test::TempHome home;
    std::shared_ptr<LoggerFactory> loggers;
    std::shared_ptr<DBProvider> database;
    std::unique_ptr<AppStore> store;
    QWindow window;
};

} // namespace

TEST_F(WindowClosingTest, WithoutAnAccountNothingIsStored)
{
    setMinimize(true);
    // For a signed-in user this setting and a tray would hide the window; without an account the
    // close goes on.
    EXPECT_TRUE(closeWith(true));
    EXPECT_FALSE(layout());
}

TEST_F(WindowClosingTest, StoresTheGeometryAndEndsWithoutATray)
{
    signIn();
    setMinimize(true);
    EXPECT_TRUE(closeWith(false));
    const std::optional<Json> stored = layout();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value("windowWidth", 0.0), 700);
    EXPECT_EQ(stored->value("windowHeight", 0.0), 640);
    EXPECT_EQ(stored->value("windowLeft", 0.0), window.x());
    EXPECT_EQ(stored->value("windowTop", 0.0), window.y());
    // The fallback is the opposite of the expected value, so a missing key fails the check too.
    EXPECT_EQ(stored->value("windowMaximized", true), false);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(WindowClosingTest, MaximisedKeepsTheStoredSize)
{
    signIn();
    // As the start-up leaves them: in the row and in the store.
    const Json stored { { "navPanelWidth", 270.0 },
                        { "windowWidth", 800.0 },
                        { "windowHeight", 600.0 } };
    test::await(ServiceDAO().updateFields(QStringLiteral("layout"), stored));
    store->dispatch(UpdateLayoutSettingsReducer({ .layout = stored }));
    window.showMaximized();
    if (window.visibility() != QWindow::Maximized)
        GTEST_SKIP() << "this platform does not maximise windows";
    EXPECT_TRUE(closeWith(false));
    const std::optional<Json> after = layout();
    ASSERT_TRUE(after);
    // The fixture gave the window 700x640, so 800x600 shows that the stored size was kept rather
    // than replaced by the window's own.
    EXPECT_EQ(after->value("windowWidth", 0.0), 800);
    EXPECT_EQ(after->value("windowHeight", 0.0), 600);
    EXPECT_EQ(after->value("windowMaximized", false), true);
}

TEST_F(WindowClosingTest, HidesOnlyWithMinimizeOnAndATray)
{
    signIn();
    struct Case
    {
        const char *name;
        bool minimize;
        bool tray;
        bool closes;
    };
    const Case cases[] = {
        { "setting off, tray", false, true, true },
        { "setting on, no tray", true, false, true },
        { "setting on, tray", true, true, false },
    };
    for (const Case &c : cases) {
        // Shown again for each case, so that a close that hid the window cannot decide the next
        // case's visibility check.
        window.show();
        setMinimize(c.minimize);
        EXPECT_EQ(closeWith(c.tray), c.closes) << c.name;
        EXPECT_EQ(window.isVisible(), c.closes) << c.name;
    }
}

TEST_F(WindowClosingTest, ForceEndsEvenWhenItWouldHide)
{
    signIn();
    setMinimize(true);
    WindowCloser closer(&window, store.get(), [] { return true; });
    int elses = 0;
    // The same setting and tray make the unforced close hide the window; with true as the first
    // argument the callback still runs, exactly once.
    test::await(closer.closeAppIfShould(true, [&] { ++elses; }));
    EXPECT_EQ(elses, 1);
    EXPECT_TRUE(closer.closingForGood());
}

TEST_F(WindowClosingTest, AnUnreadableDatabaseDoesNotKeepTheWindowOpen)
{
    // The registry loses its database while the fixture's pointer keeps the object alive, so there
    // is none to look up. The close must still go on, although the setting and the tray ask for
    // hiding.
    ServiceRegistry::instance().reset();
    ServiceRegistry::instance().registerSingleton(loggers);
    setMinimize(true);
    EXPECT_TRUE(closeWith(true));
}

// A tray counts only while our own icon is shown, as the bound bridge says.
TEST(SystemTray, IsOurOwnIconShown)
{
    // This test has no fixture and the registry is global, so it clears it before and after
    // itself.
    ServiceRegistry::instance().reset();
    EXPECT_FALSE(trayIconVisible()) << "no bridge";
    auto bridge = std::make_shared<test::RecordingNotifications>();
    ServiceRegistry::instance().registerSingleton<NotificationsBridge>(bridge);
    EXPECT_FALSE(trayIconVisible()) << "a tray host, but no icon of ours";
    bridge->trayIconVisible = true;
    EXPECT_TRUE(trayIconVisible());
    ServiceRegistry::instance().reset();
}

} // namespace vx
