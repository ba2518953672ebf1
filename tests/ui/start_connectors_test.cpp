/*
 * Tests the connectors behind the start, registration, restore, document, idle and code screens
 * without any QML. Each connector gets a store, a navigator and mostly a recorder in place of the
 * real actions; the tests call its methods as a screen would and then look at the recorder, the
 * navigator's top route and the toasts. A screen's way out is queued, so the event loop has to run
 * before the route is gone. Callbacks kept by the recorder let a test decide when an action fails
 * or progresses. The last test walks through the route pages and checks which connector the
 * factory makes for each.
 */
#include "db/access_codes.h"
#include "modules/service_registry.h"
#include "redux/reducers/settings_reducers.h"
#include "redux_fixture.h"
#include "test_util.h"
#include "ui/connectors/code_connectors.h"
#include "ui/connectors/screen_factory.h"
#include "ui/connectors/start_connectors.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace vx {

namespace {

// Records what the screens set off.
class RecordingStartActions : public StartActions
{
public:
    void initApp() override { ++inits; }
    // Keeps the failure callback and never calls it, so the registration counts as running until
    // the test fails it by hand.
    void registerAccount(QString alias, std::function<void()> onFailure) override
    {
        registered.append(alias);
        registerFailure = std::move(onFailure);
    }
    // As with the registration, nothing is restored: the test plays the server's part through the
    // two kept callbacks.
    void restore(QString serverId, QString password, std::function<void(qint64, qint64)> onProgress,
                 std::function<void()> onFailure) override
    {
        restored.append({ serverId, password });
        restoreProgress = std::move(onProgress);
        restoreFailure = std::move(onFailure);
    }
    // An empty optional stands for removing the code, so it is recorded as an entry of its own and
    // can be told from no call at all.
    void setAccessCode(std::optional<QString> code) override { accessCodes.push_back(code); }
    void setParentControlCode(std::optional<QString> code) override { parentCodes.push_back(code); }

    int inits = 0;
    QStringList registered;
    std::function<void()> registerFailure;
    QList<QStringList> restored;
    std::function<void(qint64, qint64)> restoreProgress;
    std::function<void()> restoreFailure;
    std::vector<std::optional<QString>> accessCodes;
    std::vector<std::optional<QString>> parentCodes;
};

// The window's readiness, which the bound starter waits for.
struct WindowReady
{
};

struct CountingStarter : AppStarter
{
    // Each run leaves its flag, so the list shows both how often the starter ran and with what.
    void initApp(bool postRestore) override { runs.push_back(postRestore); }
    std::vector<bool> runs;
    // What the registry's factory hands out.
    static inline std::shared_ptr<CountingStarter> bound;
};

// A navigator whose routes carry their names as pages, as the route table makes them.
std::optional<Route> anyRoute(const QString &name, std::any argument)
{
    // Accepts any name, so a push never fails here, and hands the argument on in the type it was
    // given.
    Route route;
    route.name = name;
    route.page = name;
    route.argument = std::move(argument);
    return route;
}

class StartConnectorsTest : public test::StoreFixture
{
protected:
    StartConnectorsTest()
    {
        // Has to come before the first push by name, since the factory is what turns a name into a
        // route.
        navigator.setRouteFactory(&anyRoute);
        // The first route, at depth 1. A screen opened by a test lies at depth 2 and returns to
        // this one.
        navigator.pushNamed(QStringLiteral("/startupChoise"));
        // The lambda holds this fixture, and the collected texts are compared as a whole list, so
        // an unexpected extra toast fails the test too.
        store.setToast([this](const QString &text) { toasts.append(text); });
    }
    // Lets the navigation queued by a screen's handler happen.
    static void settle() { QCoreApplication::processEvents(); }
    // A prepared state that the connectors see at once.
    void replaceState(AppState state)
    {
        // Replaces the whole state in one dispatch. The caller passes a copy and may go on
        // changing its own.
        store.dispatch(test::ReplaceStateReducer({ .replacement = std::move(state) }));
    }
    template<typename T> T topArgument() const
    {
        // The type has to be exactly the one that was pushed; any other throws std::bad_any_cast
        // and fails the test.
        return std::any_cast<T>(navigator.top()->argument);
    }
    void setSetting(const char *key, nlohmann::ordered_json value)
    {
        store.dispatch(UpdateUserSettingsItemReducer(
            { .key = QString::fromLatin1(key), .value = std::move(value) }));
    }

    std::shared_ptr<RecordingStartActions> actions = std::make_shared<RecordingStartActions>();
    Navigator navigator;
    QStringList toasts;
};

} // namespace

TEST(StartForms, ValidityOfTheFields)
{
    // One row serves three checks: the id of a restore follows the same rule as a nickname.
    struct Case
    {
        const char *text;
        bool nickname;
        bool password;
    };
    // Lengths count without the space around the text. A name needs one character, so the lone x
    // is enough; a password needs four, so "abc" within spaces is refused and "abcd" within spaces
    // passes.
    const Case cases[] = {
        { "", false, false },         { "   ", false, false }, { "ann", true, false },
        { "  abc  ", true, false },   { "abcd", true, true },  { " abcd ", true, true },
        { "\t\n x \n", true, false },
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(start_forms::nicknameValid(text), c.nickname) << c.text;
        EXPECT_EQ(start_forms::idValid(text), c.nickname) << c.text;
        EXPECT_EQ(start_forms::passwordValid(text), c.password) << c.text;
    }
    // An unknown or empty total shows no wild figure.
    EXPECT_EQ(start_forms::progressPercent(50, 200), 25);
    // A total of -1 or 0 gives 0 percent, which also avoids a division by zero. More received than
    // announced, 300 of 200, is cut from 150 to 100.
    EXPECT_EQ(start_forms::progressPercent(50, -1), 0);
    EXPECT_EQ(start_forms::progressPercent(50, 0), 0);
    EXPECT_EQ(start_forms::progressPercent(300, 200), 100);
}

TEST_F(StartConnectorsTest, SplashStartsTheProgramOnceAndShowsTheBuildOnlyWhenThereIsOne)
{
    // Two calls on the same connector must reach the actions once.
    RootConnector root(&store, actions);
    root.onInit();
    root.onInit();
    EXPECT_EQ(actions->inits, 1);

    // The build is left out both when it is empty and when it is "0".
    EXPECT_EQ(RootConnector::versionLine(QStringLiteral("1.2.3"), QString()),
              QStringLiteral("Version 1.2.3"));
    EXPECT_EQ(RootConnector::versionLine(QStringLiteral("1.2.3"), QStringLiteral("0")),
              QStringLiteral("Version 1.2.3"));
    EXPECT_EQ(RootConnector::versionLine(QStringLiteral("1.2.3"), QStringLiteral("12")),
              QStringLiteral("Version 1.2.3 build 12"));
}

// The splash's start waits for the bound starter and runs it once per window's actions, however
// often a splash asks (the splash shown again, "/start" entered again).
TEST_F(StartConnectorsTest, SplashStartsTheBoundStarterOncePerWindowOnlyOnceItIsReady)
{
    auto &registry = ServiceRegistry::instance();
    // The registry is shared by the whole process, so it is emptied before and after: a starter
    // left by another test would spoil the counts.
    registry.reset();
    const auto starter = std::make_shared<CountingStarter>();
    CountingStarter::bound = starter;

    // Without a starter the splash stays.
    const std::shared_ptr<StartActions> unbound = dispatchingStartActions(&store);
    // Nothing is registered yet, so this request has nobody to run. The count further down shows
    // that it is not made up for later either.
    unbound->initApp();

    // The factory of the starter depends on the window's readiness, so the registry does not hand
    // the starter out before that is registered.
    registry.registerSingletonAsync<AppStarter, WindowReady>(
        []() -> QCoro::Task<std::shared_ptr<AppStarter>> { co_return CountingStarter::bound; });
    const std::shared_ptr<StartActions> first = dispatchingStartActions(&store);
    RootConnector splash(&store, first);
    splash.onInit();
    // A second splash on the same actions, so its request has to be merged with the first one's.
    RootConnector again(&store, first);
    again.onInit();
    // Gives a starter that came too early the chance to run before the check that none did.
    QCoreApplication::processEvents();
    EXPECT_TRUE(starter->runs.empty()) << "nothing starts before the window is ready";

    // The missing dependency. From here the pending request can be served.
    registry.registerSingleton(std::make_shared<WindowReady>());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !starter->runs.empty(); }, 5000));
    // Asked again after the run, the same actions must not start the program a second time.
    first->initApp();
    QCoreApplication::processEvents();
    // Exactly one run for three requests, and it is not a start after a restore.
    EXPECT_EQ(starter->runs, std::vector<bool> { false });

    // A later window of the process starts once more.
    const std::shared_ptr<StartActions> second = dispatchingStartActions(&store);
    // New actions bring a new allowance of one run, whatever the first ones have used up; the
    // second call here adds nothing.
    second->initApp();
    second->initApp();
    EXPECT_TRUE(QTest::qWaitFor([&] { return starter->runs.size() > 1; }, 5000));
    // Another round of the event loop, so that a surplus run would show up in the list before it
    // is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(starter->runs, (std::vector<bool> { false, false }));
    registry.reset();
    // The static would otherwise keep the starter alive beyond this test.
    CountingStarter::bound.reset();
}

TEST_F(StartConnectorsTest, RegistrationRegistersTheTrimmedNameOfTheFieldWhenConfirmed)
{
    StartPageConnector start(&store, actions, &navigator);
    start.openRegistration();
    ASSERT_EQ(navigator.top()->name, QStringLiteral("/registration"));
    // Built from the argument that the start page pushed, so the hand-over between the two screens
    // is tested along with the screen.
    RegistrationPageConnector registration(&store, topArgument<RegistrationPageParams>(),
                                           &navigator);

    // Only white space is left empty by the trimming, so the top route stays the registration at
    // depth 2.
    registration.setNickname(QStringLiteral("   "));
    registration.proceed();
    EXPECT_EQ(navigator.depth(), 2) << "a blank name goes nowhere";

    registration.setNickname(QStringLiteral(" Ann "));
    registration.proceed();
    ASSERT_EQ(navigator.top()->name, QStringLiteral("/confirmAgreements"));
    ConfirmAgreementsConnector confirm(&store, topArgument<ConfirmAgreementsPageParams>(),
                                       &navigator);
    // The field changed while the agreements lay above it: its text then counts.
    registration.setNickname(QStringLiteral("  Ann Lee\t"));

    // The agreement box starts unticked, and a press in that state is dropped without a message.
    confirm.registerAccount();
    EXPECT_TRUE(actions->registered.isEmpty()) << "not before the box is ticked";
    confirm.setAgreed(true);
    EXPECT_TRUE(confirm.canRegister());
    confirm.registerAccount();
    // The second press comes while the first registration is still running, so the list below
    // holds a single name.
    confirm.registerAccount();
    EXPECT_EQ(actions->registered, QStringList { QStringLiteral("Ann Lee") });
    EXPECT_TRUE(confirm.processing());
    EXPECT_FALSE(confirm.canRegister()) << "no second press while it runs";
    // The box and the running registration are two separate conditions; changing the one must not
    // lift the other.
    confirm.setAgreed(false);
    confirm.setAgreed(true);
    EXPECT_FALSE(confirm.canRegister()) << "ticking again does not enable it";

    QSignalSpy failed(&confirm, &ConfirmAgreementsConnector::failed);
    // Ends the registration as the server's failure would. The screen is told by its signal, the
    // user by a toast, and the button works again with the box still ticked.
    actions->registerFailure();
    EXPECT_EQ(failed.count(), 1);
    EXPECT_FALSE(confirm.processing());
    EXPECT_TRUE(confirm.canRegister());
    EXPECT_EQ(toasts, QStringList { QStringLiteral("No connection to server") });

    confirm.openTermsOfUse();
    // The document opens above the agreements, which stay in the navigator and are found again by
    // going back.
    ASSERT_EQ(navigator.top()->name, QStringLiteral("/agreement"));
    EXPECT_EQ(topArgument<AgreementParams>().textPath,
              QStringLiteral("terms_of_use/terms_of_use_"));
    EXPECT_EQ(topArgument<AgreementParams>().title, QStringLiteral("Terms of use"));
    confirm.back();
    // Without this the agreement would still be on top, since going back is only queued.
    settle();
    EXPECT_EQ(navigator.top()->name, QStringLiteral("/confirmAgreements"));
}

TEST_F(StartConnectorsTest, RestoreSendsTrimmedValuesAndReturnsToTheFormOnFailure)
{
    StartPageConnector start(&store, actions, &navigator);
    start.openRestore();
    ASSERT_EQ(navigator.top()->name, QStringLiteral("/restore"));
    RestorePageConnector restore(&store, topArgument<RestorePageParams>(), &navigator);

    // Blank ids and passwords with fewer than four characters after trimming are refused; " abc "
    // has three.
    EXPECT_FALSE(restore.canLoad(QStringLiteral("  "), QStringLiteral("secret")));
    EXPECT_FALSE(restore.canLoad(QStringLiteral("id"), QStringLiteral(" abc ")));
    // The method checks the values itself and does not rely on a disabled button. The progress of
    // -1 means that the form is shown.
    restore.load(QStringLiteral("id"), QStringLiteral("abc"));
    EXPECT_TRUE(actions->restored.isEmpty());
    EXPECT_EQ(restore.progress(), -1);

    // Only the ends are trimmed; the space inside the password belongs to it and is sent.
    restore.load(QStringLiteral(" 42-id "), QStringLiteral(" pass word "));
    ASSERT_EQ(actions->restored.size(), 1);
    EXPECT_EQ(actions->restored[0],
              (QStringList { QStringLiteral("42-id"), QStringLiteral("pass word") }));
    EXPECT_EQ(restore.progress(), 0) << "the progress shows at once";
    // Valid values, yet dropped, because the progress is no longer -1.
    restore.load(QStringLiteral("42-id"), QStringLiteral("password"));
    EXPECT_EQ(actions->restored.size(), 1) << "one restore at a time";
    // 300 of 1200 is 25 percent.
    actions->restoreProgress(300, 1200);
    EXPECT_EQ(restore.progress(), 25);
    // With an unknown length the figure falls back to 0 and not to -1, which would bring the form
    // back in the middle of loading.
    actions->restoreProgress(600, -1);
    EXPECT_EQ(restore.progress(), 0) << "no length: stays in the progress";
    restore.back();
    settle();
    EXPECT_EQ(navigator.top()->name, QStringLiteral("/restore")) << "no way back while loading";

    // A failure returns to -1, the form, and with it the way back opens again.
    actions->restoreFailure();
    EXPECT_EQ(restore.progress(), -1);
    restore.back();
    settle();
    EXPECT_EQ(navigator.top()->name, QStringLiteral("/startupChoise"));
}

TEST_F(StartConnectorsTest, DocumentsShowTheLoadedTextOrNothing)
{
    struct Case
    {
        const char *name;
        DocumentConnector::Loader loader;
        QString text;
    };
    // The loaders get the text path of the document. The first one returns it behind a mark, so
    // the test sees that the path arrived unchanged.
    const Case cases[] = {
        { "loaded",
          [](QString path) -> QCoro::Task<QString> { co_return QStringLiteral("<p>") + path; },
          QStringLiteral("<p>licence/licence_") },
        { "no source has it",
          [](QString) -> QCoro::Task<QString> {
              // The exception ends up in the task, because the co_return below it makes this
              // lambda a coroutine. The document has to turn it into an empty text.
              throw StateError(QStringLiteral("none"));
              co_return QString();
          },
          QString() },
        { "no loader", nullptr, QString() },
    };
    for (const Case &c : cases) {
        DocumentConnector document(&store,
                                   { .title = QStringLiteral("Licence agreement"),
                                     .textPath = QStringLiteral("licence/licence_") },
                                   c.loader, &navigator);
        // These loaders never suspend, so the document is finished as soon as it is built. A
        // failed or absent loader must not leave it loading for good.
        EXPECT_FALSE(document.loading()) << c.name;
        EXPECT_EQ(document.text(), c.text) << c.name;
    }
}

TEST_F(StartConnectorsTest, IdleScreenFollowsTheContactsAndTheConnection)
{
    AppState state = store.state();
    state.user.alias = QStringLiteral("Ann");
    state.user.serverId = QStringLiteral("srv-1");
    // Before the connector is built, so its first view already has the alias and the server's id.
    replaceState(state);
    IdleScreenConnector idle(&store);
    EXPECT_FALSE(idle.hasContacts());
    EXPECT_FALSE(idle.connected());
    EXPECT_EQ(idle.statusText(), QStringLiteral("No connection to server"));
    EXPECT_TRUE(idle.invitationText().contains(QStringLiteral("srv-1")));

    // Publications are compared with the count so far, as building the connector may have
    // published already.
    const int before = idle.publications();
    state.user.alias = QStringLiteral("Ann Lee");
    replaceState(state);
    EXPECT_EQ(idle.publications(), before) << "the user alone rebuilds nothing";

    state.common.connectionStatus = ConnectionStatus::CONNECTED;
    // The list is replaced by a new one with a single contact; together with the connection it is
    // a change that the screen follows.
    state.contactList = state.contactList.withAllContacts(
        { ContactRef(test::person(QStringLiteral("p1"), QStringLiteral("Bo"))) });
    replaceState(state);
    EXPECT_TRUE(idle.hasContacts());
    EXPECT_TRUE(idle.connected());
    // The alias changed earlier without a rebuild; this rebuild takes it from the current state.
    EXPECT_EQ(idle.userAlias(), QStringLiteral("Ann Lee"));
}

TEST_F(StartConnectorsTest, CodeChecksCompareWithTheStoredHash)
{
    // The settings hold the hash and not the code, so the test makes one with the function of the
    // program.
    const QString hash = test::await(access_codes::hash(QStringLiteral("1234")));
    setSetting("accessCode", hash.toStdString());
    setSetting("unlockWithBiometrics", true);
    // Built after the settings were stored, because the check takes its hash and its biometrics
    // flag from the state at this moment.
    const auto check = accessCodeCheck(&store, &navigator, 1, {});
    EXPECT_TRUE(check->allowBiometrics());
    EXPECT_EQ(check->title(), QStringLiteral("Enter access code"));

    // One digit off at either end, too short, too long and empty. The last entry is a marker for
    // the loop below.
    const char *refused[] = { "1235", "0234", "123", "12345", "", "hash itself" };
    for (const char *code : refused) {
        // The marker is replaced by the stored hash: whoever enters that text must be refused, as
        // it is hashed again like any code.
        const QString entered = QString::fromLatin1(code) == QLatin1String("hash itself")
            ? hash
            : QString::fromLatin1(code);
        EXPECT_FALSE(test::await(check->check(entered))) << code;
    }
    EXPECT_TRUE(test::await(check->check(QStringLiteral("1234"))));

    // No stored code: nothing matches. A parental-control check reads its own setting and
    // offers no biometrics.
    const auto parent = parentControlCodeCheck(&store, &navigator, 1, {});
    // The same code is refused here although the access code matches it, since no parental code is
    // stored. Nor does the biometrics setting carry over.
    EXPECT_FALSE(test::await(parent->check(QStringLiteral("1234"))));
    EXPECT_FALSE(parent->allowBiometrics());
    EXPECT_EQ(parent->title(), QStringLiteral("Enter parent control code"));

    // The codes of the state the screen was built from count.
    setSetting("accessCode", nullptr);
    EXPECT_TRUE(test::await(check->check(QStringLiteral("1234"))));
}

TEST_F(StartConnectorsTest, UnlockClosesTheLockFirstThenRunsTheWorkOnce)
{
    // Notes the navigator's depth at the moment the work runs: 1 means that the lock was gone by
    // then, 2 that it still lay on top.
    std::vector<int> depths;
    const quint64 lock
        = navigator.pushNamed(QStringLiteral("/checkAccessCode"),
                              CheckAccessConnectorParams { .canLeave = false, .onSuccess = [&] {
                                                              depths.push_back(navigator.depth());
                                                          } });
    // The check gets the lock's own route id, so it knows which route to close, and the parameters
    // as they came through the navigator.
    const auto check
        = accessCodeCheck(&store, &navigator, lock,
                          std::any_cast<CheckAccessConnectorParams>(navigator.top()->argument));
    EXPECT_FALSE(check->canCancel());
    // Has to do nothing, although there is a route below: this kind of check goes by canLeave.
    check->cancel();
    settle();
    EXPECT_EQ(navigator.depth(), 2) << "a lock that may not be left stays";

    check->unlock();
    // A second unlock before the queued closing has happened; the work must still run once.
    check->unlock();
    settle();
    EXPECT_EQ(depths, std::vector<int> { 1 });
    EXPECT_EQ(navigator.top()->name, QStringLiteral("/startupChoise"));
}

TEST_F(StartConnectorsTest, ParentalCheckMayBeLeftOnlyWithARouteBelow)
{
    bool ran = false;
    Navigator alone;
    alone.setRouteFactory(&anyRoute);
    // The only route of its navigator, so leaving it would show nothing.
    const quint64 only = alone.pushNamed(QStringLiteral("/checkParentControlCode"));
    const auto first
        = parentControlCodeCheck(&store, &alone, only, { .canLeave = true, .onSuccess = [&] {
                                                            ran = true;
                                                        } });
    // False in spite of canLeave, because there is no route below.
    EXPECT_FALSE(first->canCancel());

    const quint64 above = navigator.pushNamed(QStringLiteral("/checkParentControlCode"));
    // The opposite case: canLeave is false, but the start page lies below. For the parental check
    // it is the route below that decides.
    const auto onTop
        = parentControlCodeCheck(&store, &navigator, above, { .canLeave = false, .onSuccess = [&] {
                                                                 ran = true;
                                                             } });
    EXPECT_TRUE(onTop->canCancel());
    // The route goes, and the work waiting for the code is dropped with it.
    onTop->cancel();
    settle();
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_FALSE(ran) << "leaving does not run the waiting work";
}

TEST_F(StartConnectorsTest, CodeChangesSetOrClearTheirOwnCode)
{
    navigator.pushNamed(QStringLiteral("/changeAccessCode"));
    // Both connectors share the actions and the navigator and differ only in the description of
    // their code, so a mix-up would put an entry into the wrong list.
    CodeChangeConnector access(&store, actions, &navigator, accessLockCode());
    CodeChangeConnector parent(&store, actions, &navigator, parentControlLockCode());
    access.setCode(QStringLiteral("1234"));
    // A null string clears the code and arrives as an empty optional, not as an empty text.
    access.setCode(QString());
    parent.setCode(QStringLiteral("9876"));
    EXPECT_EQ(actions->accessCodes,
              (std::vector<std::optional<QString>> { QStringLiteral("1234"), std::nullopt }));
    EXPECT_EQ(actions->parentCodes, std::vector<std::optional<QString>> { QStringLiteral("9876") });
    EXPECT_EQ(parent.repeatTitle(), QStringLiteral("Please repeat parent control code"));

    // Shows the toast for its kind of code and closes the top route, which takes the navigator
    // from depth 2 back to 1.
    access.finish();
    settle();
    EXPECT_EQ(toasts, QStringList { QStringLiteral("Access code was set up") });
    EXPECT_EQ(navigator.depth(), 1);
}

TEST_F(StartConnectorsTest, FactoryMakesTheConnectorOfEveryStartRoute)
{
    // The navigator of the right panel. It starts empty, so that the check at the end can see who
    // filled it.
    Navigator nested;
    nested.setRouteFactory(&anyRoute);
    // No document source is given, and the page of the split view comes from the window and not
    // from the factory's own table.
    ScreenFactory factory({ .store = &store,
                            .actions = actions,
                            .documents = nullptr,
                            .nested = &nested,
                            .windowPages = { { QStringLiteral("SplitViewConnector"),
                                               QUrl(QStringLiteral("qrc:/Split.qml")) } } });
    struct Case
    {
        const char *page;
        // Class name without the namespace.
        const char *connector;
        // The code screens are one class each: their title tells the code.
        const char *title;
    };
    const Case cases[] = {
        { "RootConnector", "RootConnector", nullptr },
        { "StartPageConnector", "StartPageConnector", nullptr },
        { "RegistrationPage", "RegistrationPageConnector", nullptr },
        { "ConfirmAgreementsPage", "ConfirmAgreementsConnector", nullptr },
        { "Agreement", "DocumentConnector", nullptr },
        { "RestorePage", "RestorePageConnector", nullptr },
        { "CheckAccessConnector", "CodeCheckConnector", "Enter access code" },
        { "CheckParentControlConnector", "CodeCheckConnector", "Enter parent control code" },
        { "ChangeAccessConnector", "CodeChangeConnector", "Set access code" },
        { "ChangeParentControlConnector", "CodeChangeConnector", "Set parent control code" },
        { "IdleScreenConnector", "IdleScreenConnector", nullptr },
        { "SplitViewConnector", "SplitViewConnector", nullptr },
        { "About", "AboutConnector", nullptr },
        { "ConversationConnector", "ConversationConnector", nullptr },
        { "SipMainScreenConnector", "SipMainScreenConnector", nullptr },
        { "CallHistory", "CallHistoryConnector", nullptr },
    };
    // Declared last, so the connectors it owns are destroyed first, while the factory, both
    // navigators and the store still exist.
    QObject owner;
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.page);
        // Pushed by name alone, so the connectors that usually get parameters have to be made
        // without them too. The routes pile up in the navigator, and each one is found by its id.
        const quint64 id = navigator.pushNamed(name);
        EXPECT_FALSE(factory.source(name).isEmpty()) << c.page;
        ConnectorBase *made = factory.create(&navigator, id, &owner);
        ASSERT_TRUE(made) << c.page;
        // The class name starts with the namespace, "vx::", and the 4 skips exactly these
        // characters.
        EXPECT_STREQ(made->metaObject()->className() + 4, c.connector) << c.page;
        // The connector belongs to the given owner, so the test deletes none of them.
        EXPECT_EQ(made->parent(), &owner);
        if (c.title) {
            EXPECT_EQ(made->property("title").toString(), QString::fromLatin1(c.title)) << c.page;
        }
    }
    // The window's own page wins for this name.
    EXPECT_EQ(factory.source(QStringLiteral("SplitViewConnector")),
              QUrl(QStringLiteral("qrc:/Split.qml")));
    // Exactly one route after all the rows, so the first page was pushed once and by no other
    // screen.
    ASSERT_EQ(nested.depth(), 1);
    EXPECT_EQ(nested.top()->name, QStringLiteral("/idleScreen")) << "the right panel's first page";
    // An unknown page gives an empty address and no failure, so a caller can ask before it
    // creates.
    EXPECT_TRUE(factory.source(QStringLiteral("PinnedMessagesListConnector")).isEmpty());
    // An id that no route of this navigator has: null comes back and nothing is made.
    EXPECT_EQ(factory.create(&navigator, 9999, &owner), nullptr);
}

} // namespace vx
