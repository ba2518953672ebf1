// The notifications bridge against a private session bus with a stand-in notification service.
#include "private_bus.h"
#include "test_util.h"

#include "app/desktop_notifications_bridge.h"
#include "app/toast_content.h"
#include "app_context/app_context_holder.h"
#include "app_context/localization_manager.h"
#include "model/dto/message_do.h"
#include "modules/service_registry.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/settings_reducers.h"
#include "redux/store.h"
#include "router/navigator.h"
#include "system/logger.h"
#include "system/logger_factory.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace vx::test {
namespace {

using Json = nlohmann::ordered_json;

// Runs the event loop until the condition holds or the time is up. The condition is asked once
// more at the end, so one that came true in the last slice still counts. With a condition that is
// always false it becomes a fixed wait, which the tests use to show that nothing more arrives.
bool pumpUntil(const std::function<bool()> &done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Without an avatar id the contact's info stays unset, the case in which the application's picture
// is expected.
ContactState person(const QString &id, const QString &alias, const QString &avatar = {})
{
    ContactState c;
    c.serverId = id;
    c.alias = alias;
    c.type = ContactType::PERSON;
    if (!avatar.isEmpty())
        c.info = Shared<Json>(Json { { "avatarId", avatar.toStdString() } });
    return c;
}

// An empty sender means the chat itself wrote, as in a chat with one person; a group's message
// needs its sender named. The time is fixed, so no result depends on the clock.
MessageDO row(const QString &id, const QString &chatId, const QString &text,
              const QString &sender = {}, MessageType type = MessageType::TEXT,
              const QString &metadata = QStringLiteral("{}"))
{
    MessageDO message(chatId, text, QDateTime::fromMSecsSinceEpoch(1'700'000'000'000), id, metadata,
                      MessageStatus::RECEIVED, type);
    message.sender = sender.isEmpty() ? chatId : sender;
    return message;
}

// Each test gets its own bus, stub service, store and bridge. The bridge's callbacks only record
// what they were asked, in read and selected, so a test can compare the effects of a
// notification's buttons without any chat window.
class DesktopNotificationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry is one instance for the whole process, so it is emptied before and after
        // each test to keep services from leaking between them.
        ServiceRegistry::instance().reset();
        const QString failure = bus.start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        // The service is on the bus before the bridge is made. Stub, listener and bridge each have
        // a connection of their own, so their traffic really crosses the bus.
        ASSERT_TRUE(stub.serve(bus.connect(QStringLiteral("stub"))));
        ASSERT_TRUE(launcher.listen(bus.connect(QStringLiteral("listener"))));

        loggers = LoggerFactory::create(home.path());
        AppState state;
        ContactState group;
        group.serverId = QStringLiteral("g1");
        group.alias = QStringLiteral("Climbers");
        group.type = ContactType::GROUP;
        // With Ann's 3 below this makes the total of 5 that the launcher test expects.
        group.unreadCount = 2;
        ContactState ann
            = person(QStringLiteral("ann"), QStringLiteral("Ann"), QStringLiteral("a1"));
        ann.unreadCount = 3;
        state.contactList = state.contactList.withAllContacts(
            { ContactRef(ann), ContactRef(person(QStringLiteral("bob"), QStringLiteral("Bob"))),
              ContactRef(group) });
        store = std::make_shared<AppStore>(loggers->getLogger(Module::STATE), state);
        context = std::make_shared<AppContextHolder>(
            Version(QStringLiteral("3.2.1")), QStringLiteral("1"), QStringLiteral("vantrelux"),
            QStringLiteral("device"));
        AppDirectoriesPaths paths;
        paths.cachePath = home.path() + QStringLiteral("/cache");
        paths.avatarsPath = paths.cachePath + QStringLiteral("/images/avatars");
        context->setSystemPaths(paths);
        context->setStateSource(&store->contextStateSource());
        // Any name yields a route, so tests can move to a screen by its name alone, with no pages
        // registered.
        lockNavigator.setRouteFactory([](const QString &name, std::any argument) {
            Route route;
            route.name = name;
            route.argument = std::move(argument);
            return std::optional<Route>(std::move(route));
        });
        // The ordinary, unlocked screen is the starting point; the lock test puts the access code
        // screen over it.
        lockNavigator.pushNamed(QStringLiteral("/splitView"));
        context->setNavigator(&lockNavigator);
        localization = std::make_shared<LocalizationManager>();
        localization->init();
        // Last, because makeBridge hands over the store, context, localization and loggers as they
        // are at that moment, and they are null until set above.
        bridge = makeBridge(bus.connect(QStringLiteral("bridge")));
    }

    void TearDown() override
    {
        // The callbacks use callState, read and selected, which are declared after the bridge and
        // so would be destroyed before it. Dropping the bridge here ends their use in time.
        bridge.reset();
        ServiceRegistry::instance().reset();
    }

    // The connection is a parameter so that a test can build another bridge on the same bus or on
    // a different one. The call state is given as a function, which lets a test change it after
    // the bridge exists.
    std::unique_ptr<DesktopNotificationsBridge> makeBridge(QDBusConnection connection)
    {
        return std::make_unique<DesktopNotificationsBridge>(DesktopNotificationsBridge::Setup {
            .bus = connection,
            .store = store,
            .context = context,
            .localization = localization,
            .logger = loggers->getLogger(Module::COMMON),
            .callState = [this] { return callState; },
            .confirmRead = [this](const ContactState &chat) { read << chat.serverId; },
            .selectChat =
                [this](const ContactState &chat, const MessageState &message) {
                    // Chat and message are joined, as in "bob/m2", to check both with one
                    // comparison.
                    selected << chat.serverId + QLatin1Char('/') + message.id;
                } });
    }

    // Changes the store only. A test that switches the popups off also has to call
    // initToastNotifications.
    void setSetting(const char *key, Json value)
    {
        store->dispatch(UpdateUserSettingsItemReducer(
            { .key = QString::fromLatin1(key), .value = std::move(value) }));
    }

    // Shows the message and waits for the service to have it.
    const StubNotifications::Request &show(const MessageDO &message)
    {
        // The count is taken before sending, so that an earlier notification cannot be mistaken
        // for this one.
        const qsizetype before = stub.notified.size();
        // The contact passed here has the bare id as its alias and no avatar. An expected title
        // "Ann" or picture a1.jpg can therefore only come from the store's contact list.
        bridge->showIncomingMessage(message, person(message.chatId, message.chatId));
        EXPECT_TRUE(pumpUntil([&] { return stub.notified.size() > before; }));
        // The id has come back.
        pumpUntil([&] { return !bridge->toastsOf(message.chatId).isEmpty(); });
        // This refers into the stub's list, so use the result before the next message is shown.
        return stub.notified.last();
    }

    // Reads the whole file anew on each call and gives an empty text if it cannot be opened, so it
    // can be polled before anything has been logged.
    QString commonLog() const
    {
        QFile log(loggers->getLogger(Module::COMMON)->filePath());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    QTemporaryDir home;
    PrivateBus bus;
    StubNotifications stub;
    LauncherSignals launcher;
    std::shared_ptr<LoggerFactory> loggers;
    std::shared_ptr<AppStore> store;
    std::shared_ptr<AppContextHolder> context;
    std::shared_ptr<LocalizationManager> localization;
    std::unique_ptr<DesktopNotificationsBridge> bridge;
    CallState callState = CallState::FREE;
    Navigator lockNavigator;
    QStringList read;
    QStringList selected;
};

TEST_F(DesktopNotificationsTest, NotifyCarriesTitleBodyActionsAndThePicture)
{
    // No explicit choice and settings without the key: the popups must then be on.
    bridge->initToastNotifications(std::nullopt, Json::object());
    ASSERT_TRUE(bridge->toastsReady()) << "absent from the settings: shown";
    const auto &shown = show(
        row(QStringLiteral("m1"), QStringLiteral("ann"), QStringLiteral("see <b>you</b> & me")));
    EXPECT_EQ(shown.appName, QStringLiteral("Vantrelux"));
    EXPECT_EQ(shown.summary, QStringLiteral("Ann"));
    EXPECT_EQ(shown.body, QStringLiteral("see &lt;b&gt;you&lt;/b&gt; &amp; me"))
        << "a service reading markup shows the text as it is";
    // The list alternates key and label. "0" and "1" are the keys the tests later invoke;
    // "default" stands for a click on the notification itself and has no label.
    EXPECT_EQ(shown.actions, (QStringList { "0", "Read", "1", "Go to chat", "default", "" }));
    // No picture file is created by the test: the address follows from the avatar id "a1" and the
    // avatars folder.
    EXPECT_EQ(shown.hints.value(QStringLiteral("image-path")).toString(),
              QUrl::fromLocalFile(context->systemPaths().avatarsPath + QStringLiteral("/a1.jpg"))
                  .toString());
    EXPECT_EQ(shown.timeout, 5000);
    // The stub numbers its notifications from 1 in the order they come, which is why the tests can
    // name them by number.
    EXPECT_EQ(bridge->toastsOf(QStringLiteral("ann")), QList<uint> { 1 });

    // A second message of the chat replaces the first.
    show(row(QStringLiteral("m2"), QStringLiteral("ann"), QStringLiteral("again")));
    // Replacing means closing number 1 and showing a new one with number 2, not changing the old
    // one in place.
    EXPECT_EQ(stub.closed, QList<uint> { 1 });
    EXPECT_EQ(bridge->toastsOf(QStringLiteral("ann")), QList<uint> { 2 });

    // A service without markup gets the text unchanged.
    stub.capabilities = { QStringLiteral("actions"), QStringLiteral("body") };
    // A new bridge is set up after the change of capabilities, so nothing learned from the service
    // earlier can play a part.
    bridge = makeBridge(bus.connect(QStringLiteral("plain")));
    bridge->initToastNotifications(true);
    // Lets the events of the setup run for 300 ms before the first message is shown.
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(show(row(QStringLiteral("m3"), QStringLiteral("bob"), QStringLiteral("a < b"))).body,
              QStringLiteral("a < b"));
}

TEST_F(DesktopNotificationsTest, HiddenAuthorContentAndTheLock)
{
    bridge->initToastNotifications(true);
    const QString appIcon
        = QUrl::fromLocalFile(context->systemPaths().cachePath + QStringLiteral("/app_icon.png"))
              .toString();
    // Hiding the author replaces the title and the picture, hiding the content replaces the body.
    // For Ann with hidden content that gives "Ann" over "New message"; with both hidden the title
    // already says "New message" and the body is empty. A group keeps "Bob wrote:" when only the
    // content is hidden.
    const struct
    {
        const char *name;
        bool hideAuthor;
        bool hideContent;
        bool locked;
        QString chat;
        QString title;
        QString body;
        bool ownPicture;
    } cases[] = {
        { "person, all shown", false, false, false, "ann", "Ann", "hello", true },
        { "person, content hidden", false, true, false, "ann", "Ann", "New message", true },
        { "person, author hidden", true, false, false, "ann", "New message", "hello", false },
        { "person, both hidden", true, true, false, "ann", "New message", "", false },
        { "group, all shown", false, false, false, "g1", "Climbers", "Bob wrote:\nhello", false },
        { "group, content hidden", false, true, false, "g1", "Climbers", "Bob wrote:", false },
        { "group, both hidden", true, true, false, "g1", "New message", "", false },
        { "locked: nothing of it, whatever the settings", false, false, true, "ann", "New message",
          "", false },
        { "a chat not in the list", false, false, false, "stranger", "New message", "hello",
          false },
    };
    int n = 0;
    for (const auto &c : cases) {
        // Both settings are written for each row because the store keeps those of the row before.
        // The bridge was set up once, before the loop, so it has to look at them for each message.
        setSetting("hidePushAuthor", c.hideAuthor);
        setSetting("hidePushContent", c.hideContent);
        // The unlocked rows clear the whole stack, otherwise the access code screen of the locked
        // row would still lie there for the stranger's row.
        if (c.locked)
            lockNavigator.pushNamed(QStringLiteral("/checkAccessCode"));
        else
            lockNavigator.pushNamedAndRemoveAll(QStringLiteral("/splitView"));
        // Bob is the sender in each row, also in Ann's chat, where the title must still name the
        // chat and not him.
        const auto &shown = show(row(QStringLiteral("h%1").arg(++n), c.chat,
                                     QStringLiteral("hello"), QStringLiteral("bob")));
        EXPECT_EQ(shown.summary, c.title) << c.name;
        EXPECT_EQ(shown.body, c.body) << c.name;
        const QString picture = shown.hints.value(QStringLiteral("image-path")).toString();
        // Bob, the group's sender, has no avatar: the application's picture stands for him.
        if (c.ownPicture)
            EXPECT_TRUE(picture.endsWith(QLatin1String("/a1.jpg"))) << c.name;
        else
            EXPECT_EQ(picture, appIcon) << c.name;
    }
    // The test never writes this file, so its presence shows that the program put the picture
    // where the hint points.
    EXPECT_TRUE(QFile::exists(context->systemPaths().cachePath + QStringLiteral("/app_icon.png")));
}

TEST_F(DesktopNotificationsTest, ThePopupSettingAtStartAndLater)
{
    // Without an explicit first argument the settings decide, and here they say no.
    bridge->initToastNotifications(std::nullopt, Json { { "enableIncomingMessagePopup", false } });
    EXPECT_FALSE(bridge->toastsReady());
    // The same bridge can be set up again, and this turns the popups on after they were off.
    bridge->initToastNotifications(std::nullopt, std::nullopt);
    EXPECT_TRUE(bridge->toastsReady()) << "no settings at all: the one default";
    show(row(QStringLiteral("m1"), QStringLiteral("ann"), QStringLiteral("one")));

    // Switched off at run time: no new ones; the shown one stays.
    setSetting("enableIncomingMessagePopup", false);
    bridge->initToastNotifications(false);
    bridge->showIncomingMessage(
        row(QStringLiteral("m2"), QStringLiteral("bob"), QStringLiteral("x")),
        person(QStringLiteral("bob"), QStringLiteral("Bob")));
    // There is no event to wait for when nothing should happen, so a stray notification gets 300
    // ms to show up before the counts are checked.
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(stub.notified.size(), 1);
    EXPECT_TRUE(stub.closed.isEmpty());
}

TEST_F(DesktopNotificationsTest, ActionsReachTheirChat)
{
    bridge->initToastNotifications(true);
    show(row(QStringLiteral("m1"), QStringLiteral("ann"), QStringLiteral("hi")));
    show(row(QStringLiteral("m2"), QStringLiteral("bob"), QStringLiteral("yo")));

    // Ann's notification is number 1 and Bob's number 2, by the order of the two calls above.
    stub.invoke(1, QStringLiteral("0"));
    ASSERT_TRUE(pumpUntil([&] { return !read.isEmpty(); }));
    EXPECT_EQ(read, QStringList { "ann" });

    stub.invoke(2, QStringLiteral("1"));
    ASSERT_TRUE(pumpUntil([&] { return !selected.isEmpty(); }));
    EXPECT_EQ(selected, QStringList { "bob/m2" });
    EXPECT_TRUE(stub.closed.isEmpty()) << "Go to chat leaves it";

    // The default action selects the chat as "1" does, hence the second entry, but also closes the
    // notification.
    stub.invoke(2, QStringLiteral("default"));
    ASSERT_TRUE(pumpUntil([&] { return selected.size() == 2; }));
    ASSERT_TRUE(pumpUntil([&] { return stub.closed == QList<uint> { 2 }; })) << "a click closes it";
    EXPECT_TRUE(bridge->toastsOf(QStringLiteral("bob")).isEmpty());

    // The chat is gone from the list: Read and Go to chat do nothing.
    store->dispatch(DeleteContactsReducer({ .ids = { QStringLiteral("ann") } }));
    // Number 1 is still open, since Read did not close it. What stops the actions is that the chat
    // is looked up when they arrive, not when the notification was shown.
    stub.invoke(1, QStringLiteral("0"));
    stub.invoke(1, QStringLiteral("1"));
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(read, QStringList { "ann" });
    EXPECT_EQ(selected.size(), 2);
}

TEST_F(DesktopNotificationsTest, ReadingAChatClosesItsNotifications)
{
    bridge->initToastNotifications(true);
    show(row(QStringLiteral("m1"), QStringLiteral("ann"), QStringLiteral("hi")));
    show(row(QStringLiteral("m2"), QStringLiteral("g1"), QStringLiteral("yo")));
    // Only the chat named is affected; the group's notification, number 2, stays for the next
    // step.
    bridge->closeToasts(QStringLiteral("ann"));
    ASSERT_TRUE(pumpUntil([&] { return stub.closed == QList<uint> { 1 }; }));
    EXPECT_TRUE(bridge->toastsOf(QStringLiteral("ann")).isEmpty());

    // One the desktop closed by itself is forgotten.
    stub.expire(2);
    ASSERT_TRUE(pumpUntil([&] { return bridge->toastsOf(QStringLiteral("g1")).isEmpty(); }));

    // A chat read while its notification is on its way: it is closed once its id comes.
    bridge->showIncomingMessage(
        row(QStringLiteral("m3"), QStringLiteral("bob"), QStringLiteral("x")),
        person(QStringLiteral("bob"), QStringLiteral("Bob")));
    // No events run between showing and closing, so the bridge does not know the number yet and
    // has to remember the wish until the service answers with 3.
    bridge->closeToasts(QStringLiteral("bob"));
    ASSERT_TRUE(pumpUntil([&] { return stub.closed.contains(3); }));
    EXPECT_TRUE(bridge->toastsOf(QStringLiteral("bob")).isEmpty());

    // The earlier request to close must not linger: this is a new notification of the same chat.
    // It is also the only one still up, as 1 and 3 were closed and 2 expired.
    show(row(QStringLiteral("m4"), QStringLiteral("bob"), QStringLiteral("y")));
    bridge->closeAllToasts();
    ASSERT_TRUE(pumpUntil([&] { return stub.open.isEmpty(); }));
}

TEST_F(DesktopNotificationsTest, TheLauncherCountsUnreadChats)
{
    // With no update yet this gives an empty one, so a comparison fails instead of reading past an
    // empty list.
    const auto last = [&] {
        return launcher.updates.isEmpty() ? LauncherSignals::Update {} : launcher.updates.last();
    };
    // The rows run in order on one bridge. The store's total adds up messages, 3 of Ann and 2 of
    // the group, so it is 5 and not the 2 chats. A count of 0 is hidden except right after the
    // setup.
    const struct
    {
        const char *name;
        std::function<void()> call;
        qint64 count;
        bool visible;
    } cases[] = {
        { "notifications set up", [&] { bridge->initToastNotifications(true); }, 0, true },
        { "the store's total", [&] { bridge->setBadgesUnread(); }, 5, true },
        { "a given total", [&] { bridge->setBadges(7); }, 7, true },
        { "none left", [&] { bridge->setBadges(0); }, 0, false },
        { "read", [&] { bridge->setBadgesRead(); }, 0, false },
        { "read during a call: cleared as well",
          [&] {
              // The change stays in force after this row, so a row added below would also run
              // during a call.
              callState = CallState::CALL_IN_PROGRESS;
              bridge->setBadgesRead();
          },
          0, false },
    };
    for (const auto &c : cases) {
        // Each call has to send an update of its own, even where the count stays at 0 as in the
        // last rows.
        const qsizetype before = launcher.updates.size();
        c.call();
        ASSERT_TRUE(pumpUntil([&] { return launcher.updates.size() > before; })) << c.name;
        EXPECT_EQ(last().uri, QLatin1String(LauncherEntry::kApplicationUri)) << c.name;
        EXPECT_EQ(last().properties.value(QStringLiteral("count")).toLongLong(), c.count) << c.name;
        // The conversion above would accept a 32-bit number too, so the type that crossed the bus
        // is checked separately.
        EXPECT_EQ(last().properties.value(QStringLiteral("count")).metaType(),
                  QMetaType::fromType<qlonglong>())
            << c.name << ": a 64-bit integer";
        EXPECT_EQ(last().properties.value(QStringLiteral("count-visible")).toBool(), c.visible)
            << c.name;
    }
}

TEST_F(DesktopNotificationsTest, WithoutServiceOrTrayTheProgramGoesOn)
{
    // Another bus where nobody serves notifications.
    PrivateBus empty;
    ASSERT_TRUE(empty.start().isEmpty());
    bridge = makeBridge(empty.connect(QStringLiteral("lonely")));
    bridge->initToastNotifications(true);
    // Two messages are needed to show that the missing service is logged once and not per message.
    for (const char *id : { "m1", "m2" })
        bridge->showIncomingMessage(
            row(QString::fromLatin1(id), QStringLiteral("ann"), QStringLiteral("hi")),
            person(QStringLiteral("ann"), QStringLiteral("Ann")));
    ASSERT_TRUE(pumpUntil(
        [&] { return commonLog().contains(QLatin1String("No desktop notification service")); }));
    // A second line in the log would come late, so it gets time before the lines are counted.
    pumpUntil([] { return false; }, 500);
    EXPECT_EQ(commonLog().count(QLatin1String("No desktop notification service")), 1)
        << "said once";

    // No tray on this desktop: it is set up once, shows nothing and closing cannot hide.
    bridge->initSysTray(true);
    bridge->initSysTray(true);
    // Ready means that the setup has been done, not that there is an icon: the tray itself is null
    // here.
    EXPECT_TRUE(bridge->trayReady());
    EXPECT_FALSE(bridge->systemTray());
    EXPECT_FALSE(bridge->isTrayIconVisible());
    // These calls must cope with the missing tray, as the program makes them without asking for
    // one first.
    bridge->setBadgesUnread();
    bridge->resetTrayMenu();
    EXPECT_FALSE(bridge->trayMenu());
    EXPECT_EQ(commonLog().count(QLatin1String("The desktop shows no tray icons")), 1);

    // "showTrayIcon" off at start: no tray is even tried.
    auto off = makeBridge(empty.connect(QStringLiteral("off")));
    off->initSysTray(false);
    EXPECT_FALSE(off->trayReady());
    // A call before any tray was set up must leave no unread mark behind.
    off->setTrayUnread();
    EXPECT_FALSE(off->trayShowsUnread());
}

TEST(ToastContent, BodyTextCutsAtTheLimitAndStickersShowTheirMark)
{
    // The limit is met at 200 characters, not passed: 199 stay as they are, while 200 are kept in
    // full and get the three dots, which makes 203.
    const QString t199(199, QLatin1Char('a'));
    const QString t200(200, QLatin1Char('a'));
    EXPECT_EQ(toastBodyText({}, t199, MessageType::TEXT), t199);
    EXPECT_EQ(toastBodyText({}, t200, MessageType::TEXT), t200 + QStringLiteral("..."));
    EXPECT_EQ(toastBodyText({}, t200, MessageType::TEXT).size(), 203);
    // "Voice " has 6 characters, and 6 + 194 reaches 200, so the dots are added although the text
    // alone is shorter than the limit.
    EXPECT_EQ(
        toastBodyText(QStringLiteral("Voice "), QString(194, QLatin1Char('a')), MessageType::VOICE)
            .size(),
        203)
        << "the mark counts";
    // A sticker's text is data and not meant to be read, so only the mark remains, with its
    // trailing space.
    EXPECT_EQ(toastBodyText(QStringLiteral("Sticker "), QStringLiteral("{\"id\":1}"),
                            MessageType::STICKER),
              QStringLiteral("Sticker "));
}

} // namespace
} // namespace vx::test
