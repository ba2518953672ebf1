// Two people, two programs with their own HOME, against the test gateway and one private session
// bus on which the test serves a stand-in for the desktop's notification service: A is the real
// program in its window on a virtual desktop, B the realtime driver. A message from B while A's
// window is minimised gives one notification at A; "Go to chat" opens that chat and raises the
// window; "Read" sends the read receipt that B's database then shows.
#include "window_e2e_fixture.h"

#include "private_bus.h"

#include "model/dto/contact_do.h"
#include "utils/vantrelux_crypto_utils.h"

namespace vx::test {
namespace {

class NotificationsEndToEnd : public WindowEndToEnd
{
protected:
    // The own server id of the account on A's HOME.
    QString serverIdOfA()
    {
        auto db = Database::open(mainDatabaseOf(home.path()));
        const auto rows = db->query({ QStringLiteral("SELECT data FROM service WHERE id = ?"),
                                      { QStringLiteral("user") } });
        if (rows.empty())
            fail("no account on A's HOME");
        const ColumnValue data = rows.front().value(u"data");
        if (!data.isText())
            fail("the account row holds no text");
        const Json user = Json::parse(data.text().toStdString());
        return QString::fromStdString(user.value("serverId", std::string()));
    }

    // B in A's contacts, as an accepted invitation leaves it.
    void addContactToA(const QString &serverId, const QString &alias)
    {
        insertContact(acceptedPerson(serverId, alias, pairKey));
    }

    // One step of B's driver; its JSON answer.
    Json runB(const QString &peer, const char *step)
    {
        QProcess driver;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), homeB.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        driver.setProcessEnvironment(env);
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(QStringLiteral(REALTIME_CLIENT_DRIVER),
                     { QStringLiteral("--gateway"), gateway.url().toString(),
                       QStringLiteral("--home"), homeB.path(), QStringLiteral("--server-id"), kB,
                       QStringLiteral("--user-id"), QStringLiteral("user-b"),
                       QStringLiteral("--peer"), peer, QStringLiteral("--key"), pairKey,
                       QStringLiteral("--step"), QString::fromLatin1(step),
                       QStringLiteral("--count"), QStringLiteral("1") });
        if (!driver.waitForStarted(30000))
            fail("B's driver did not start");
        if (!pumpUntil([&] { return driver.state() == QProcess::NotRunning; }, 120s)) {
            driver.kill();
            driver.waitForFinished();
            fail(std::string("B's step ") + step + " did not end");
        }
        QByteArray out = driver.readAllStandardOutput().trimmed();
        out = out.mid(out.lastIndexOf('\n') + 1);
        if (driver.exitCode() != 0)
            fail(std::string("B's step ") + step + " failed: " + out.toStdString());
        return Json::parse(out.constBegin(), out.constEnd());
    }

    // What A stored of the messages, for a failure's text.
    std::string messagesOfA()
    {
        auto db = Database::open(mainDatabaseOf(home.path()), true);
        std::string out;
        for (const ColumnMap &row : db->query({ QStringLiteral("SELECT * FROM messages"), {} }))
            out += toJson(row).dump() + "\n";
        return out.empty() ? "none" : out;
    }

    void minimise()
    {
        xdotool({ QStringLiteral("windowminimize"), QStringLiteral("--sync"), report->window });
    }
    bool hidden()
    {
        return windowProperty(report->window, QStringLiteral("_NET_WM_STATE"))
            .contains("_NET_WM_STATE_HIDDEN");
    }

    const QString kB = QStringLiteral("server-b");
    const QString pairKey = VantreluxCryptoUtils::generateKey();
    PrivateBus bus;
    StubNotifications stub;
    QTemporaryDir homeB;
};

TEST_F(NotificationsEndToEnd, AMessageWhileMinimisedIsNotifiedAndItsActionsReachTheChat)
{
    startDisplay();
    if (const QString failure = bus.start(); !failure.isEmpty())
        fail(failure.toStdString());
    ASSERT_TRUE(stub.serve(bus.connect(QStringLiteral("stub"))));
    sessionBus = bus.address();
    gateway.model().addAccount(QStringLiteral("user-b"), kB);
    registerByDriver();
    const QString a = serverIdOfA();
    ASSERT_FALSE(a.isEmpty());
    addContactToA(kB, QStringLiteral("Bea"));

    startProgram();
    // Connected, and past the catch-up after connecting: what comes now comes live (what a
    // catch-up brings in is stored without a notification).
    waitForReport(
        QStringLiteral("/splitView"),
        [](const ScreenReport &shown) {
            return !shown.items.contains(QStringLiteral("statusChip"));
        },
        "connected");
    if (!pumpUntil([&] { return gateway.realtime().subscribedDevices(a) > 0; }, 60s))
        fail("A never subscribed to its messages");
    pumpFor(3s);
    minimise();
    if (!pumpUntil([&] { return hidden(); }, 30s))
        fail("the window was not minimised");

    // B writes while A's window is minimised: one notification at A.
    const Json sent = runB(a, "send");
    EXPECT_EQ(sent["sent"].size(), 1u) << sent.dump();
    if (!pumpUntil([&] { return !stub.notified.isEmpty(); }, 60s))
        fail("no notification at A; its messages: " + messagesOfA());
    pumpUntil([] { return false; }, 2s);
    ASSERT_EQ(stub.notified.size(), 1);
    EXPECT_EQ(stub.notified[0].summary, QStringLiteral("Bea"));
    EXPECT_EQ(stub.notified[0].body, QStringLiteral("text 0"));
    EXPECT_EQ(stub.notified[0].actions,
              (QStringList { "0", "Read", "1", "Go to chat", "default", "" }));

    // "Go to chat": the chat opens in the right panel and the window comes back.
    stub.invoke(stub.open.first(), QStringLiteral("1"));
    waitForReport(
        QStringLiteral("/splitView"),
        [](const ScreenReport &shown) { return shown.panel == QLatin1String("/conversation"); },
        "with the chat open in the right panel");
    if (!pumpUntil([&] { return !hidden(); }, 30s))
        fail("the window was not raised");

    // Minimised again, a second message; "Read" confirms it without opening the window.
    minimise();
    if (!pumpUntil([&] { return hidden(); }, 30s))
        fail("the window was not minimised again");
    runB(a, "send");
    if (!pumpUntil([&] { return stub.notified.size() == 2; }, 60s))
        fail("no second notification at A");
    // The program learns the notification's id from the reply to its request: an action on it
    // before then is not its own.
    pumpUntil([] { return false; }, 2s);
    const uint second = stub.open.last();
    stub.invoke(second, QStringLiteral("0"));
    if (!pumpUntil([&] { return stub.closed.contains(second); }, 60s))
        fail("reading the chat did not close its notification");
    EXPECT_TRUE(hidden()) << "Read leaves the window as it was";

    // B's database shows both messages read.
    const Json seen = runB(a, "catchup");
    EXPECT_EQ(seen["sent"], Json::array({ "READ", "READ" })) << seen.dump();
    endProgram();
}

// The virtual desktop has no tray host (no StatusNotifier watcher on the bus, no tray of the X
// server): with "minimizeOnClosing" on, a close still ends the program, which says once why.
TEST_F(NotificationsEndToEnd, WithoutATrayHostClosingEndsTheProgram)
{
    startDisplay();
    if (const QString failure = bus.start(); !failure.isEmpty())
        fail(failure.toStdString());
    sessionBus = bus.address();
    registerByDriver();
    {
        auto db = Database::open(mainDatabaseOf(home.path()));
        db->execute({ QStringLiteral("INSERT OR REPLACE INTO service (id, data) VALUES (?, ?)"),
                      { QStringLiteral("settings"),
                        QStringLiteral(R"({"minimizeOnClosing": true, "showTrayIcon": true})") } });
    }
    startProgram();
    // The window manager's close goes the way of the close button. A key that a busy desktop
    // dropped is pressed again (a hidden window could not be activated for it).
    const ScreenReport shown = waitForScreen(QStringLiteral("/splitView"));
    for (int attempt = 0; attempt < 3 && program->state() != QProcess::NotRunning; ++attempt) {
        activate(shown);
        keys({ QStringLiteral("alt+F4") });
        pumpUntil([&] { return program->state() == QProcess::NotRunning; }, 15s);
    }
    if (program->state() != QProcess::NotRunning)
        fail("the window was only hidden, with no tray icon to bring it back");
    readOutput();
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_EQ(logTail().count("The desktop shows no tray icons"), 1);
}

} // namespace
} // namespace vx::test
