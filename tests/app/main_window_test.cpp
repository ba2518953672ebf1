/*
 * Drives the program's real start-up sequence in a test process and checks what the window, the
 * navigators, the store and the database files look like afterwards. A test prepares a temporary
 * home, creates a start-up object, attaches spies to its signals, calls start() and then polls the
 * event loop until the expected state appears. The QML side is inspected by object name through
 * the visual tree, while the C++ side is reached through the process-wide service registry and
 * navigator keys. Because those globals outlive a test, the later tests reset the registry before
 * they begin, and the start-up still under way is finished before the temporary home goes out of
 * scope.
 */
#include "actions/lifecycle/lifecycle_observer.h"
#include "actions/startup/startup_hooks.h"
#include "app/app.h"
#include "app/app_preferences.h"
#include "app/routes.h"
#include "app_context/app_context_holder.h"
#include "app_databases.h"
#include "context/smiles_loader.h"
#include "db/db_provider.h"
#include "db/db_worker.h"
#include "modules/service_registry.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/store.h"
#include "services/app_activity.h"
#include "services/navigator_keys.h"
#include "services/notices.h"
#include "test_util.h"
#include "ui/connectors/profile_connectors.h"
#include "ws/processors/message_processor_factory.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QtQml/QQmlExtensionPlugin>

#include <functional>

#include <gtest/gtest.h>

// The QML modules are linked in as static plugins. Nothing in the C++ code refers to them by
// symbol, so without these lines the linker may drop them and the QML imports would fail at run
// time. The macro must stay at global scope.
Q_IMPORT_QML_PLUGIN(Vantrelux_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ElementsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ConnectorsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_StartPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ProfilePlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ImageEditorPlugin)

namespace vx {

namespace {
// Searches the visual tree: items made by repeaters and loaders are not QObject children.
QQuickItem *findItem(QQuickItem *root, const QString &objectName)
{
    // Depth-first, parent before children: the root itself can match, and of several items with
    // the same name the first on that path wins. The root must not be null.
    if (root->objectName() == objectName)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

// A missing item gives a marker such as "<no toastText>" instead of a null access, so a failed
// comparison tells which item was absent and a polling lambda needs no check of its own.
QString textOf(QQuickWindow *window, const char *objectName)
{
    QQuickItem *item = findItem(window->contentItem(), QString::fromLatin1(objectName));
    return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(objectName);
}

// Gives an empty string while the file cannot be opened, so callers can poll for a line before the
// log exists.
QString commonLog(const QString &home)
{
    QFile file(home + QStringLiteral("/Vantrelux/logs/linux_COMMON.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// One way in which the main database can be unusable, with the texts the error window must then
// show.
struct UnopenableCase
{
    // Becomes the last part of the test's name, so googletest accepts only letters, digits and
    // underscores here, and it must be unique within the suite.
    const char *name;
    test::MainDatabaseFile file;
    // Compared whole with the heading, unlike the details, which need only contain their text.
    const char *heading;
    const char *details; // a part of the details
    // Whether the location text must also name the copy taken before the upgrade.
    bool withCopy;
};

// Googletest finds this by argument-dependent lookup when it prints a parameter; without it the
// output would be a dump of the struct's bytes.
void PrintTo(const UnopenableCase &c, std::ostream *out)
{
    *out << c.name;
}

class UnopenableDatabase : public ::testing::TestWithParam<UnopenableCase>
{
};

// Each test ends as the program ends: the steps of the start-up still under way end before the
// next test resets the services (a step whose wait is never resumed frees nothing it holds).
class FinishedStartup : public StartupSequence
{
public:
    // Runs in the derived destructor, while the base sequence is still whole. Locals are destroyed
    // in reverse order, so declaring the start-up after the TempHome lets the remaining steps
    // finish while the home still exists.
    ~FinishedStartup() override { finishStartup(*this); }
};
} // namespace

TEST(MainWindow, ShowsTheStartRouteOnceTheContextIsReady)
{
    // Must come before the start-up object, which is then destroyed first.
    test::TempHome home;
    FinishedStartup startup;
    // Connected before start(), since a signal sent during that call would otherwise be missed.
    QSignalSpy shown(&startup, &StartupSequence::windowShown);
    startup.start();
    // The count is looked at first because wait() notices only signals that arrive while it runs:
    // if the window was already shown inside start(), waiting would run the full ten seconds and
    // fail.
    ASSERT_TRUE(shown.count() > 0 || shown.wait(10000));
    QQuickWindow *window = startup.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->title(), QStringLiteral("Vantrelux"));
    EXPECT_GE(window->width(), 550);
    EXPECT_GE(window->height(), 570);
    EXPECT_TRUE(navigatorKey().isCurrent(QStringLiteral("/start")));

    QQuickItem *name = findItem(window->contentItem(), QStringLiteral("productName"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Vantrelux"));
    EXPECT_TRUE(name->isVisible());
    // The platform's resize arrives as an event.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->contentItem()->width() >= 550; }, 5000));
    // Maps the middle of the name's own width into the scene and allows one pixel for rounding: in
    // a window 550 wide the middle is 275, so 274 to 276 passes.
    EXPECT_NEAR(name->mapToScene(QPointF(name->width() / 2, 0)).x(), window->width() / 2.0, 1)
        << "the name is centred";

    // The start-up action that the splash starts hands the list of packaged assets to the context.
    auto &services = ServiceRegistry::instance();
    // The wait below reads this binding again and again, so it depends on the accessor returning a
    // reference to the holder's own value; a copy would stay as it was here.
    const auto &assets = services.get<AppContextHolder>()->loadedAssetsPaths();
    ASSERT_TRUE(QTest::qWaitFor([&] { return assets.has_value(); }, 10000));
    EXPECT_TRUE(assets->contains(QStringLiteral("assets/smiles/1.png")));
    EXPECT_TRUE(services.isReady<SmilesLoader>());
    // The message processors come up over the realtime connection, with every service they name.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return services.isReady<MessageProcessorFactory>(); }, 10000));

    const QImage picture = window->grabWindow();
    EXPECT_FALSE(picture.isNull());
    // The picture is kept only when the variable is set; its value is used as the directory.
    if (qEnvironmentVariableIsSet("VX_SCREENSHOTS"))
        picture.save(qEnvironmentVariable("VX_SCREENSHOTS") + QStringLiteral("/main_window.png"));
}

// The splash starts the program once the window's services are there, once per start: showing
// the splash again starts nothing, a later window of the process starts once more.
TEST(MainWindow, TheSplashStartsTheProgramOncePerStartAfterTheWindowServices)
{
    // The second round stands for a later window of the same process, with fresh services and a
    // fresh home. The trace adds the round's number to a failure.
    for (int window = 0; window < 2; ++window) {
        SCOPED_TRACE(window);
        ServiceRegistry::instance().reset();
        test::TempHome home;
        FinishedStartup startup;
        QSignalSpy shown(&startup, &StartupSequence::windowShown);
        int starts = 0;
        quint64 choice = 0;
        // Joined with && at each counted start, so a single start that came too early leaves it
        // false to the end of the round.
        bool servicesFirst = true;
        // Without an account each run of the start-up pushes the start choice once.
        const QMetaObject::Connection watch
            = QObject::connect(&navigatorKey(), &Navigator::changed, [&] {
                  // Starts are told apart by the id of the route on top and not by the signal,
                  // which may come again while the same route stays there. If the choice with id 5
                  // is reported twice, it counts once; a new push with another id counts again.
                  const Route *top = navigatorKey().top();
                  if (!top || top->name != QLatin1String("/startupChoise") || top->id == choice)
                      return;
                  choice = top->id;
                  ++starts;
                  auto &registry = ServiceRegistry::instance();
                  // Tested inside the signal handler, at the moment of the push. Looking only
                  // afterwards would not show the order, since the services could have come up
                  // later. The count of exactly 1 also rules out a window shown twice.
                  servicesFirst = servicesFirst && shown.count() == 1
                      && registry.isReady<DesktopStartup>() && registry.isReady<AppActivity>()
                      && startup.window()
                      && startup.window()->property("closer").value<QObject *>();
              });
        startup.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return starts > 0; }, 10000));
        EXPECT_TRUE(servicesFirst);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QQuickItem *page
                    = findItem(startup.window()->contentItem(), QStringLiteral("startPage"));
                return page && page->isVisible();
            },
            5000));

        // Replacing the whole stack with "/start" brings the splash back, the situation in which a
        // second start could wrongly happen.
        navigatorKey().pushNamedAndRemoveAll(QStringLiteral("/start"));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return findItem(startup.window()->contentItem(), QStringLiteral("splash")); },
            5000));
        // That nothing happens cannot be waited for as a condition, so the event loop runs for a
        // fixed time in which a second start would be counted.
        QTest::qWait(300);
        EXPECT_EQ(starts, 1);
        EXPECT_TRUE(navigatorKey().isCurrent(QStringLiteral("/start")));
        // The handler holds references to this round's locals, while the navigator lives on, so it
        // has to go before they do. The checks after the connect are EXPECT and not ASSERT because
        // an ASSERT would return from the test and skip this line.
        QObject::disconnect(watch);
    }
}

// A route's screen comes from the screen table: the split view shows the right panel's
// navigator, which opens on the idle screen.
TEST(MainWindow, ShowsTheScreenOfTheCurrentRoute)
{
    ServiceRegistry::instance().reset();
    test::TempHome home;
    FinishedStartup startup;
    QSignalSpy shown(&startup, &StartupSequence::windowShown);
    startup.start();
    ASSERT_TRUE(shown.count() > 0 || shown.wait(10000));
    QQuickWindow *window = startup.window();
    ASSERT_TRUE(window);
    // Lets the first screen appear before the route is replaced, so what follows is seen as a
    // change of screen.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return findItem(window->contentItem(), QStringLiteral("splash")); }, 5000));

    navigatorKey().pushNamedAndRemoveAll(QStringLiteral("/startupChoise"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem *page = findItem(window->contentItem(), QStringLiteral("startPage"));
            return page && page->isVisible();
        },
        5000));
    // Removes the routes below as well, which is why the start page must be gone from the tree
    // further down and not merely hidden.
    navigatorKey().pushNamedAndRemoveAll(QStringLiteral("/splitView"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem *idle = findItem(window->contentItem(), QStringLiteral("idleScreen"));
            return idle && idle->isVisible();
        },
        5000));
    EXPECT_TRUE(findItem(window->contentItem(), QStringLiteral("splitView")));
    EXPECT_FALSE(findItem(window->contentItem(), QStringLiteral("startPage")));
    // The right panel has its own navigator: the root one stays on "/splitView" while this one
    // names the screen inside the panel.
    EXPECT_TRUE(nestedNavigatorKey().isCurrent(QStringLiteral("/idleScreen")));
}

// "/contactProfile" opens the profile of the contact it is given in the right panel: the
// pending-contact profile for a user who is not a contact, else the contact profile; the back
// arrow takes it off again.
TEST(MainWindow, OpensTheProfileOfTheRouteContact)
{
    ServiceRegistry::instance().reset();
    test::TempHome home;
    FinishedStartup startup;
    QSignalSpy shown(&startup, &StartupSequence::windowShown);
    startup.start();
    ASSERT_TRUE(shown.count() > 0 || shown.wait(10000));
    QQuickWindow *window = startup.window();
    ASSERT_TRUE(window);
    navigatorKey().pushNamedAndRemoveAll(QStringLiteral("/splitView"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return findItem(window->contentItem(), QStringLiteral("idleScreen")); }, 5000));

    struct Case
    {
        ContactType type;
        const char *screen;
    };
    // Only the type differs between the two rounds; the alias and the id passed in are the same,
    // so the choice of screen can come from nothing else. The second round relies on the first
    // having gone back to the idle screen.
    for (const Case &c : { Case { ContactType::TEMPORARY, "pureContactProfile" },
                           Case { ContactType::PERSON, "contactProfile" } }) {
        ContactState contact = ContactState::createTempContact(QStringLiteral("stranger"));
        contact.alias = QStringLiteral("Stranger");
        contact.type = c.type;
        nestedNavigatorKey().pushNamed(QStringLiteral("/contactProfile"),
                                       ProfileParams { contact, {} });
        // Declared outside the lambda so that the item found by the last poll can be used after
        // the wait.
        QQuickItem *page = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                page = findItem(window->contentItem(), QString::fromLatin1(c.screen));
                return page && page->isVisible();
            },
            5000))
            << c.screen;
        // Searched from the page and not from the window, so that an item of the same name
        // elsewhere in the tree cannot be taken for it.
        QQuickItem *alias = findItem(page, QStringLiteral("headerAlias"));
        ASSERT_TRUE(alias);
        EXPECT_EQ(alias->property("text").toString(), QStringLiteral("Stranger"));
        QQuickItem *back = findItem(page, QStringLiteral("appbarBack"));
        ASSERT_TRUE(back);
        // The click needs window coordinates, so the middle of the arrow is mapped from its own
        // coordinates to the scene. An arrow of 40 by 40 placed at (10, 5) is clicked at (30, 25).
        QTest::mouseClick(
            window, Qt::LeftButton, {},
            back->mapToScene(QPointF(back->width() / 2, back->height() / 2)).toPoint());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return nestedNavigatorKey().isCurrent(QStringLiteral("/idleScreen")); }, 5000));
    }
}

// The actions' notices reach the window: a toast over the page, and a dialog over the page
// below it that Escape closes.
TEST(MainWindow, ShowsTheNoticesOfTheActions)
{
    ServiceRegistry::instance().reset();
    test::TempHome home;
    FinishedStartup startup;
    QSignalSpy shown(&startup, &StartupSequence::windowShown);
    startup.start();
    ASSERT_TRUE(shown.count() > 0 || shown.wait(10000));
    QQuickWindow *window = startup.window();
    ASSERT_TRUE(window);
    // The Escape key at the end of the test needs a window with the focus, and activation takes
    // time, so it is asked for early.
    window->requestActivate();
    const auto notices = ServiceRegistry::instance().get<UiNotices>();

    notices->toast(QStringLiteral("Copied to clipboard"));
    // Read without waiting: the toast must be in the tree with its text by the time toast()
    // returns.
    EXPECT_EQ(textOf(window, "toastText"), QStringLiteral("Copied to clipboard"));

    notices->showNotAvailableFunctionDialog();
    // The dialog is a route of the root navigator and is on top at once, whereas its item is made
    // by the QML side and has to be waited for.
    EXPECT_EQ(navigatorKey().top()->name, QStringLiteral("vxDialog"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return findItem(window->contentItem(), QStringLiteral("notAvailableFunctionDialog"));
        },
        5000));
    EXPECT_EQ(textOf(window, "noticeTitle"), QStringLiteral("This function is not available"));
    EXPECT_TRUE(findItem(window->contentItem(), QStringLiteral("productName"))->isVisible())
        << "the page stays drawn under the dialog";
    if (qEnvironmentVariableIsSet("VX_SCREENSHOTS"))
        window->grabWindow().save(qEnvironmentVariable("VX_SCREENSHOTS")
                                  + QStringLiteral("/main_window_dialog.png"));
    // A key press goes to the item with the active focus; sent before there is one, Escape would
    // reach nothing and the dialog would stay open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->activeFocusItem() != nullptr; }, 5000));
    QTest::keyClick(window, Qt::Key_Escape);
    // Closing takes off only the dialog's route, so the route that was below it is current again.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return navigatorKey().isCurrent(QStringLiteral("/start")); }, 5000));
}

// The toasts of the actions through the store (a wrong code, no connection) show in the window.
TEST(MainWindow, ShowsTheToastsOfTheStore)
{
    ServiceRegistry::instance().reset();
    test::TempHome home;
    FinishedStartup startup;
    QSignalSpy shown(&startup, &StartupSequence::windowShown);
    startup.start();
    ASSERT_TRUE(shown.count() > 0 || shown.wait(10000));
    QQuickWindow *window = startup.window();
    ASSERT_TRUE(window);

    ServiceRegistry::instance().get<AppStore>()->showToast(
        QStringLiteral("Wrong access code, try again"));
    // Polled, unlike the direct toast above, as this one passes through the store first. Until it
    // shows, textOf gives its marker, which simply does not match. The text streamed after the
    // check is evaluated only on failure.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return textOf(window, "toastText") == QLatin1String("Wrong access code, try again");
        },
        5000))
        << textOf(window, "toastText").toStdString();
}

// Once the window is shown the context's "window active" follows it: visible, focused and not
// minimised. The context answers for the window, and the actions reach its two navigators.
TEST(MainWindow, TheContextFollowsWhetherTheWindowIsActive)
{
    ServiceRegistry::instance().reset();
    test::TempHome home;
    FinishedStartup startup;
    QSignalSpy shown(&startup, &StartupSequence::windowShown);
    startup.start();
    ASSERT_TRUE(shown.count() > 0 || shown.wait(10000));
    QQuickWindow *window = startup.window();
    ASSERT_TRUE(window);
    const auto context = ServiceRegistry::instance().get<AppContextHolder>();
    // Equal pointers mean that one object is registered under both types: whoever asks for the
    // activity gets the context itself, not a second object that could disagree with it.
    EXPECT_EQ(ServiceRegistry::instance().get<AppActivity>().get(), context.get());
    const auto keys = ServiceRegistry::instance().get<NavigatorKeys>();
    EXPECT_EQ(keys->root(), &navigatorKey());
    EXPECT_EQ(keys->nested(), &nestedNavigatorKey());

    // Changes of focus and visibility come back from the window system as events, so each step is
    // awaited before the next. The window is made active again between hiding and minimising;
    // otherwise the last check would already hold before minimising did anything.
    window->requestActivate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return context->isWindowActive(); }, 5000));
    window->hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !context->isWindowActive(); }, 5000));
    window->show();
    // Showing a window does not by itself give it the focus, and the context counts it as active
    // only with the focus.
    window->requestActivate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return context->isWindowActive(); }, 5000));
    window->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !context->isWindowActive(); }, 5000));
}

// What the open chat shows is confirmed when the user comes to see the app again: the window is
// shown, restored or focused, or the access code is entered. Leaving confirms nothing.
TEST(MainWindow, ComingBackToTheAppConfirmsTheOpenChat)
{
    ServiceRegistry::instance().reset();
    test::TempHome home;
    FinishedStartup startup;
    QSignalSpy shown(&startup, &StartupSequence::windowShown);
    startup.start();
    ASSERT_TRUE(shown.count() > 0 || shown.wait(10000));
    QQuickWindow *window = startup.window();
    ASSERT_TRUE(window);
    const auto context = ServiceRegistry::instance().get<AppContextHolder>();
    const auto store = ServiceRegistry::instance().get<AppStore>();
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return context->isWindowActive(); }, 5000));

    ContactState chat;
    chat.serverId = QStringLiteral("person-2");
    chat.alias = QStringLiteral("Bo");
    chat.type = ContactType::PERSON;
    // The contact has to be in the list, since the unread count is read from there, and it is then
    // selected to make it the open chat.
    store->dispatch(UpdateContactListReducer({ .contacts = { chat } }));
    store->dispatch(SelectContactReducer({ .contact = chat }));
    const auto unread = [&] {
        const std::optional<ContactRef> entry = store->state().contactList.findById(chat.serverId);
        // A value that matches neither the expected 2 nor 0, so a contact missing from the list
        // fails the checks instead of passing for a confirmed chat.
        return entry ? (*entry)->unreadCount : -99;
    };
    // Both parts are needed: hiding and minimising change the first, while the access code page
    // changes the second with the window still active.
    const auto seen = [&] {
        return context->isWindowActive() && !context->isLocked();
    };

    // Pairs a way of leaving the app with its way back. The cases run one after another on the
    // same window, so a comeBack has to restore the state its leave has ended, or the next case
    // starts from a window that is not seen.
    const struct
    {
        const char *name;
        std::function<void()> leave;
        std::function<void()> comeBack;
    } cases[] = {
        { "hidden", [&] { window->hide(); },
          [&] {
              window->show();
              window->requestActivate();
          } },
        { "minimised", [&] { window->showMinimized(); },
          [&] {
              window->showNormal();
              window->requestActivate();
          } },
        { "locked",
          [&] { navigatorKey().pushNamed(QStringLiteral("/checkAccessCode"), std::any(0)); },
          [&] {
              navigatorKey().pop();
          } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.leave();
        // The count may be raised only once the app counts as left; set earlier, it could be
        // confirmed rightly and the check for 2 would fail.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !seen(); }, 5000));
        store->dispatch(SetUnreadCountReducer({ .id = chat.serverId, .count = 2, .mark = true }));
        // Gives a wrong confirmation time to arrive before the count is checked.
        QTest::qWait(50);
        EXPECT_EQ(unread(), 2) << "nothing is confirmed while the app is not seen";
        c.comeBack();
        // Confirmation shows as the count falling from 2 to 0 with no further action on the chat.
        EXPECT_TRUE(QTest::qWaitFor([&] { return unread() == 0; }, 5000));
    }
}

// The program's end waits for the start-up action that the splash started: here it still waits
// for the stored layout, its last read, behind a slow job of the database.
TEST(MainWindow, TheProgramsEndLetsTheStartUpActionEnd)
{
    ServiceRegistry::instance().reset();
    test::TempHome home;
    // Stores a panel width that can be recognised later: 321 in the store can only have come from
    // this row.
    test::writeMainDatabase(home.path(),
                            { .serviceRows = { { QStringLiteral("layout"),
                                                 QStringLiteral("{\"navPanelWidth\": 321}") } } });
    // The plain class and not FinishedStartup, because finishStartup is the thing under test and
    // is called by hand below.
    StartupSequence startup;
    bool choice = false;
    const QMetaObject::Connection watch
        = QObject::connect(&navigatorKey(), &Navigator::changed, [&choice] {
              if (choice || !navigatorKey().isCurrent(QStringLiteral("/startupChoise")))
                  return;
              // Set before posting, so later signals with the same route on top do not queue a
              // second slow job. The job holds the worker for 300 ms, and the read of the layout
              // waits behind it.
              choice = true;
              // Queued before the action's read of the layout.
              ServiceRegistry::instance().get<DBProvider>()->worker().post(
                  [] { QThread::msleep(300); });
          });
    startup.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return choice; }, 10000));
    // The handler refers to a local flag and must not run once the test has gone on to finish the
    // start-up.
    QObject::disconnect(watch);
    const auto store = ServiceRegistry::instance().get<AppStore>();
    // Shows that the action is still waiting. Were the width already there, the check after
    // finishStartup would prove nothing about waiting.
    EXPECT_FALSE(store->state().common.layoutSettings.navPanelWidth());
    finishStartup(startup);
    EXPECT_EQ(store->state().common.layoutSettings.navPanelWidth(), 321.0);
}

// The window's focus drives the lifecycle observer; the start drops the theme chosen in the last
// run and, without an account, ends at the start choice.
TEST(MainWindow, StartWithoutAccountAndFocusSuspendsAndResumes)
{
    ServiceRegistry::instance().reset();
    test::TempHome home;
    {
        // The block ends this object before the start-up runs, as the last run's own would have
        // ended.
        AppPreferences last(QStringLiteral("vantrelux"));
        last.setValue(QStringLiteral("selectedThemeId"), 7);
        // A second key as a control: it must survive, which shows that the start drops the theme
        // alone and does not clear the preferences.
        last.setValue(QStringLiteral("other"), 1);
    }
    FinishedStartup startup;
    QSignalSpy shown(&startup, &StartupSequence::windowShown);
    startup.start();
    ASSERT_TRUE(shown.count() > 0 || shown.wait(10000));
    QQuickWindow *window = startup.window();
    ASSERT_TRUE(window);
    const AppPreferences preferences(QStringLiteral("vantrelux"));
    EXPECT_FALSE(preferences.value(QStringLiteral("selectedThemeId")));
    EXPECT_EQ(preferences.value(QStringLiteral("other")), QVariant(1));
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return navigatorKey().currentRoute() == QLatin1String("/startupChoise"); }, 10000));

    auto &registry = ServiceRegistry::instance();
    const auto store = registry.get<AppStore>();
    // The observer may come up later than the window. A focus change made before it is there might
    // not reach the store, so the test waits for it first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return registry.isReady<LifecycleObserver>(); }, 5000));
    window->requestActivate();
    // The resumed state is established first, so that the suspended state seen next is the result
    // of minimising.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->state().common.isSuspended; }, 5000));
    window->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return store->state().common.isSuspended; }, 5000));
    window->showNormal();
    window->requestActivate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store->state().common.isSuspended; }, 5000));
}

} // namespace vx

namespace vx {
namespace {

TEST_P(UnopenableDatabase, ShowsTheErrorWindowInsteadOfTheMainWindow)
{
    const UnopenableCase &c = GetParam();
    ServiceRegistry::instance().reset();
    test::TempHome home;
    // The file has to be in place before start(), which is when the sequence meets it.
    test::writeMainDatabase(home.path(), c.file);
    const QString path = test::mainDatabaseOf(home.path());

    FinishedStartup startup;
    QSignalSpy error(&startup, &StartupSequence::databaseErrorShown);
    // This spy is there to stay empty: the error window must replace the main window, not precede
    // it.
    QSignalSpy shown(&startup, &StartupSequence::windowShown);
    startup.start();
    ASSERT_TRUE(error.count() > 0 || error.wait(10000));
    QQuickWindow *window = startup.errorWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(startup.window()) << "no main window";
    EXPECT_EQ(shown.count(), 0);

    EXPECT_EQ(textOf(window, "errorHeading"), QString::fromUtf8(c.heading));
    EXPECT_TRUE(textOf(window, "errorDetails").contains(QString::fromUtf8(c.details)))
        << textOf(window, "errorDetails").toStdString();
    QString location = QStringLiteral("File: ") + path;
    // The copy's name carries the version the file had before the upgrade: for version 9 the line
    // ends in the database path followed by ".v9.bak".
    if (c.withCopy)
        location += QStringLiteral("\nCopy taken before the upgrade: %1.v%2.bak")
                        .arg(path)
                        .arg(c.file.version);
    EXPECT_EQ(textOf(window, "errorLocation"), location);
    // The log is read anew at each poll, as the line may reach the file later than the window
    // reaches the screen.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return commonLog(home.path())
                .contains(QStringLiteral("The database could not be opened"));
        },
        5000));

    // Besides quitting, the files can be put aside to restore a backup or register anew.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    for (const char *button : { "restoreButton", "registerButton", "startAnewNote" }) {
        QQuickItem *item = findItem(window->contentItem(), QString::fromLatin1(button));
        ASSERT_TRUE(item) << button;
        EXPECT_TRUE(item->isVisible()) << button;
    }
    EXPECT_EQ(textOf(window, "restoreButton"), QStringLiteral("Restore from a backup"));
    EXPECT_EQ(textOf(window, "registerButton"), QStringLiteral("Register anew"));

    // Quit ends the program.
    QQuickItem *quit = findItem(window->contentItem(), QStringLiteral("quitButton"));
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->property("text").toString(), QStringLiteral("Quit"));
    // Qt.quit() in QML arrives as this signal of the engine that made the window, so the click can
    // be checked here without ending the test process.
    QSignalSpy quitting(qmlEngine(window), &QQmlEngine::quit);
    // Until the layout has given the button a size, its computed middle would be its corner and
    // the click could miss.
    EXPECT_TRUE(QTest::qWaitFor([&] { return quit->width() > 0; }, 5000));
    QTest::mouseClick(window, Qt::LeftButton, {},
                      quit->mapToScene(QPointF(quit->width() / 2, quit->height() / 2)).toPoint());
    EXPECT_EQ(quitting.count(), 1);
    if (qEnvironmentVariableIsSet("VX_SCREENSHOTS"))
        window->grabWindow().save(qEnvironmentVariable("VX_SCREENSHOTS")
                                  + QStringLiteral("/database_error.png"));
    ServiceRegistry::instance().reset();
}

// The first two cases differ only in the version the file claims: 13 is above the newest known
// version, 12, and -1 is no version. The third is a real version 9 file whose upgrade breaks, the
// only case that leaves a copy. The last is 8192 bytes of "x", which is no database. Details
// ending in a colon leave the reason that follows them open.
INSTANTIATE_TEST_SUITE_P(
    Files, UnopenableDatabase,
    ::testing::Values(
        UnopenableCase { "newer",
                         { .version = 12, .label = 13 },
                         "The local database comes from a newer version of Vantrelux",
                         "Its schema version is 13; this version knows versions up to 12.",
                         false },
        UnopenableCase { "negative",
                         { .version = 12, .label = -1 },
                         "The local database has an unknown format",
                         "Its schema version -1 is not valid",
                         false },
        UnopenableCase { "failedUpgrade",
                         { .version = 9, .breakUpgrade = true },
                         "The local database could not be upgraded",
                         "Upgrading it from version 9 to 12 failed: ",
                         true },
        UnopenableCase { "noDatabase",
                         { .bytes = QByteArray(8192, 'x') },
                         "The local database is damaged",
                         "It cannot be read as a database: ",
                         false }),
    [](const ::testing::TestParamInfo<UnopenableCase> &info) { return info.param.name; });

// Either way on from the error window keeps the unusable file aside, starts with new databases
// and opens its page over the start choice.
TEST(MainWindow, StartingAnewFromTheErrorWindowKeepsTheFileAside)
{
    // Ties a kind of unusable file to the button pressed and to the route that has to open.
    struct Case
    {
        const char *name;
        test::MainDatabaseFile file;
        const char *button;
        const char *route;
    };
    const Case cases[] = {
        { "no database, restore", { .bytes = QByteArray(8192, 'x') }, "restoreButton", "/restore" },
        { "failed upgrade, register",
          { .version = 9, .breakUpgrade = true },
          "registerButton",
          "/registration" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServiceRegistry::instance().reset();
        test::TempHome home;
        test::writeMainDatabase(home.path(), c.file);
        const QString path = test::mainDatabaseOf(home.path());
        // Taken before the start-up touches the file, for the comparison with the file put aside.
        const QByteArray before = test::fileBytes(path);
        {
            // The inner block destroys the start-up, and so finishes its steps, before the
            // database files are opened and compared below.
            FinishedStartup startup;
            QSignalSpy error(&startup, &StartupSequence::databaseErrorShown);
            QSignalSpy shown(&startup, &StartupSequence::windowShown);
            startup.start();
            ASSERT_TRUE(error.count() > 0 || error.wait(10000));
            // A QPointer turns null when its object is destroyed, so the later check that the
            // error window is gone reads no dangling pointer.
            QPointer<QQuickWindow> errorWindow = startup.errorWindow();
            ASSERT_TRUE(errorWindow);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(errorWindow));
            QQuickItem *button
                = findItem(errorWindow->contentItem(), QString::fromLatin1(c.button));
            ASSERT_TRUE(button);
            EXPECT_TRUE(QTest::qWaitFor([&] { return button->width() > 0; }, 5000));
            QTest::mouseClick(
                errorWindow, Qt::LeftButton, {},
                button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());

            ASSERT_TRUE(shown.count() > 0 || shown.wait(20000)) << "the main window shows";
            EXPECT_FALSE(errorWindow) << "the error window is gone";
            ASSERT_TRUE(startup.window());
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return navigatorKey().currentRoute() == QLatin1String(c.route); }, 20000))
                << navigatorKey().currentRoute().toStdString();
            // Back leads to the start choice.
            ASSERT_GE(navigatorKey().depth(), 2);
            // The entry just below the top. With "/startupChoise" and "/restore" on the stack the
            // size is 2 and the index 0; the check of the depth before it keeps the index from
            // going negative.
            EXPECT_EQ(navigatorKey().routes()[navigatorKey().routes().size() - 2].name,
                      QStringLiteral("/startupChoise"));
        }
        // The file aside is the one that could not be used: byte for byte where it was no
        // database, at its old version where its upgrade failed.
        const QString aside = path + QStringLiteral(".bak");
        // Only the case made from raw bytes has this value. The other is a real database, which
        // the failed upgrade may have touched, so its version, still 9, is compared instead of its
        // bytes.
        if (c.file.bytes)
            EXPECT_EQ(test::fileBytes(aside), before);
        else
            EXPECT_EQ(Database::open(aside, true)->userVersion(), c.file.version);
        auto db = Database::open(path, true);
        // The file at the usual path is a new one: it has the current version and no user row, so
        // nothing of an account was carried over.
        EXPECT_EQ(db->userVersion(), 12);
        EXPECT_TRUE(
            db->query({ QStringLiteral("SELECT * FROM service WHERE id = 'user'"), {} }).empty());
        db->close();
        ServiceRegistry::instance().reset();
    }
}

// Broken content in single rows is not a broken database: both values are JSON cut short, yet the
// main window must open, not the error window.
TEST(MainWindow, UnreadableStartRowsTakeTheirDefaults)
{
    ServiceRegistry::instance().reset();
    test::TempHome home;
    test::writeMainDatabase(
        home.path(),
        { .serviceRows = { { QStringLiteral("settings"), QStringLiteral("{bad") },
                           { QStringLiteral("layout"), QStringLiteral("{") } } });
    FinishedStartup startup;
    QSignalSpy shown(&startup, &StartupSequence::windowShown);
    startup.start();
    ASSERT_TRUE(shown.count() > 0 || shown.wait(10000));
    QQuickWindow *window = startup.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    // The default size of a window without a stored layout.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->width() == 550; }, 5000));
    EXPECT_EQ(window->height(), 570);
    // The two rows are reported separately, so one unreadable row does not hide the other. The log
    // is read without waiting and must hold both lines by now.
    for (const char *key : { "settings", "layout" }) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(commonLog(home.path())
                        .contains(QStringLiteral("The service row \"%1\" is unreadable; its "
                                                 "defaults are used")
                                      .arg(QLatin1String(key))));
    }
    ServiceRegistry::instance().reset();
}

} // namespace
} // namespace vx
