// One person calls a telephone number through the window: the contacts page's telephony entry,
// a number typed on the keyboard, the call button; the call screen shows while the test
// gateway's callee answers, a key clicked on the call's key pad reaches the callee as a
// telephone event, a click hangs up, and the call history shows the call, which the database
// holds with its duration and price.
#include "window_e2e_fixture.h"

#include "gateway_sip.h"
#include "gateway_sip_media.h"
#include "private_bus.h"
#include "sip/sip_digest.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStandardPaths>

namespace vx::test {
namespace {

// gnome-keyring's Secret Service on the test's bus: the telephony password is kept there.
class Keyring
{
public:
    ~Keyring()
    {
        if (_daemon.state() != QProcess::NotRunning) {
            _daemon.terminate();
            if (!_daemon.waitForFinished(5000))
                _daemon.kill();
            _daemon.waitForFinished();
        }
    }
    QString start(const QString &busAddress, QDBusConnection bus)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
            return QStringLiteral("gnome-keyring-daemon is not installed");
        const QString runtime = _home.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        env.insert(QStringLiteral("HOME"), _home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), _home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        _daemon.setProcessEnvironment(env);
        _daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _daemon.start(QStringLiteral("gnome-keyring-daemon"),
                      { QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                        QStringLiteral("--components=secrets") });
        if (!_daemon.waitForStarted(10000))
            return QStringLiteral("gnome-keyring-daemon did not start");
        _daemon.write("e2e-keyring");
        _daemon.closeWriteChannel();
        const bool up = pumpUntil(
            [&] {
                QDBusMessage alias = QDBusMessage::createMethodCall(
                    QStringLiteral("org.freedesktop.secrets"),
                    QStringLiteral("/org/freedesktop/secrets"),
                    QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
                alias << QStringLiteral("default");
                const QDBusMessage reply = bus.call(alias, QDBus::Block, 2000);
                return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                    && reply.arguments().first().value<QDBusObjectPath>().path()
                    != QLatin1String("/");
            },
            20s);
        return up ? QString() : QStringLiteral("the keyring gave no default collection");
    }

private:
    QTemporaryDir _home;
    QProcess _daemon;
};

class TelephonyEndToEnd : public WindowEndToEnd
{
protected:
    QString ownServerId()
    {
        auto db = Database::open(mainDatabaseOf(home.path()), true);
        const auto rows = db->query({ QStringLiteral("SELECT data FROM service WHERE id = ?"),
                                      { QStringLiteral("user") } });
        if (rows.empty() || !rows.front().value(u"data").isText())
            fail("no account on the HOME");
        const Json user = Json::parse(rows.front().value(u"data").text().toStdString());
        return QString::fromStdString(user.value("serverId", std::string()));
    }
    const gateway::SipRegistrar::CallRecord *lastCall() const
    {
        const auto calls = registrar.calls();
        return calls.isEmpty() ? nullptr : &registrar.calls().last();
    }
    bool callHas(const std::function<bool(const gateway::SipRegistrar::CallRecord &)> &test)
    {
        const auto calls = registrar.calls();
        return !calls.isEmpty() && test(calls.last());
    }

    gateway::SipRegistrar registrar;
    gateway::SipCalleeMedia callee;
};

TEST_F(TelephonyEndToEnd, ANumberDialledByKeysIsCalledAndEndsInTheHistory)
{
    PrivateBus bus;
    Keyring keyring;
    if (const QString failure = bus.start(); !failure.isEmpty())
        GTEST_SKIP() << failure.toStdString();
    if (const QString failure = keyring.start(bus.address(), bus.connect(QStringLiteral("test")));
        !failure.isEmpty())
        GTEST_SKIP() << failure.toStdString();
    sessionBus = bus.address();
    registrar.listen();
    // The callee answers with a tone and hears the keys as telephone events.
    if (!gateway::SipCalleeMedia::available())
        GTEST_SKIP() << "GStreamer lacks webrtcbin or Opus";
    registrar.answerWith(callee);
    // The program's SIP address and microphone: the registrar, and test sources on loopback.
    qputenv("VANTRELUX_SIP_URL", registrar.url().toString().toUtf8());
    qputenv("VANTRELUX_TEST_MEDIA", "1");
    qputenv("LANG", "en_US.UTF-8");
    startDisplay();
    registerByDriver();
    const QString serverId = ownServerId();
    gateway.model().calls().setSipAccount(serverId, QStringLiteral("sip-secret"), 10.0);
    registrar.setPassword(serverId, *sip::sipPasswordHash(QStringLiteral("sip-secret")));

    startProgram();
    const ScreenReport lists
        = waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("navItem0") });
    click(lists, QStringLiteral("navItem0"));
    const ScreenReport contacts
        = waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("sipCall") });
    click(contacts, QStringLiteral("sipCall"));
    const ScreenReport dial
        = waitForScreen(QStringLiteral("/sipMainScreen"),
                        { QStringLiteral("sipDialContent"), QStringLiteral("sipNumberField"),
                          QStringLiteral("sipBalance") });
    ASSERT_TRUE(pumpUntil([&] { return !registrar.registered().isEmpty(); }, 30s))
        << "the dial screen never registered";
    EXPECT_EQ(registrar.registered(), QStringList { serverId });

    // The number by the keyboard, the call by a click.
    click(dial, QStringLiteral("sipNumberField"));
    pumpFor(300ms);
    type(dial, QStringLiteral("6502530000"));
    pumpFor(500ms);
    click(dial, QStringLiteral("sipCallButton"));
    const ScreenReport call = waitForScreen(
        QStringLiteral("/sipMainScreen"),
        { QStringLiteral("sipCallScreen"), QStringLiteral("dialButton_dial_pad_32") });
    ASSERT_TRUE(pumpUntil([&] { return callHas([](const auto &c) { return c.answered; }); }, 30s));
    EXPECT_EQ(lastCall()->number, QStringLiteral("16502530000"));

    // A key of the call's key pad reaches the callee as a telephone event.
    click(call, QStringLiteral("dialButton_dial_pad_32"));
    const ScreenReport keys
        = waitForScreen(QStringLiteral("/sipMainScreen"),
                        { QStringLiteral("sipCallKeys"), QStringLiteral("dialButton_1") });
    click(keys, QStringLiteral("dialButton_1"));
    ASSERT_TRUE(
        pumpUntil([&] { return callHas([](const auto &c) { return c.eventKeys == "1"; }); }, 20s))
        << "the callee heard: " << (lastCall() ? lastCall()->eventKeys.toStdString() : "no call");

    click(keys, QStringLiteral("dialButton_call_end_32"));
    ASSERT_TRUE(pumpUntil([&] { return callHas([](const auto &c) { return c.ended; }); }, 20s));
    EXPECT_EQ(lastCall()->events.last(), QStringLiteral("BYE"));

    // Two seconds later the dial pad is back; the history holds the call.
    const ScreenReport back
        = waitForScreen(QStringLiteral("/sipMainScreen"),
                        { QStringLiteral("sipDialContent"), QStringLiteral("sipHistoryButton") });
    click(back, QStringLiteral("sipHistoryButton"));
    // The row has a price line, which only a call that cost something has.
    waitForScreen(QStringLiteral("/callHistory"),
                  { QStringLiteral("callInfoTitle"), QStringLiteral("callInfoPrice") });
    auto db = Database::open(mainDatabaseOf(home.path()), true);
    const auto rows
        = db->query({ QStringLiteral("SELECT number, duration, cost FROM sipcalls"), {} });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().value(u"number").text(), QStringLiteral("16502530000"));
    // In hundredths of a dollar: one begun minute at the gateway's price.
    EXPECT_EQ(rows.front().value(u"cost").textForm(),
              QString::number(qRound(gateway::CallsModel::kDefaultMinutePrice * 100)));
    endProgram();
}

} // namespace
} // namespace vx::test
