/*
 * Loads the start screens from QML into a window of their own, drives them with clicks and key
 * presses, and reads the outcome from named items, the navigator's top route, the toasts and a
 * recorder of the actions. `open` is the usual path in: it pushes a route, has the factory make
 * the connector for that route and gives it to the new screen, replacing the one before. The tests
 * share the global theme, so the fixture puts it back to index 0. Most tests read screens through
 * `item` and `shown`, because an item that is hidden still exists and can be found. Some tests
 * also save pictures, which are written but not compared with anything.
 */
#include "db/access_codes.h"
#include "qml_root.h"
#include "redux/reducers/settings_reducers.h"
#include "redux_fixture.h"
#include "test_util.h"
#include "ui/connectors/code_connectors.h"
#include "ui/connectors/screen_factory.h"
#include "ui/connectors/start_connectors.h"
#include "ui/elements/theme.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace vx {

namespace {

// Records what the screens ask for and carries nothing out. The callbacks passed to
// `registerAccount` and `restore` are dropped, so a registration or restore started in a test
// never finishes or reports progress. The tests use this to look at the running state.
class RecordingStartActions : public StartActions
{
public:
    void initApp() override { ++inits; }
    void registerAccount(QString alias, std::function<void()>) override
    {
        registered.append(alias);
    }
    // Each call becomes one list with the id first and the password second, the order the restore
    // test compares with.
    void restore(QString serverId, QString password, std::function<void(qint64, qint64)>,
                 std::function<void()>) override
    {
        restored.append({ serverId, password });
    }
    void setAccessCode(std::optional<QString> code) override { accessCodes.push_back(code); }
    void setParentControlCode(std::optional<QString>) override { }

    int inits = 0;
    QStringList registered;
    QList<QStringList> restored;
    // Keeps the optional as it came, so a call without a code stays distinct from a call with an
    // empty text.
    std::vector<std::optional<QString>> accessCodes;
};

// Builds a route for whatever name is pushed, so no name has to be registered first. "/restore"
// gives a route whose name and page are both "/restore". The argument is kept in the route, and
// tests read it back from `navigator.top()` to open the next page with it.
std::optional<Route> anyRoute(const QString &name, std::any argument)
{
    Route route;
    route.name = name;
    route.page = name;
    route.argument = std::move(argument);
    return route;
}

// Searches depth first, the root itself before its children, and returns the first match, so with
// equal names the earlier branch wins. Hidden items are found too. `root` must not be null; a name
// that does not occur gives nullptr.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

// Whether the item and all its parents are shown.
bool shown(const QQuickItem *item)
{
    // The walk up is needed for opacity: `isVisible` already takes the parents into account, but
    // an item inside a fully transparent parent still reports its own opacity. A null item skips
    // the loop and counts as shown, so a missing item has to be reported by the lookup, as `item`
    // does.
    for (; item; item = item->parentItem())
        if (!item->isVisible() || item->opacity() == 0)
            return false;
    return true;
}

// One start screen in a window of its own, on a store and a navigator the test prepares.
class StartScreenTest : public test::StoreFixture
{
protected:
    StartScreenTest()
    {
        Theme::instance()->start(0);
        engine.addImportPath(QStringLiteral("qrc:/"));
        // Set before the first push, so that the base route below is already built by `anyRoute`.
        navigator.setRouteFactory(&anyRoute);
        // The bottom route. A test can tell that a screen has left the navigator when this name is
        // on top again, as the lock test does.
        navigator.pushNamed(QStringLiteral("/startupChoise"));
        store.setToast([this](const QString &text) { toasts.append(text); });
        window.resize(800, 600);
        window.show();
    }
    ~StartScreenTest() override
    {
        // The window's content item is only the visual parent and does not own the screen, so it
        // is deleted by hand. This body runs before the members are destroyed, so the engine and
        // the window still exist at this point.
        delete screen;
        Theme::instance()->start(0);
    }

    // Shows the screen of `page` with the connector the factory makes for it.
    QQuickItem *open(const QString &page, std::any argument = {})
    {
        // The old screen takes its connector with it, since the connector is its child. A test
        // that needs two screens at once first moves the pointer out of `screen`, which turns this
        // into a delete of null.
        delete screen;
        // The push comes first because the factory needs the id of the route. Every call therefore
        // adds a route named after the page, on top of whatever the test pushed before.
        const quint64 id = navigator.pushNamed(page, std::move(argument));
        ConnectorBase *connector = factory->create(&navigator, id, nullptr);
        QQmlComponent component(&engine, factory->source(page));
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            // No screen exists yet that could own the connector, so it is deleted here.
            delete connector;
            return nullptr;
        }
        // The connector goes in as an initial property, so bindings already see it while the
        // screen is being created. It is wrapped as a plain QObject pointer, the type the variant
        // then holds.
        QObject *made = component.createWithInitialProperties(
            { { QStringLiteral("connector"), QVariant::fromValue<QObject *>(connector) } });
        screen = qobject_cast<QQuickItem *>(made);
        EXPECT_TRUE(screen) << component.errorString().toStdString();
        if (!screen)
            return nullptr;
        // From here the connector lives as long as the screen. The factory's result may be null,
        // hence the check.
        if (connector)
            connector->setParent(screen);
        screen->setParentItem(window.contentItem());
        screen->setSize(window.size());
        // A picture needs an exposed window, and key presses need an active one to reach the item
        // with the focus.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return screen;
    }
    // A missing item is reported with its name but does not stop the test. The caller gets nullptr
    // and must check before using it where that matters.
    QQuickItem *item(const char *name) const
    {
        QQuickItem *found = findItem(screen, QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // Clicks the centre of the item through the window, so the press takes the normal route to
    // whatever lies at that point. An item of 100 by 40 at scene position (50, 20) is clicked at
    // (100, 40). A failed assertion leaves only this method, not the test that called it.
    void click(const char *name)
    {
        QQuickItem *target = item(name);
        ASSERT_TRUE(target);
        QTest::mouseClick(
            &window, Qt::LeftButton, {},
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    void grab(const QString &name)
    {
        // The folder is made below the working directory of the test run. `mkpath` also succeeds
        // when it already exists.
        const QString dir = QDir::current().absoluteFilePath(QStringLiteral("screens"));
        QDir().mkpath(dir);
        EXPECT_TRUE(window.grabWindow().save(dir + QLatin1Char('/') + name)) << name.toStdString();
    }
    // Handles the events pending now and does not wait for later ones. Results that take time need
    // `qWaitFor`.
    static void settle() { QCoreApplication::processEvents(); }
    // A prepared state that the connectors see at once.
    void replaceState(AppState state)
    {
        // Replaces the whole state, not single fields, so callers start from a copy of
        // `store.state()` and change that.
        store.dispatch(test::ReplaceStateReducer({ .replacement = std::move(state) }));
    }
    // The named item that has the keyboard focus: the focused item or its nearest named
    // ancestor.
    QString focused() const
    {
        for (QQuickItem *at = window.activeFocusItem(); at; at = at->parentItem())
            if (!at->objectName().isEmpty())
                return at->objectName();
        return {};
    }
    // Whether the ring of the focused item shows.
    bool ringShown() const
    {
        // The search widens by one ancestor at a time, so the ring nearest to the focused item
        // decides, even when it is a sibling of that item. `findItem` also returns a hidden ring,
        // so its visibility is the actual answer.
        for (QQuickItem *at = window.activeFocusItem(); at; at = at->parentItem())
            if (QQuickItem *ring = findItem(at, QStringLiteral("focusRing")))
                return ring->isVisible();
        return false;
    }
    // Qt's key helpers type whole texts into widgets only.
    void typeText(const QString &text)
    {
        // `toLatin1` limits the texts to Latin-1 characters; others turn into a zero.
        for (const QChar c : text)
            QTest::keyClick(&window, c.toLatin1());
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::shared_ptr<RecordingStartActions> actions = std::make_shared<RecordingStartActions>();
    Navigator navigator;
    // Declared after `actions`, because members are initialised in order of declaration and the
    // context uses that pointer. The document source gives the same short text for every path, and
    // the tests look for its words.
    std::unique_ptr<ScreenFactory> factory = std::make_unique<ScreenFactory>(ScreenContext {
        .store = &store, .actions = actions, .documents = [](QString) -> QCoro::Task<QString> {
            co_return QStringLiteral("<h3>Terms</h3><p>Plain words.</p>");
        } });
    // The current screen, deleted by the next `open` or by the destructor. Null until a screen is
    // shown.
    QQuickItem *screen = nullptr;
    QStringList toasts;
};

// Tries the indexes 0 to 35 in order and returns the first theme that is dark and has no gradient.
// The search changes the shared theme as it goes, so the caller must start the theme it wants
// afterwards.
int firstDarkTheme()
{
    for (int i = 0; i < 36; ++i) {
        Theme::instance()->setThemeIndex(i);
        if (Theme::instance()->dark() && !Theme::instance()->gradient())
            return i;
    }
    // Returned when no index matched; the theme is then left at 35.
    return 1;
}

} // namespace

// Nine pages in two themes make 18 pictures. The test fails when a page does not load or a picture
// cannot be saved; how it looks is left to the eye.
TEST_F(StartScreenTest, EveryStartScreenRendersInALightAndADarkTheme)
{
    const int dark = firstDarkTheme();
    struct Case
    {
        const char *page;
        std::any argument;
        const char *file;
    };
    const Case cases[] = {
        { "RootConnector", {}, "splash" },
        { "StartPageConnector", {}, "start_choice" },
        { "RegistrationPage", RegistrationPageParams {}, "registration" },
        { "ConfirmAgreementsPage", ConfirmAgreementsPageParams {}, "agreements" },
        { "Agreement", AgreementParams { .title = QStringLiteral("Terms of use") }, "agreement" },
        { "RestorePage", RestorePageParams {}, "restore" },
        { "CheckAccessConnector", CheckAccessConnectorParams { .canLeave = true }, "lock" },
        { "ChangeAccessConnector", {}, "change_code" },
        { "IdleScreenConnector", {}, "idle_welcome" },
    };
    for (const auto &[name, index] : { std::pair { "light", 0 }, std::pair { "dark", dark } }) {
        // The theme is set before the pages are opened, so each is created in it.
        Theme::instance()->start(index);
        for (const Case &c : cases) {
            ASSERT_TRUE(open(QString::fromLatin1(c.page), c.argument)) << c.page;
            // The file joins page and theme, as in "splash_light.png".
            grab(QStringLiteral("%1_%2.png")
                     .arg(QString::fromLatin1(c.file), QString::fromLatin1(name)));
        }
    }
}

TEST_F(StartScreenTest, SplashStartsTheProgramAndStartChoiceOpensBothPages)
{
    open(QStringLiteral("RootConnector"));
    EXPECT_EQ(actions->inits, 1);
    EXPECT_EQ(item("productName")->property("text").toString(), QStringLiteral("Vantrelux"));
    EXPECT_FALSE(shown(item("substrate"))) << "no panel on the splash at start";
    EXPECT_TRUE(
        item("versionLine")->property("text").toString().startsWith(QStringLiteral("Version ")));

    open(QStringLiteral("StartPageConnector"));
    EXPECT_EQ(item("question")->property("text").toString(),
              QStringLiteral("Do you already have a Vantrelux ID?"));
    // Both buttons can be clicked in turn because the test window does not follow the navigator:
    // the first click pushes a route, but the start choice stays on show.
    click("restoreButton");
    EXPECT_EQ(navigator.top()->name, QStringLiteral("/restore"));
    click("registerButton");
    EXPECT_EQ(navigator.top()->name, QStringLiteral("/registration"));
}

TEST_F(StartScreenTest, AboutPageShowsThePanelAndOpensTheAgreements)
{
    open(QStringLiteral("About"));
    EXPECT_TRUE(shown(item("substrate")));
    EXPECT_EQ(actions->inits, 0) << "the about page starts nothing";
    EXPECT_TRUE(shown(item("link_licenceAgreement")));
    click("link_termsOfUse");
    // Must hold before the cast below, which throws when the argument has another type.
    ASSERT_EQ(navigator.top()->name, QStringLiteral("/agreement"));
    const auto params = std::any_cast<AgreementParams>(navigator.top()->argument);
    EXPECT_EQ(params.title, QStringLiteral("Terms of use"));
    EXPECT_EQ(params.textPath, QStringLiteral("terms_of_use/terms_of_use_"));
    grab(QStringLiteral("about_light.png"));

    // Uses the very parameters the link produced, so the link and the page are checked as one
    // chain. The page gets a route of its own above "/agreement", and closing it takes away only
    // that one.
    open(QStringLiteral("Agreement"), params);
    EXPECT_TRUE(
        item("documentText")->property("text").toString().contains(QStringLiteral("Plain words.")));
    click("closeButton");
    settle();
    EXPECT_EQ(navigator.top()->name, QStringLiteral("/agreement")) << "the about page's route";
}

TEST_F(StartScreenTest, RegistrationShowsContinueOnlyForANameAndRegistersAfterTheAgreements)
{
    StartPageConnector start(&store, actions, &navigator);
    // Pushes the route together with its argument, so the page below runs with what the program
    // would pass, not with empty parameters.
    start.openRegistration();
    open(QStringLiteral("RegistrationPage"), navigator.top()->argument);
    EXPECT_FALSE(shown(item("continueButton")));
    // Spaces alone do not count as a name. With the next input the field holds "   Ann  ", and the
    // registration below must still get "Ann".
    typeText(QStringLiteral("   "));
    EXPECT_FALSE(shown(item("continueButton")));
    typeText(QStringLiteral("Ann  "));
    EXPECT_TRUE(shown(item("continueButton")));
    click("continueButton");
    ASSERT_EQ(navigator.top()->name, QStringLiteral("/confirmAgreements"));

    // The page below stays alive while the agreements lie above it, as in the window.
    QQuickItem *registration = std::exchange(screen, nullptr);
    // `screen` is null now, so this does not delete the registration page. The argument again
    // comes from the route the page below has pushed.
    open(QStringLiteral("ConfirmAgreementsPage"), navigator.top()->argument);
    click("registerButton");
    EXPECT_TRUE(actions->registered.isEmpty()) << "not before the box is ticked";
    click("agreeBox");
    click("registerButton");
    EXPECT_EQ(actions->registered, QStringList { QStringLiteral("Ann") });
    // The recorder never reports an end, so the button stays in its running state, without a text.
    EXPECT_TRUE(item("registerButton")->property("text").toString().isEmpty())
        << "a running registration shows the load indicator";
    // Taken out of the fixture above, so the test has to delete it; the fixture deletes only the
    // agreements page.
    delete registration;
}

TEST_F(StartScreenTest, RestoreLoadsWithTrimmedValuesAndShowsTheProgress)
{
    StartPageConnector start(&store, actions, &navigator);
    start.openRestore();
    open(QStringLiteral("RestorePage"), navigator.top()->argument);
    EXPECT_FALSE(item("loadButton")->property("enabled").toBool());
    click("idField");
    typeText(QStringLiteral(" id-7 "));
    click("passwordField");
    typeText(QStringLiteral("abc"));
    // Three characters are too few for the password, and the fourth enables the button. The id is
    // typed with a space on each side, which must be gone in the recorded call.
    EXPECT_FALSE(item("loadButton")->property("enabled").toBool());
    typeText(QStringLiteral("d"));
    EXPECT_TRUE(item("loadButton")->property("enabled").toBool());
    click("loadButton");
    ASSERT_EQ(actions->restored.size(), 1);
    EXPECT_EQ(actions->restored[0],
              (QStringList { QStringLiteral("id-7"), QStringLiteral("abcd") }));
    EXPECT_TRUE(shown(item("progressText")));
    // No progress callback is ever called, so the text stays at its first value.
    EXPECT_EQ(item("progressText")->property("text").toString(), QStringLiteral("0%"));
    grab(QStringLiteral("restore_progress_light.png"));
}

TEST_F(StartScreenTest, LockScreenTakesTypedDigitsAndUnlocksOnTheRightCode)
{
    using namespace std::chrono_literals;
    // The setting holds the hash and not the code itself, so it is computed first and then stored
    // under the key below.
    const QString hash = test::await(access_codes::hash(QStringLiteral("2468")));
    store.dispatch(UpdateUserSettingsItemReducer(
        { .key = QStringLiteral("accessCode"), .value = hash.toStdString() }));
    int unlocked = 0;
    open(QStringLiteral("CheckAccessConnector"),
         CheckAccessConnectorParams { .canLeave = false, .onSuccess = [&] {
                                         ++unlocked;
                                     } });
    EXPECT_FALSE(shown(item("backArrow"))) << "a lock that may not be left has no back arrow";
    EXPECT_EQ(item("prompt")->property("text").toString(), QStringLiteral("Enter access code"));

    typeText(QStringLiteral("1357"));
    // The fixture's clock moves only by hand. The wait after it runs the real event loop for up to
    // 10 seconds, so a result that does not come at once is still caught.
    clock.advance(700ms);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toasts.isEmpty(); }, 10000));
    EXPECT_EQ(toasts, QStringList { QStringLiteral("Wrong access code, try again") });

    // The first digit is sent as a number pad key and the other three as ordinary ones. Together
    // they give 2468, so both kinds must be accepted.
    QTest::keyClick(&window, Qt::Key_2, Qt::KeypadModifier);
    typeText(QStringLiteral("468"));
    clock.advance(700ms);
    EXPECT_TRUE(QTest::qWaitFor([&] { return unlocked == 1; }, 10000));
    // The lock's own route, pushed by `open`, is gone after unlocking.
    EXPECT_EQ(navigator.top()->name, QStringLiteral("/startupChoise"));
}

TEST_F(StartScreenTest, AFilledDropHasOneColourInEveryQuadrant)
{
    open(QStringLiteral("CheckAccessConnector"),
         CheckAccessConnectorParams { .canLeave = false, .onSuccess = [] {
                                     } });
    typeText(QStringLiteral("5"));
    // The first slot of the shown row of drops.
    QQuickItem *slot = nullptr;
    // Two rows of drops exist and only a shown one is of use; `item` reports a row that is
    // missing.
    for (QQuickItem *row : { item("firstDots"), item("dots") })
        if (row && shown(row))
            slot = findItem(row, QStringLiteral("slot0"));
    ASSERT_TRUE(slot && !slot->childItems().isEmpty());
    QQuickItem *drop = slot->childItems().constFirst();
    const qreal size = slot->property("size").toReal();
    ASSERT_GT(size, 16) << "a typed digit fills its slot";
    // The drop grows to its size, so the picture has to wait. Taken earlier, the sample points
    // could lie outside it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return drop->width() == size; }, 5000));

    // One point inside each quadrant around the centre: the square corner lies in one of them,
    // and every point stays inside the drop at any angle of its turn.
    const QImage image = window.grabWindow();
    const QPointF centre = slot->mapToScene(QPointF(slot->width() / 2, slot->height() / 2));
    // A quarter of the size keeps the points inside a round drop. With size 40 they lie 10 to the
    // side and 10 up or down, about 14 from the centre, where the radius is 20.
    const qreal step = size / 4;
    QList<QColor> colours;
    for (const QPointF offset :
         { QPointF(-step, -step), QPointF(step, -step), QPointF(-step, step), QPointF(step, step) })
        colours.append(image.pixelColor((centre + offset).toPoint()));
    // The point compared with lies a full size right of the centre, half a size beyond the edge.
    // Without this check, a drop that was not drawn would pass as having one colour.
    EXPECT_NE(colours.constFirst(), image.pixelColor((centre + QPointF(size, 0)).toPoint()))
        << "the drop is drawn";
    // Lightness runs from 0 to 255, and a difference of 2 is allowed.
    for (const QColor &colour : colours)
        EXPECT_LE(std::abs(colour.lightness() - colours.constFirst().lightness()), 2)
            << colour.name().toStdString() << " against "
            << colours.constFirst().name().toStdString();
}

TEST_F(StartScreenTest, ChangingTheCodeTakesTwoEqualEntries)
{
    using namespace std::chrono_literals;
    // An extra route, so that the end of the test can tell a return to the settings from a return
    // to the base route.
    navigator.pushNamed(QStringLiteral("/settings"));
    open(QStringLiteral("ChangeAccessConnector"));
    EXPECT_TRUE(shown(item("backArrow")));
    // The fourth digit moves on to the second entry at once, without the clock. Only the end of
    // the second entry needs the 700 ms.
    typeText(QStringLiteral("1111"));
    EXPECT_EQ(item("prompt")->property("text").toString(), QStringLiteral("repeat access code"));
    EXPECT_TRUE(shown(item("firstDots")));
    typeText(QStringLiteral("1111"));
    clock.advance(700ms);
    settle();
    EXPECT_EQ(actions->accessCodes, std::vector<std::optional<QString>> { QStringLiteral("1111") });
    EXPECT_EQ(toasts, QStringList { QStringLiteral("Access code was set up") });
    EXPECT_EQ(navigator.top()->name, QStringLiteral("/settings"));
}

TEST_F(StartScreenTest, IdleScreenWelcomesAUserWithoutContactsThenShowsTheStatus)
{
    // A copy the test keeps and extends, so the second replacement still holds the alias.
    AppState state = store.state();
    state.user.alias = QStringLiteral("Ann");
    replaceState(state);
    open(QStringLiteral("IdleScreenConnector"));
    EXPECT_TRUE(shown(item("welcomeDialog")));
    EXPECT_FALSE(shown(item("statusChip"))) << "the dialog comes first, even while disconnected";
    click("closeButton");
    EXPECT_FALSE(shown(item("welcomeDialog")));
    EXPECT_TRUE(shown(item("statusChip")));
    grab(QStringLiteral("idle_status_light.png"));

    // A contact removes the dialog on its own.
    open(QStringLiteral("IdleScreenConnector"));
    state.contactList = state.contactList.withAllContacts(
        { ContactRef(test::person(QStringLiteral("p1"), QStringLiteral("Bo"))) });
    // The screen is already open, so this checks that a change in the store reaches it, not just
    // the state it started with.
    replaceState(state);
    EXPECT_FALSE(shown(item("welcomeDialog")));
}

TEST_F(StartScreenTest, DisclaimerContinuesOnlyWhileTheTermsAreAccepted)
{
    // Owned by the screen, as the screens' connectors are.
    auto missing = std::make_unique<DocumentConnector>(
        &store, AgreementParams { .title = QStringLiteral("User agreement") }, nullptr, &navigator);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Vantrelux/Start/Disclaimer.qml")));
    screen = test::createRoot<QQuickItem>(
        component,
        { { QStringLiteral("connector"), QVariant::fromValue<QObject *>(missing.get()) } });
    // The unique pointer owns the connector until the screen exists; then the ownership passes to
    // the screen, and the fixture deletes both together.
    missing.release()->setParent(screen);
    screen->setParentItem(window.contentItem());
    screen->setSize(window.size());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The signal is declared in QML and has no C++ member to point to, so the spy takes it by its
    // text signature.
    QSignalSpy accepted(screen, SIGNAL(accepted()));
    EXPECT_TRUE(shown(item("loadIndicator"))) << "a text no source has keeps it turning";
    grab(QStringLiteral("disclaimer_light.png"));
    EXPECT_FALSE(item("continueButton")->property("enabled").toBool());
    // A click on the disabled button, which must do nothing. The count of 0 further down covers
    // this click and the one after the box is unticked.
    click("continueButton");
    click("agreeBox");
    EXPECT_TRUE(item("continueButton")->property("enabled").toBool());
    click("agreeBox");
    EXPECT_FALSE(item("continueButton")->property("enabled").toBool()) << "unticked again";
    click("continueButton");
    EXPECT_EQ(accepted.count(), 0);
    click("agreeBox");
    click("continueButton");
    EXPECT_EQ(accepted.count(), 1);
}

// Tab walks every start form in reading order, and the focused item shows its ring; a picture
// of each form shows the ring on one of its stops.
TEST_F(StartScreenTest, TabWalksEachFormInReadingOrderWithAVisibleRing)
{
    struct Case
    {
        const char *page;
        std::any argument;
        QStringList order; // the focus after each Tab, from where the form starts
        const char *picture;
        int ringAt; // the Tab after which the picture is taken
    };
    // Most lists end on a stop they have named before, or on the field the form starts in, which
    // shows that the walk closes into a ring. An empty registration form has no stop for its
    // hidden continue button, and the restore form skips its disabled load button.
    const Case cases[] = {
        { "StartPageConnector",
          {},
          { "restoreButton", "registerButton", "restoreButton" },
          "start_choice_focus_light.png",
          1 },
        { "RegistrationPage",
          RegistrationPageParams {},
          { "backButton", "nicknameField" },
          "registration_focus_light.png",
          2 },
        { "ConfirmAgreementsPage",
          ConfirmAgreementsPageParams {},
          { "termsLink", "licenceLink", "agreeBox", "backButton", "termsLink" },
          "agreements_focus_light.png",
          3 },
        { "RestorePage",
          RestorePageParams {},
          { "passwordField", "eyeButton", "backButton", "idField" },
          "restore_focus_light.png",
          1 },
        { "CheckAccessConnector",
          CheckAccessConnectorParams { .canLeave = true },
          { "backArrow", "backArrow" },
          "lock_focus_light.png",
          1 },
        { "Agreement",
          AgreementParams { .title = QStringLiteral("Terms of use") },
          { "closeButton", "closeButton" },
          "agreement_focus_light.png",
          1 },
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(open(QString::fromLatin1(c.page), c.argument)) << c.page;
        QStringList order;
        for (qsizetype i = 0; i < c.order.size(); ++i) {
            QTest::keyClick(&window, Qt::Key_Tab);
            order << focused();
            EXPECT_TRUE(ringShown()) << c.page << " at " << focused().toStdString();
            // `ringAt` counts Tabs from 1 and `i` from 0.
            if (i + 1 == c.ringAt)
                grab(QString::fromLatin1(c.picture));
        }
        EXPECT_EQ(order, c.order) << c.page;
        // Shift+Tab walks back.
        if (c.order.size() > 2) {
            // Qt reports Shift+Tab as a key of its own, Backtab. One step back from the last stop
            // is the last but one in the list: for the restore form, "backButton" before
            // "idField". Lists of two entries are left out.
            QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_EQ(focused(), c.order[c.order.size() - 2]) << c.page;
        }
    }
}

// Enter presses the form's default button unless the focused button takes it; Space ticks the
// box; Escape goes back.
TEST_F(StartScreenTest, EnterSpaceAndEscapeOnTheForms)
{
    StartPageConnector start(&store, actions, &navigator);
    start.openRegistration();
    open(QStringLiteral("RegistrationPage"), navigator.top()->argument);
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_NE(navigator.top()->name, QStringLiteral("/confirmAgreements")) << "nothing to continue";
    typeText(QStringLiteral("Ann"));
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_EQ(navigator.top()->name, QStringLiteral("/confirmAgreements"));

    // The page below stays, hidden, as in the window.
    QQuickItem *registration = std::exchange(screen, nullptr);
    // A hidden item cannot keep the active focus, so the keys below go to the agreements page.
    registration->setVisible(false);
    open(QStringLiteral("ConfirmAgreementsPage"), navigator.top()->argument);
    // Three Tabs pass the two links and reach the box.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_EQ(focused(), QStringLiteral("agreeBox"));
    // Return on the focused box does not tick it but goes to the default button, which refuses
    // while the box is empty. Space then ticks it, and the same key registers.
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(actions->registered.isEmpty()) << "not before the box is ticked";
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_TRUE(item("agreeBox")->property("checked").toBool());
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(actions->registered, QStringList { QStringLiteral("Ann") });

    // Escape leaves the agreements, then the registration.
    const qsizetype depth = navigator.depth();
    // Each Escape takes one route off. The depth is waited for, as the page need not leave at
    // once.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return navigator.depth() == depth - 1; }, 5000));
    delete screen;
    // Hands the registration page back to the fixture, which deletes it at the end.
    screen = registration;
    registration->setVisible(true);
    // Keys go to the item with the active focus, and the page lost it when it was hidden.
    registration->forceActiveFocus();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return navigator.depth() == depth - 2; }, 5000));
}

// The measures the start screens take from their Parts, and where their items sit.
TEST_F(StartScreenTest, WidthsPlacesAndTheCursorBesideTheHint)
{
    // The splash at start is centred in the whole window, its title bar over it.
    open(QStringLiteral("RootConnector"));
    QQuickItem *logo = item("logo");
    const QPointF logoTop = logo->mapToScene(QPointF(logo->width() / 2, 0));
    EXPECT_NEAR(logoTop.x(), window.width() / 2.0, 1);
    // With the window 600 high, the logo starts at 180.
    EXPECT_DOUBLE_EQ(logoTop.y(), window.height() * 0.3);
    EXPECT_TRUE(shown(item("titleBar")));

    // The restore password field is 0.6 of the right panel: 550 at least, else the window
    // less the 270 of the chat list.
    for (const int width : { 800, 1100 }) {
        window.resize(width, 600);
        open(QStringLiteral("RestorePage"), RestorePageParams {});
        QQuickItem *password = item("passwordField");
        // At 800 the rest is 530, so the minimum of 550 counts and the field is 330 wide. At 1100
        // the rest is 830, which gives 498. The next check wants it centred in the window, at 400
        // and at 550.
        EXPECT_DOUBLE_EQ(password->width(), 0.6 * std::max(550, width - 270)) << width;
        EXPECT_DOUBLE_EQ(password->mapToScene(QPointF(password->width() / 2, 0)).x(), width / 2.0)
            << width;
    }
    // Back to the fixture's size, which the checks below work with.
    window.resize(800, 600);

    // On the empty centred field the cursor stands left of the hint, not through it.
    open(QStringLiteral("RegistrationPage"), RegistrationPageParams {});
    QQuickItem *hint = findItem(item("nicknameField"), QStringLiteral("hint"));
    QQuickItem *cursor = findItem(item("nicknameField"), QStringLiteral("cursor"));
    ASSERT_TRUE(hint && cursor);
    // The cursor is not always visible, so the test waits until it is.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cursor->isVisible(); }, 5000));
    EXPECT_LE(cursor->mapToScene(QPointF(cursor->width(), 0)).x(),
              hint->mapToScene(QPointF(0, 0)).x());
    typeText(QStringLiteral("A"));
    // At 800 wide, the cursor must stand right of 390. The 10 leave room around the middle, where
    // a single letter is centred.
    EXPECT_GT(cursor->mapToScene(QPointF(0, 0)).x(), window.width() / 2.0 - 10)
        << "with text it follows the text";

    // The welcome dialog has the dialog frame's 460.
    AppState state = store.state();
    state.user.alias = QStringLiteral("Ann");
    replaceState(state);
    open(QStringLiteral("IdleScreenConnector"));
    EXPECT_EQ(item("welcomeDialog")->width(), 460);
}

// A long agreement scrolls in its own area between the logo and the close button, with a scroll
// bar right of the text; the arrow keys scroll it.
TEST_F(StartScreenTest, ALongAgreementScrollsClearOfTheLogoAndTheCloseButton)
{
    // Sixty paragraphs are far more than the window can show, so the text has to scroll.
    QString long_;
    for (int i = 0; i < 60; ++i)
        long_ += QStringLiteral("<p>Paragraph %1 of the terms, long enough to wrap.</p>").arg(i);
    // Replaced before the page is opened, as the factory hands the document source to the
    // connector. The source holds its own copy of the text.
    factory = std::make_unique<ScreenFactory>(ScreenContext {
        .store = &store, .actions = actions, .documents = [long_](QString) -> QCoro::Task<QString> {
            co_return long_;
        } });
    open(QStringLiteral("Agreement"), AgreementParams { .title = QStringLiteral("Terms of use") });
    // The height of the text is known only once it has loaded, and the scroll bar depends on it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !screen->property("connector").value<QObject *>()->property("loading").toBool();
        },
        5000));
    QQuickItem *bar = item("scrollBar");
    ASSERT_TRUE(bar && shown(bar));
    // Scene coordinates make items with different parents comparable.
    const auto rect = [](QQuickItem *of) {
        return QRectF(of->mapToScene(QPointF(0, 0)), of->size());
    };
    const QRectF area = rect(item("documentArea"));
    EXPECT_GE(area.top(), rect(item("logo")).bottom() + 8) << "clear of the logo";
    EXPECT_LE(area.bottom(), rect(item("closeButton")).top() - 8) << "clear of the close button";
    EXPECT_GE(rect(bar).left(), rect(item("documentText")).right()) << "beside the text";
    EXPECT_LE(rect(bar).right(), window.width() - 8.0);
    QQuickItem *thumb = item("scrollThumb");
    const qreal top = thumb->y();
    // Sent without a click first, so the page must take the scroll keys as soon as it is open.
    QTest::keyClick(&window, Qt::Key_PageDown);
    EXPECT_GT(thumb->y(), top) << "Page Down scrolls";
    grab(QStringLiteral("agreement_scroll_light.png"));
}

} // namespace vx
