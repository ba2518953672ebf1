// Two accounts, each a client process of its own with its own HOME and database, against one
// gateway: live texts both ways with receipts, a catch-up after being offline, and a catch-up
// that is killed again and again.
#include "http_fixture.h"

#include "utils/vantrelux_crypto_utils.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>

#include <csignal>
#include <cstdio>

namespace vx::test {
namespace {

// The last letter matters: arguments() builds the user id from it, so "server-a" signs in as
// "user-a", the pair the constructor registers with the gateway.
const QString kA = QStringLiteral("server-a");
const QString kB = QStringLiteral("server-b");

// The gateway lives in the test process and answers on the test's own thread, so the clients get
// replies only while a test pumps the event loop, mostly inside finish(). The key is made once per
// test and handed to both clients, so each can read what the other encrypts.
class RealtimeEndToEnd : public ::testing::Test
{
protected:
    RealtimeEndToEnd()
    {
        gateway.listen();
        gateway.model().addAccount(QStringLiteral("user-a"), kA);
        gateway.model().addAccount(QStringLiteral("user-b"), kB);
    }

    QStringList arguments(const QTemporaryDir &home, const QString &self, const QString &peer,
                          const char *step, int count, bool open) const
    {
        QStringList args { QStringLiteral("--gateway"),   gateway.url().toString(),
                           QStringLiteral("--home"),      home.path(),
                           QStringLiteral("--server-id"), self,
                           QStringLiteral("--user-id"),   QStringLiteral("user-") + self.right(1),
                           QStringLiteral("--peer"),      peer,
                           QStringLiteral("--key"),       key,
                           QStringLiteral("--step"),      QString::fromLatin1(step),
                           QStringLiteral("--count"),     QString::number(count) };
        if (open)
            args << QStringLiteral("--open");
        return args;
    }

    // Returns as soon as the process runs, so a test can have two clients going at once. Passing
    // the same home again lets a later client find the database of an earlier one.
    std::unique_ptr<QProcess> start(const QTemporaryDir &home, const QString &self,
                                    const QString &peer, const char *step, int count,
                                    bool open = false)
    {
        auto driver = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        driver->setProcessEnvironment(env);
        // The driver's errors go straight to the test's stderr, which leaves stdout with just the
        // lines that finish() reads.
        driver->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver->start(QStringLiteral(REALTIME_CLIENT_DRIVER),
                      arguments(home, self, peer, step, count, open));
        EXPECT_TRUE(driver->waitForStarted());
        return driver;
    }

    // Waits for the driver (the gateway answers on this thread meanwhile); its JSON answer.
    Json finish(QProcess &driver, const char *name)
    {
        const bool ended = pumpUntil([&driver] { return driver.state() == QProcess::NotRunning; },
                                     std::chrono::milliseconds(120'000));
        if (!ended) {
            driver.kill();
            driver.waitForFinished();
            ADD_FAILURE() << name << " did not end";
            return nullptr;
        }
        QByteArray out = driver.readAllStandardOutput().trimmed();
        // Keeps the last line: "syncing\n{...}" becomes "{...}". Without a line break lastIndexOf
        // gives -1, so mid(0) keeps everything. The trim has to come first, or the final line
        // break would leave an empty string.
        out = out.mid(out.lastIndexOf('\n') + 1);
        EXPECT_EQ(driver.exitCode(), 0) << name << ": " << out.toStdString();
        try {
            return Json::parse(out.constBegin(), out.constEnd());
        } catch (const Json::exception &) {
            ADD_FAILURE() << name << " printed no JSON: " << out.toStdString();
            return nullptr;
        }
    }

    // A null answer, which finish() gives after a failure, becomes an empty list.
    QStringList texts(const Json &answer, const char *key = "received")
    {
        QStringList found;
        if (answer.is_object())
            for (const Json &text : answer[key])
                found << QString::fromStdString(text.get<std::string>());
        return found;
    }

    gateway::TestGateway gateway;
    QTemporaryDir homeA;
    QTemporaryDir homeB;
    QString key = VantreluxCryptoUtils::generateKey();
};

// Both chats are open in active windows, which is what lets the texts end as READ. The clients
// must overlap, since each waits for the other's texts and receipts; pumping for the first one
// serves the second as well.
TEST_F(RealtimeEndToEnd, LiveTextsBothWaysEndRead)
{
    auto a = start(homeA, kA, kB, "chat", 2, true);
    auto b = start(homeB, kB, kA, "chat", 2, true);
    const Json fromA = finish(*a, "a");
    const Json fromB = finish(*b, "b");
    EXPECT_EQ(texts(fromA), (QStringList { "server-b 0", "server-b 1" }));
    EXPECT_EQ(texts(fromB), (QStringList { "server-a 0", "server-a 1" }));
    EXPECT_EQ(texts(fromA, "sent"), (QStringList { "READ", "READ" }));
    EXPECT_EQ(texts(fromB, "sent"), (QStringList { "READ", "READ" }));
}

// A sends everything before B exists, so the gateway has to queue all 500. B then starts without
// --open, which is why the texts stay unread and the count in its state equals the number sent.
TEST_F(RealtimeEndToEnd, AnOfflineClientCatchesUpInOrderOnce)
{
    constexpr int kCount = 500;
    auto a = start(homeA, kA, kB, "send", kCount);
    const Json sent = finish(*a, "a");
    ASSERT_EQ(texts(sent, "sent").size(), kCount);
    EXPECT_EQ(gateway.model().pendingMessages(kB).size(), kCount);

    auto b = start(homeB, kB, kA, "catchup", 0);
    const Json caught = finish(*b, "b");
    QStringList expected;
    for (int i = 0; i < kCount; ++i)
        expected << QStringLiteral("text ") + QString::number(i);
    EXPECT_EQ(texts(caught), expected);
    EXPECT_EQ(caught.value("unread", -1), kCount) << "the synchronisation counts them unread";
    EXPECT_EQ(gateway.model().pendingMessages(kB).size(), 0);
}

// A has no network (no realtime connection, and the gateway drops its three sendings), writes
// three texts and deletes the second while they wait; it comes back in the same run, its queue
// and the start-up resend of pending rows both running. B then gets the two others, once each.
TEST_F(RealtimeEndToEnd, TextsWrittenOfflineArriveOnceExceptTheDeletedOne)
{
    const struct
    {
        const char *name;
        std::vector<const char *> stepsOfA;
    } cases[] = {
        { "back in the same run", { "offline-back" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets fresh homes in place of the fixture's, so no rows carry over from the
        // case before.
        QTemporaryDir homeOfA;
        QTemporaryDir homeOfB;
        // Three drops for three texts: the first attempt of each one fails, and the later resends
        // go through.
        gateway.fail("POST", QStringLiteral("/api/server/message/list"), Fault::drop(), 3);
        Json fromA;
        for (const char *step : c.stepsOfA) {
            auto a = start(homeOfA, kA, kB, step, 3);
            fromA = finish(*a, step);
        }
        // The deleted "text 1" has no row left to report, so two remain. They stop at SENT because
        // B has not run yet.
        EXPECT_EQ(texts(fromA, "sent"), (QStringList { "SENT", "SENT" }));
        EXPECT_EQ(gateway.model().pendingMessages(kB).size(), 2);

        // Each once; the resends after a restart may arrive in either order.
        auto b = start(homeOfB, kB, kA, "catchup", 0);
        QStringList received = texts(finish(*b, "b"));
        received.sort();
        EXPECT_EQ(received, (QStringList { "text 0", "text 2" }));
        EXPECT_EQ(gateway.model().pendingMessages(kB).size(), 0);
        gateway.clearFaults();
    }
}

// B keeps one home through all the runs, so each start meets whatever the killed one before had
// stored, while the gateway may still hold some of the same messages.
TEST_F(RealtimeEndToEnd, AKilledCatchUpLosesNothingAndTakesEachMessageOnce)
{
    constexpr int kCount = 2000;
    QStringList expected;
    for (int i = 0; i < kCount; ++i) {
        const QString text = QStringLiteral("queued ") + QString::number(i);
        expected << text;
        // The messages go straight into the gateway's queue, without a sending client. Their dates
        // rise by 1 ms, from 1700000000000 to 1700000001999, and the driver sorts its rows by that
        // date, which makes the expected order exact.
        gateway.model().postMessage(
            kB,
            Json { { "sender", kA.toStdString() },
                   { "type", "COMMON" },
                   { "content", VantreluxCryptoUtils::encryptMessage(text, key).toStdString() },
                   { "createDate", qint64(1'700'000'000'000) + i },
                   { "receiveStatus", "SENT" } });
    }
    // How long the catch-up itself runs: the kills fall anywhere within it.
    QElapsedTimer timer;
    {
        // A third account with a copy of the queue does the timing, so B's own home is still empty
        // when the kills begin.
        QTemporaryDir homeC;
        gateway.model().addAccount(QStringLiteral("user-c"), QStringLiteral("server-c"));
        for (const Json &message : gateway.model().pendingMessages(kB))
            gateway.model().postMessage(QStringLiteral("server-c"), message);
        auto c = start(homeC, QStringLiteral("server-c"), kA, "catchup", 0);
        // The "syncing" line starts the timer, which leaves process start and sign-in out of the
        // span. The line is only detected here, not read; finish() skips it later.
        ASSERT_TRUE(pumpUntil([&] { return c->canReadLine(); }, 60'000ms));
        timer.start();
        ASSERT_EQ(texts(finish(*c, "c")).size(), kCount);
    }
    // The floor of 200 ms keeps the range for the random delays usable: a measured 50 ms would
    // still give delays from 0 to 199.
    const int span = int(std::max<qint64>(timer.elapsed(), 200));
    // A fixed seed gives the same delays again for the same span.
    QRandomGenerator random(20261216);
    int killedWhileRunning = 0;
    for (int kill = 0; kill < 20; ++kill) {
        auto b = start(homeB, kB, kA, "catchup", 0);
        // From the start of the catch-up ("syncing"), or at once when it never gets there.
        pumpUntil([&] { return b->canReadLine() || b->state() == QProcess::NotRunning; }, 30'000ms);
        const auto at = std::chrono::milliseconds(random.bounded(span));
        // Pumping instead of sleeping keeps the gateway answering, so the catch-up makes progress
        // until the kill. It returns early if the client ends by itself, and that round is not
        // counted.
        pumpUntil([&] { return b->state() == QProcess::NotRunning; }, at);
        if (b->state() != QProcess::NotRunning) {
            ::kill(pid_t(b->processId()), SIGKILL);
            // The old process must be gone before the next one opens the same database.
            b->waitForFinished();
            ++killedWhileRunning;
        }
    }
    // Recorded but not asserted, because how many kills land in time depends on the machine's
    // speed.
    RecordProperty("killedWhileRunning", killedWhileRunning);
    std::printf("%d of 20 kills fell while the catch-up ran (span %d ms)\n", killedWhileRunning,
                span);
    // The last run is left alone. Its answer lists all rows stored from A, including those that
    // killed runs had saved.
    auto b = start(homeB, kB, kA, "catchup", 0);
    const Json caught = finish(*b, "b");
    const QStringList received = texts(caught);
    EXPECT_EQ(received.size(), kCount);
    // Together with the size this tells a loss from a repeat: one lost text gives 1999 and 1999,
    // one stored twice gives 2001 and 2000.
    EXPECT_EQ(QSet<QString>(received.begin(), received.end()).size(), kCount);
    EXPECT_EQ(received, expected);
    EXPECT_EQ(gateway.model().pendingMessages(kB).size(), 0);
}

} // namespace
} // namespace vx::test
