// The download manager against the test gateway on loopback: queues and their limit, busy ids,
// progress, cancellation, failures, and the files it leaves (or does not).
#include "event_pump.h"
#include "fake_clock.h"
#include "test_gateway.h"
#include "test_util.h"

#include "app_context/app_context_holder.h"
#include "context/download_manager.h"
#include "http/base/base_http_client.h"
#include "system/logger.h"
#include "utils/async_event.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vx {

// Readable reports in test failures.
static void PrintTo(const DownloadProgress &progress, std::ostream *out)
{
    *out << '(' << toString(progress.status).toStdString() << ", " << progress.percent << ')';
}

namespace test {
namespace {

using gateway::Fault;
using gateway::GatewayModel;
using gateway::GatewayReply;
using namespace std::chrono_literals;

// What one subscriber was told, in order.
struct Reports
{
    QList<DownloadProgress> seen;
    // The reason of each report, empty but for a failure.
    QStringList reasons;
    // Kept as a member so that a test can hand the same callback to subscribe() twice, or to
    // subscribe() and then unsubscribe().
    DownloadCallback callback;

    // The callback writes into this object, so a Reports has to live as long as a download may
    // still tell it something.
    Reports()
        : callback([this](DownloadStatus status, int percent, const QString &reason) {
            seen.append({ status, percent });
            reasons.append(reason);
        })
    {
    }
    // The callback of a copy would go on writing into the lists of the original.
    Reports(const Reports &) = delete;

    // Looks at the last report only. `downloaded` is not an end: the bytes have arrived, but
    // `complete` is still to come. After a restart this stays true until the first new report, so
    // tests that restart a download have to wait for that one first.
    bool ended() const
    {
        return !seen.isEmpty()
            && (seen.last().status == DownloadStatus::complete
                || seen.last().status == DownloadStatus::failed
                || seen.last().status == DownloadStatus::canceled);
    }
    int count(DownloadStatus status) const
    {
        return int(std::count_if(seen.begin(), seen.end(),
                                 [&](const DownloadProgress &p) { return p.status == status; }));
    }
    // Goes by the percentage, so it stays false for a file sent without its length, however many
    // bytes arrive.
    bool sawBytes() const
    {
        return std::any_of(seen.begin(), seen.end(), [](const DownloadProgress &p) {
            return p.status == DownloadStatus::running && p.percent > 0;
        });
    }
};

// A custom job: counts its start, waits for `release`, counts its end.
QCoro::Task<bool> heldJob(std::shared_ptr<AsyncEvent> release, int number, QList<int> *started,
                          int *ended)
{
    // Recorded before the first wait, so the list shows the order in which the manager started the
    // jobs.
    started->append(number);
    // The coroutine holds its own shared pointer, which keeps the event alive for as long as the
    // job waits on it.
    co_await *release;
    ++*ended;
    co_return true;
}

// Runs a real HTTP client and a real DownloadManager against a gateway on loopback. Files go to a
// temporary home directory, and delays follow the fake clock, so a test decides when a held answer
// is sent.
class DownloadManagerTest : public ::testing::Test
{
protected:
    static inline const QString kUserId = QStringLiteral("user-1");
    static inline const QString kServerId = QStringLiteral("server-1");

    DownloadManagerTest()
    {
        // The level is lowered so that the messages which logContains() looks for are really
        // written to the file.
        Logger::setGlobalLevel(LogLevel::verbose);
        gateway.listen();
        // The account has to be known to the gateway before the client authorizes with it below.
        gateway.model().addAccount(kUserId, kServerId);
        logPath = home.path() + QStringLiteral("/common.log");
        auto httpLogger
            = std::make_shared<Logger>(Module::HTTP, home.path() + QStringLiteral("/http.log"), 0);
        context = std::make_shared<AppContextHolder>(
            Version(QStringLiteral("3.2.1")), QStringLiteral("1"), QStringLiteral("vantrelux"),
            QStringLiteral("device-1"));
        http = std::make_shared<BaseHttpClient>(httpLogger, context, gateway.url());
        http->auth({}, kServerId, kUserId);
        // Only remembered here and asserted in SetUp(), because a fatal gtest assertion returns
        // from its function and cannot be used in a constructor.
        authorized = await(http->authorization()) == AuthResultType::AUTH;
        manager = std::make_unique<DownloadManager>(
            http, std::make_shared<Logger>(Module::COMMON, logPath, 0));
        downloads = home.path() + QStringLiteral("/downloads");
    }

    ~DownloadManagerTest() override
    {
        // The order matters: the manager goes first and cancels its transfers, the event loop then
        // lets them finish, and only after that may the client go.
        manager.reset();
        // The transfers it cancelled end before their client goes.
        pumpFor(20ms);
        http.reset();
        // The level is global, so it is raised again for the tests that follow.
        Logger::setGlobalLevel(LogLevel::error);
    }

    void SetUp() override { ASSERT_TRUE(authorized); }

    // The gateway produces the content itself, the same bytes that generatedBytes() gives for
    // comparison. With `withLength` false the answer does not tell its size, and no percentage can
    // be worked out.
    void storeGenerated(const QString &id, qint64 size, bool withLength = true)
    {
        GatewayModel::StoredFile file;
        file.id = id;
        file.name = id + QStringLiteral(".bin");
        file.mediaType = QStringLiteral("FILE");
        file.generatedSize = size;
        file.withLength = withLength;
        gateway.model().storeFile(std::move(file));
    }

    void storeBytes(const QString &id, QByteArray bytes)
    {
        GatewayModel::StoredFile file;
        file.id = id;
        file.name = id + QStringLiteral(".bin");
        file.mediaType = QStringLiteral("FILE");
        file.bytes = std::move(bytes);
        gateway.model().storeFile(std::move(file));
    }

    // The id also serves as the file name. A cached task is remembered until it completes, so
    // callCachedTask() can start it again after a failure or a cancellation.
    void download(const QString &id, Reports &reports, std::function<void()> onDownloaded = {})
    {
        manager->createCachedTask(id, id, std::move(onDownloaded), downloads, reports.callback);
    }

    // Counts what reached the gateway, which shows whether a file was fetched, fetched again or
    // left alone.
    int requestsOf(const QString &id) const
    {
        return gateway.count("GET", QStringLiteral("/api/server/file/") + id);
    }

    // Every file under the home directory but the logs, hidden ones included.
    QStringList filesLeft() const
    {
        QStringList files;
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The logs of the fixture lie in the same home directory and would otherwise show up
            // as leftovers.
            if (!path.endsWith(QLatin1String(".log")))
                files << QDir(home.path()).relativeFilePath(path);
        }
        files.sort();
        return files;
    }

    QByteArray contentOf(const QString &name) const
    {
        QFile file(downloads + QLatin1Char('/') + name);
        // A missing file gives a text that no test stores, so it is not confused with a file that
        // is there but empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    void writeTarget(const QString &name, const QByteArray &bytes)
    {
        // The folder may not exist yet, as the manager has not necessarily downloaded anything.
        QDir().mkpath(downloads);
        QFile file(downloads + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    bool logContains(const QString &text) const
    {
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text);
    }

    // Pumps until `condition` holds, moving the fake clock on while nothing else happens, so
    // that retries and delays fall due.
    bool settle(const std::function<bool()> &condition)
    {
        // Up to 40 rounds, each waiting at most 200 ms of real time and then moving the clock by
        // one second: 40 s of fake time for at most about 8 s of real waiting.
        for (int step = 0; step < 40; ++step) {
            if (pumpUntil(condition, 200ms))
                return true;
            clock.advance(1s);
        }
        // The last round ends by moving the clock, so the condition gets one more look.
        return condition();
    }

    // Declared first: every timer made by the others goes before it.
    FakeClock clock;
    // Declared before the client and the manager, so the directory outlives those who write into
    // it.
    TempHome home;
    gateway::TestGateway gateway;
    QString logPath;
    QString downloads;
    std::shared_ptr<AppContextHolder> context;
    std::shared_ptr<BaseHttpClient> http;
    std::unique_ptr<DownloadManager> manager;
    bool authorized = false;
};

// The rule that turns byte counts into a report, tested without any transfer.
TEST(DownloadProgressRule, PercentAndStatus)
{
    struct Case
    {
        qint64 received;
        qint64 total;
        // The percentage of the report before, which is given back unchanged when the total is
        // zero or negative.
        int lastPercent;
        DownloadProgress expected;
    };
    // Percentages are rounded down: 1 of 3 gives 33, and 2047 of 2048 gives 99, so 100 is reached
    // only with the last byte and comes with the status `downloaded`. The row with 5'000'000'000
    // bytes needs counts wider than 32 bits.
    const Case cases[] = {
        { 0, 2048, 0, { DownloadStatus::running, 0 } },
        { 512, 2048, 0, { DownloadStatus::running, 25 } },
        { 1, 3, 0, { DownloadStatus::running, 33 } },
        { 2047, 2048, 0, { DownloadStatus::running, 99 } },
        { 2048, 2048, 99, { DownloadStatus::downloaded, 100 } },
        { 5'000'000'000, 10'000'000'000, 0, { DownloadStatus::running, 50 } },
        // No total: the percent stays where it was.
        { 512, -1, 40, { DownloadStatus::running, 40 } },
        { 512, 0, 40, { DownloadStatus::running, 40 } },
        { 0, 0, 0, { DownloadStatus::running, 0 } },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(downloadProgress(c.received, c.total, c.lastPercent), c.expected)
            << c.received << " of " << c.total;
    }
}

// Downloads files of different sizes and speeds and checks the whole sequence of reports. With a
// known length it is some `running` reports, one `downloaded` at 100 and one `complete`; without a
// length each report before `complete` stays at `running` with 0.
TEST_F(DownloadManagerTest, StreamsTheFileIntoPlaceWithItsProgress)
{
    struct Case
    {
        const char *id;
        qint64 size;
        bool withLength;
        qint64 bytesPerSecond = 0; // the gateway's rate, 0 for unlimited
    };
    // The throttled file has 1 MiB at 4 MiB per second, so it takes about a quarter of a second,
    // long enough for reports in between.
    const Case cases[] = {
        { "sized", 3 << 20, true },
        { "unsized", 3 << 20, false },
        { "tiny", 10, true },
        // Slow enough for many reports on the way, the body intact.
        { "throttled", 1 << 20, true, 4 << 20 },
    };
    for (const Case &c : cases) {
        const QString id = QString::fromUtf8(c.id);
        storeGenerated(id, c.size, c.withLength);
        if (c.bytesPerSecond > 0)
            gateway.fail("GET", QStringLiteral("/api/server/file/") + id,
                         Fault::throttled(c.bytesPerSecond));
        Reports reports;
        download(id, reports);
        // The id is busy as soon as the call returns, before any request was made.
        EXPECT_TRUE(manager->isDownloadInProgress(id)) << c.id;
        EXPECT_TRUE(reports.seen.isEmpty()) << c.id << ": nothing is told inside the call";
        ASSERT_TRUE(pumpUntil([&] { return reports.ended(); })) << c.id;

        EXPECT_EQ(contentOf(id), gateway::generatedBytes(0, c.size)) << c.id;
        // The target is the only file left, so nothing of a partial download remains beside it.
        EXPECT_EQ(filesLeft(), QStringList { QStringLiteral("downloads/") + id }) << c.id;
        ASSERT_GE(reports.seen.size(), 2) << c.id;
        EXPECT_EQ(reports.seen.last(), (DownloadProgress { DownloadStatus::complete, 100 }))
            << c.id;
        // Everything before the final `complete`, that is, the reports of the transfer itself.
        const auto transfer = reports.seen.mid(0, reports.seen.size() - 1);
        if (c.withLength) {
            EXPECT_EQ(transfer.last(), (DownloadProgress { DownloadStatus::downloaded, 100 }))
                << c.id;
            if (c.bytesPerSecond > 0) {
                // The `downloaded` report is one of these, so at least three `running` ones have
                // to come before it.
                EXPECT_GE(transfer.size(), 4) << c.id;
            }
            for (qsizetype i = 0; i + 1 < transfer.size(); ++i) {
                EXPECT_EQ(transfer[i].status, DownloadStatus::running) << c.id;
                EXPECT_LT(transfer[i].percent, 100) << c.id;
                if (i > 0) {
                    // The percentage may stand still between two reports but must not go back.
                    EXPECT_GE(transfer[i].percent, transfer[i - 1].percent) << c.id;
                }
            }
        } else {
            for (const DownloadProgress &p : transfer) {
                EXPECT_EQ(p, (DownloadProgress { DownloadStatus::running, 0 })) << c.id;
            }
        }
        EXPECT_FALSE(manager->isDownloadInProgress(id)) << c.id;
        // A finished download reports 0 and not 100, since the id is no longer being downloaded.
        EXPECT_EQ(manager->getDownloadProgress(id), 0) << c.id;
        // File requests carry the access token of the client, just like its other calls.
        EXPECT_EQ(gateway.requests("GET").last().header("authorization"),
                  http->accessToken().toUtf8())
            << c.id;
        // Removed so that filesLeft() in the next round again finds a single file.
        QFile::remove(downloads + QLatin1Char('/') + id);
    }
}

// The id is new to the manager but the target exists: the subscriber gets one `complete` report,
// and no request is made.
TEST_F(DownloadManagerTest, AFileInPlaceIsNotFetched)
{
    // The stored bytes differ from those on disk, so the content tells which of the two ended up
    // in place.
    storeBytes(QStringLiteral("here"), "from the gateway");
    writeTarget(QStringLiteral("here"), "already here");
    Reports reports;
    download(QStringLiteral("here"), reports);
    ASSERT_TRUE(pumpUntil([&] { return reports.ended(); }));
    EXPECT_EQ(reports.seen, (QList<DownloadProgress> { { DownloadStatus::complete, 100 } }));
    EXPECT_EQ(requestsOf(QStringLiteral("here")), 0);
    EXPECT_EQ(contentOf(QStringLiteral("here")), QByteArray("already here"));
    EXPECT_FALSE(manager->isDownloadInProgress(QStringLiteral("here")));
}

TEST_F(DownloadManagerTest, AFileThatAppearsMeanwhileIsNotOverwritten)
{
    storeBytes(QStringLiteral("race"), "from the gateway");
    // The answer is held back for one second of the fake clock, which leaves a gap in which the
    // test can create the target.
    gateway.fail("GET", QStringLiteral("/api/server/file/race"), Fault::delayed(1s));
    Reports reports;
    download(QStringLiteral("race"), reports);
    // Once the request is held, the manager has already decided to fetch the file, so the target
    // written next really appears during the download.
    ASSERT_TRUE(pumpUntil([&] { return gateway.held() == 1; }));
    writeTarget(QStringLiteral("race"), "another file");
    clock.advance(1s);
    ASSERT_TRUE(pumpUntil([&] { return reports.ended(); }));
    // The file that is already there wins, and the download still counts as complete. The fetched
    // bytes are thrown away, as the list of files below shows.
    EXPECT_EQ(reports.seen.last(), (DownloadProgress { DownloadStatus::complete, 100 }));
    EXPECT_EQ(contentOf(QStringLiteral("race")), QByteArray("another file"));
    EXPECT_EQ(filesLeft(), QStringList { QStringLiteral("downloads/race") });
}

// Lets a download fail in several ways and demands the same outcome each time: one `failed` report
// with a reason for each subscriber, a free id, no file left, and a download that can be started
// again.
TEST_F(DownloadManagerTest, AFailureFreesTheIdAndLeavesNoFile)
{
    struct Case
    {
        const char *name;
        // Sets up the gateway for the given id just before its download starts.
        std::function<void(const QString &id)> prepare;
        // Whether bytes arrived (and were reported) before it failed.
        bool progressFirst;
        // What the reason told to the subscribers names, where it is sure.
        const char *reason;
    };
    const QString path = QStringLiteral("/api/server/file/");
    // Stores a real file first, so that the failure comes from the fault and not from a missing
    // file. `times` is the number of requests the fault applies to.
    const auto failing = [&](Fault fault, int times = 1) {
        return [this, path, fault, times](const QString &id) {
            storeBytes(id, "x");
            gateway.fail("GET", path + id, fault, times);
        };
    };
    // The body of 8 MiB breaks off on the way. Only with a known length does this show as progress
    // before the failure, which is why the two rows differ in `progressFirst`.
    const auto cut = [&](bool withLength) {
        return [this, path, withLength](const QString &id) {
            storeGenerated(id, 8 << 20, withLength);
            gateway.fail("GET", path + id, Fault::truncate());
        };
    };
    // An empty body counts as a failure, and so does a successful answer that holds an envelope
    // and not the file: both are reported as empty file data.
    const Case cases[] = {
        { "no such file", [](const QString &) {}, false, "40400" },
        { "HTTP 403", failing(Fault::status(403)), false, "403" },
        // More than the retries: Qt itself sends again once on a dropped connection.
        { "HTTP 500 on every retry", failing(Fault::status(500), 20), false, "500" },
        { "connection dropped on every retry", failing(Fault::drop(), 20), false, "" },
        { "body cut off", cut(true), true, "" },
        { "chunked body cut off", cut(false), false, "" },
        { "empty file", [this](const QString &id) { storeBytes(id, QByteArray()); }, false,
          "File data is empty" },
        { "an envelope in place of the file", failing(Fault::answer(GatewayReply::ok())), false,
          "File data is empty" },
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = QStringLiteral("f%1").arg(++n);
        c.prepare(id);
        Reports reports;
        Reports joined;
        download(id, reports);
        manager->subscribe(id, joined.callback);
        // The retries wait on the fake clock, so pumping alone would not get there; settle() also
        // moves the clock on.
        ASSERT_TRUE(settle([&] { return reports.ended(); })) << c.name;
        // Every subscriber hears the failure and its reason.
        ASSERT_FALSE(joined.seen.isEmpty()) << c.name;
        EXPECT_EQ(joined.seen.last().status, DownloadStatus::failed) << c.name;
        EXPECT_EQ(joined.reasons.last(), reports.reasons.last()) << c.name;

        ASSERT_EQ(reports.seen.last().status, DownloadStatus::failed) << c.name;
        EXPECT_EQ(reports.count(DownloadStatus::failed), 1) << c.name;
        // The failure repeats the percentage of the report before it, or 0 if it is the only one.
        const int lastPercent
            = reports.seen.size() > 1 ? reports.seen[reports.seen.size() - 2].percent : 0;
        EXPECT_EQ(reports.seen.last().percent, lastPercent) << c.name;
        EXPECT_FALSE(reports.reasons.last().isEmpty()) << c.name;
        EXPECT_TRUE(reports.reasons.last().contains(QLatin1String(c.reason)))
            << c.name << ": " << reports.reasons.last().toStdString();
        // Only the failure carries a reason: of four reports, three must have none.
        EXPECT_EQ(reports.reasons.count(QString()), reports.reasons.size() - 1) << c.name;
        EXPECT_EQ(reports.sawBytes(), c.progressFirst) << c.name;
        EXPECT_FALSE(manager->isDownloadInProgress(id)) << c.name;
        EXPECT_EQ(manager->getDownloadProgress(id), 0) << c.name;
        EXPECT_TRUE(filesLeft().isEmpty()) << c.name << ": " << filesLeft().join(' ').toStdString();
        EXPECT_TRUE(logContains(QStringLiteral("File download failed"))) << c.name;

        // The id is free and its download remembered: once the file can be had, it comes.
        gateway.clearFaults();
        storeBytes(id, "the file");
        // Starts the remembered download again with the same target and the same first subscriber;
        // nothing has to be passed anew.
        manager->callCachedTask(id);
        // The old failure is still the last report, and ended() would be true at once. So the
        // first new report is awaited before the end is.
        ASSERT_TRUE(pumpUntil([&] { return reports.seen.last().status != DownloadStatus::failed; }))
            << c.name;
        ASSERT_TRUE(pumpUntil([&] { return reports.ended(); })) << c.name;
        EXPECT_EQ(reports.seen.last(), (DownloadProgress { DownloadStatus::complete, 100 }))
            << c.name;
        EXPECT_EQ(contentOf(id), QByteArray("the file")) << c.name;
        // Leaves an empty home directory for the next row, which expects no files at all.
        QDir(downloads).removeRecursively();
    }
}

// Cancels a running download before and during its body. Subscribers are told inside cancelTask(),
// but the id becomes free only when the transfer has really ended.
TEST_F(DownloadManagerTest, CancelTellsEverySubscriberOnceAndLeavesNoFile)
{
    struct Case
    {
        const char *name;
        Fault fault;
        // Whether the cancellation waits for bytes, or for the request to be held.
        bool whileBytesArrive;
    };
    // The first fault holds the request without an answer; the second lets some of the body
    // through and then stops.
    const Case cases[] = {
        { "before the answer", Fault::hang(), false },
        { "while the body arrives", Fault::stall(), true },
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = QStringLiteral("c%1").arg(++n);
        storeGenerated(id, 8 << 20);
        gateway.fail("GET", QStringLiteral("/api/server/file/") + id, c.fault);
        Reports first;
        Reports second;
        // The count may already include requests from an earlier row, so the wait below looks for
        // an increase and not for a fixed number.
        const int heldBefore = gateway.held();
        download(id, first);
        manager->subscribe(id, second.callback);
        if (c.whileBytesArrive) {
            ASSERT_TRUE(pumpUntil([&] { return first.sawBytes(); })) << c.name;
        } else {
            ASSERT_TRUE(pumpUntil([&] { return gateway.held() > heldBefore; })) << c.name;
        }
        const int percent = manager->getDownloadProgress(id);
        EXPECT_EQ(percent > 0, c.whileBytesArrive) << c.name;

        // The reports are checked right after this call, without pumping, so they have to be given
        // within it.
        manager->cancelTask(id);
        for (Reports *r : { &first, &second }) {
            EXPECT_EQ(r->seen.last(), (DownloadProgress { DownloadStatus::canceled, 0 })) << c.name;
            EXPECT_EQ(r->count(DownloadStatus::canceled), 1) << c.name;
        }
        EXPECT_EQ(manager->getDownloadProgress(id), 0) << c.name;
        // The transfer still has to wind down, which needs the event loop.
        ASSERT_TRUE(pumpUntil([&] { return !manager->isDownloadInProgress(id); })) << c.name;
        // Gives a late report the chance to appear. The broken transfer must not be told as a
        // failure on top of the cancellation.
        pumpFor(50ms);
        EXPECT_EQ(first.seen.last().status, DownloadStatus::canceled) << c.name << ": no more";
        EXPECT_EQ(first.count(DownloadStatus::failed), 0) << c.name;
        EXPECT_TRUE(filesLeft().isEmpty()) << c.name << ": " << filesLeft().join(' ').toStdString();
        // A second cancel has nothing to cancel.
        manager->cancelTask(id);
        EXPECT_EQ(first.count(DownloadStatus::canceled), 1) << c.name;

        // The remembered download starts again, with the same target and first subscriber.
        const qsizetype told = second.seen.size();
        manager->callCachedTask(id);
        // Waits for `complete` itself, because ended() already holds through the cancellation.
        ASSERT_TRUE(pumpUntil([&] { return first.seen.last().status == DownloadStatus::complete; }))
            << c.name;
        EXPECT_EQ(contentOf(id), gateway::generatedBytes(0, 8 << 20)) << c.name;
        EXPECT_EQ(second.seen.size(), told) << c.name << ": a subscriber of the cancelled one";
        // Completed: nothing is remembered any more.
        QFile::remove(downloads + QLatin1Char('/') + id);
        // The file was removed just before, so an unchanged request count shows that the manager
        // has forgotten the download and is not merely finding its target in place.
        const int requests = requestsOf(id);
        manager->callCachedTask(id);
        pumpFor(50ms);
        EXPECT_EQ(requestsOf(id), requests) << c.name;
        EXPECT_FALSE(manager->isDownloadInProgress(id)) << c.name;
    }
}

// Seven downloads are queued: d1 to d5 start, d6 takes the place of d1, and d7 is cancelled while
// it waits.
TEST_F(DownloadManagerTest, AtMostFiveDownloadsRunAndTheRestWaitInOrder)
{
    // d1 answers after 1 s, the others after 10 s.
    QList<Reports *> reports;
    // Reports cannot be copied, and its callback points into it, so each one gets a fixed place on
    // the heap.
    std::vector<std::unique_ptr<Reports>> owned;
    for (int i = 1; i <= 7; ++i) {
        const QString id = QStringLiteral("d%1").arg(i);
        storeBytes(id, id.toUtf8());
        gateway.fail("GET", QStringLiteral("/api/server/file/") + id,
                     Fault::delayed(i == 1 ? 1s : 10s));
        owned.push_back(std::make_unique<Reports>());
        reports << owned.back().get();
    }
    for (int i = 1; i <= 7; ++i)
        download(QStringLiteral("d%1").arg(i), *reports[i - 1]);
    // The numbers of the downloads that have reached the gateway, in ascending order.
    const auto requested = [&] {
        QList<int> ids;
        for (int i = 1; i <= 7; ++i) {
            if (requestsOf(QStringLiteral("d%1").arg(i)) > 0)
                ids << i;
        }
        return ids;
    };
    ASSERT_TRUE(pumpUntil([&] { return gateway.held() == 5; }));
    // A sixth request would need a moment to arrive, so the loop runs on a little before the
    // check.
    pumpFor(50ms);
    EXPECT_EQ(requested(), (QList<int> { 1, 2, 3, 4, 5 }));

    // A waiting download leaves the queue when cancelled: its subscriber hears it, its id is
    // free and it is never fetched.
    manager->cancelTask(QStringLiteral("d7"));
    EXPECT_EQ(reports[6]->seen, (QList<DownloadProgress> { { DownloadStatus::canceled, 0 } }));
    // The id of a waiting download is free at once, since there is no transfer to wind down as
    // there is with a running one.
    EXPECT_FALSE(manager->isDownloadInProgress(QStringLiteral("d7")));
    EXPECT_EQ(manager->getDownloadProgress(QStringLiteral("d7")), 0);

    // Only the delay of d1 is over now. Its end makes one place free, and d6 moves up.
    clock.advance(1s);
    ASSERT_TRUE(pumpUntil([&] { return reports[0]->ended(); }));
    ASSERT_TRUE(pumpUntil([&] { return requested().size() == 6; }));
    pumpFor(50ms);
    EXPECT_EQ(requested(), (QList<int> { 1, 2, 3, 4, 5, 6 }));

    // The clock now stands at 11 s. d2 to d5 were due at 10 s, and d6, requested at 1 s, is due at
    // 11 s.
    clock.advance(10s);
    ASSERT_TRUE(pumpUntil([&] {
        // The last one is d7, which was cancelled and is left out here.
        return std::all_of(reports.begin(), reports.end() - 1,
                           [](Reports *r) { return r->ended(); });
    }));
    pumpFor(50ms);
    for (int i = 1; i <= 6; ++i) {
        const QString id = QStringLiteral("d%1").arg(i);
        EXPECT_EQ(reports[i - 1]->seen.last(), (DownloadProgress { DownloadStatus::complete, 100 }))
            << i;
        EXPECT_EQ(contentOf(id), id.toUtf8()) << i;
    }
    EXPECT_EQ(requestsOf(QStringLiteral("d7")), 0);
    EXPECT_EQ(reports[6]->seen.size(), 1);

    // Its remembered download can be queued again and comes.
    gateway.clearFaults();
    manager->callCachedTask(QStringLiteral("d7"));
    EXPECT_TRUE(manager->isDownloadInProgress(QStringLiteral("d7")));
    // The cancellation already counts as an end, so a second report is required as well.
    ASSERT_TRUE(pumpUntil([&] { return reports[6]->seen.size() > 1 && reports[6]->ended(); }));
    EXPECT_EQ(reports[6]->seen.last(), (DownloadProgress { DownloadStatus::complete, 100 }));
    EXPECT_EQ(contentOf(QStringLiteral("d7")), QByteArray("d7"));
}

// Downloads and custom tasks have separate queues with five places each, so ten jobs can run side
// by side.
TEST_F(DownloadManagerTest, CustomTasksHaveTheirOwnLimitOfFive)
{
    // Five downloads hold their queue; custom tasks are not held up by them.
    for (int i = 1; i <= 5; ++i) {
        const QString id = QStringLiteral("d%1").arg(i);
        storeBytes(id, "x");
        gateway.fail("GET", QStringLiteral("/api/server/file/") + id, Fault::delayed(10s));
        // No callback is needed here; these downloads only have to fill their queue.
        manager->createTask(id, id, {}, downloads, {});
    }
    // One event per task lets the test end a chosen one.
    std::vector<std::shared_ptr<AsyncEvent>> release;
    QList<int> started;
    int ended = 0;
    for (int i = 1; i <= 7; ++i) {
        auto event = std::make_shared<AsyncEvent>();
        release.push_back(event);
        // The job keeps its number and its event by value, as it may start long after this round
        // of the loop is over.
        manager->createCustomTask(QStringLiteral("t%1").arg(i), [i, event, &started, &ended] {
            return heldJob(event, i, &started, &ended);
        });
    }
    // Both queues are full at the same time, which shows that neither takes places from the other.
    ASSERT_TRUE(pumpUntil([&] { return started.size() == 5 && gateway.held() == 5; }));
    pumpFor(50ms);
    EXPECT_EQ(started, (QList<int> { 1, 2, 3, 4, 5 }));

    // Index 2 is task t3. Its end lets t6 start, while t7 goes on waiting.
    release[2]->complete();
    ASSERT_TRUE(pumpUntil([&] { return started.size() == 6; }));
    pumpFor(50ms);
    EXPECT_EQ(started, (QList<int> { 1, 2, 3, 4, 5, 6 }));
    EXPECT_FALSE(manager->isDownloadInProgress(QStringLiteral("t3")));
    // A task that waits in the queue already counts as in progress.
    EXPECT_TRUE(manager->isDownloadInProgress(QStringLiteral("t7")));

    // t7 may start only after its event was completed, and it must then run through without
    // waiting.
    for (const auto &event : release)
        event->complete();
    ASSERT_TRUE(pumpUntil([&] { return ended == 7; }));
    // The jobs have ended, but the manager needs another turn of the loop to free the ids.
    pumpFor(20ms);
    for (int i = 1; i <= 7; ++i) {
        EXPECT_FALSE(manager->isDownloadInProgress(QStringLiteral("t%1").arg(i))) << i;
    }
}

// Downloads and custom tasks share one set of ids although their queues are separate. A second job
// under a busy id is dropped, not put off until the first has ended.
TEST_F(DownloadManagerTest, ABusyIdTakesNoSecondJobOfEitherKind)
{
    enum class Kind { Download, Custom };
    struct Case
    {
        Kind first;
        Kind second;
    };
    const Case cases[] = {
        { Kind::Download, Kind::Download },
        { Kind::Download, Kind::Custom },
        { Kind::Custom, Kind::Download },
        { Kind::Custom, Kind::Custom },
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = QStringLiteral("b%1").arg(++n);
        // Names the row by the enum values: "0/1" is a download followed by a custom task.
        const std::string name = std::to_string(int(c.first)) + "/" + std::to_string(int(c.second));
        storeBytes(id, "bytes");
        // The delay keeps the download busy while the second job is offered.
        gateway.fail("GET", QStringLiteral("/api/server/file/") + id, Fault::delayed(1s));
        auto release = std::make_shared<AsyncEvent>();
        QList<int> customRuns;
        int customEnds = 0;
        // Used for the first and the second job alike, so a second run would show in the same
        // counter.
        const auto custom = [release, &customRuns, &customEnds] {
            return heldJob(release, 1, &customRuns, &customEnds);
        };
        Reports firstReports;
        Reports secondReports;
        if (c.first == Kind::Download)
            manager->createTask(id, id, {}, downloads, firstReports.callback);
        else
            manager->createCustomTask(id, custom);
        // Only a download of the file tells its subscribers of its end.
        EXPECT_EQ(manager->subscribe(id, {}), c.first == Kind::Download) << name;
        if (c.second == Kind::Download)
            manager->createTask(id, id, {}, downloads, secondReports.callback);
        else
            manager->createCustomTask(id, custom);

        // The first ends.
        if (c.first == Kind::Download) {
            ASSERT_TRUE(pumpUntil([&] { return gateway.held() == 1; })) << name;
            clock.advance(1s);
            ASSERT_TRUE(pumpUntil([&] { return firstReports.ended(); })) << name;
        } else {
            ASSERT_TRUE(pumpUntil([&] { return customRuns.size() == 1; })) << name;
            release->complete();
        }
        ASSERT_TRUE(pumpUntil([&] { return !manager->isDownloadInProgress(id); })) << name;
        // Leaves time for a second job that was wrongly kept in the queue to start.
        pumpFor(50ms);
        EXPECT_TRUE(secondReports.seen.isEmpty()) << name;
        // A download as the first job makes one request; if it is the second job, it makes none.
        EXPECT_EQ(requestsOf(id), c.first == Kind::Download ? 1 : 0) << name;
        EXPECT_EQ(customRuns.size(), c.first == Kind::Custom ? 1 : 0) << name;
        // If the first job was a custom one, the fault was never used up and has to be cleared by
        // hand.
        gateway.clearFaults();
        QDir(downloads).removeRecursively();
    }
}

// Subscribers can join only while the id is queued or running, and each is identified by its
// callback.
TEST_F(DownloadManagerTest, SubscribersJoinAndLeaveAQueuedDownload)
{
    storeBytes(QStringLiteral("s"), "bytes");
    gateway.fail("GET", QStringLiteral("/api/server/file/s"), Fault::delayed(1s));
    Reports first;
    Reports joined;
    Reports left;
    Reports late;
    // Not queued yet: nothing to join.
    EXPECT_FALSE(manager->subscribe(QStringLiteral("s"), late.callback));
    download(QStringLiteral("s"), first);
    EXPECT_TRUE(manager->subscribe(QStringLiteral("s"), joined.callback));
    // The same callback is accepted again but not added a second time, as the equal report lists
    // below show.
    EXPECT_TRUE(manager->subscribe(QStringLiteral("s"), joined.callback));
    manager->subscribe(QStringLiteral("s"), left.callback);
    manager->unsubscribe(QStringLiteral("s"), left.callback);
    // A second createTask of a busy id does not add its callback.
    Reports ignored;
    manager->createTask(QStringLiteral("s"), QStringLiteral("s"), {}, downloads, ignored.callback);
    // The download is now waiting for its answer, with the subscribers settled beforehand.
    ASSERT_TRUE(pumpUntil([&] { return gateway.held() == 1; }));
    clock.advance(1s);
    ASSERT_TRUE(pumpUntil([&] { return first.ended(); }));
    EXPECT_EQ(joined.seen, first.seen) << "told once per report";
    EXPECT_EQ(joined.count(DownloadStatus::complete), 1);
    EXPECT_TRUE(left.seen.isEmpty());
    EXPECT_TRUE(late.seen.isEmpty());
    EXPECT_TRUE(ignored.seen.isEmpty());
    EXPECT_EQ(manager->getDownloadProgress(QStringLiteral("never")), 0);
    // An id with nothing remembered is ignored and does not become busy.
    manager->callCachedTask(QStringLiteral("never"));
    EXPECT_FALSE(manager->isDownloadInProgress(QStringLiteral("never")));
}

// The manager remembers finished ids. Such an id with its file still in place gets only its
// onDownloaded call, made inside createTask(), and no report at all. An id that is new to the
// manager is told `complete` through its callback, as AFileInPlaceIsNotFetched shows.
TEST_F(DownloadManagerTest, AFinishedIdWhoseFileIsInPlaceIsNotQueuedAgain)
{
    storeBytes(QStringLiteral("done"), "bytes");
    Reports reports;
    download(QStringLiteral("done"), reports);
    ASSERT_TRUE(pumpUntil([&] { return reports.ended(); }));

    int downloadedCalls = 0;
    Reports again;
    manager->createTask(
        QStringLiteral("done"), QStringLiteral("done"), [&] { ++downloadedCalls; }, downloads,
        again.callback);
    // Checked without pumping, so the call has to come from within createTask().
    EXPECT_EQ(downloadedCalls, 1);
    EXPECT_FALSE(manager->isDownloadInProgress(QStringLiteral("done")));
    pumpFor(50ms);
    EXPECT_TRUE(again.seen.isEmpty());
    // Still the one request of the first download.
    EXPECT_EQ(requestsOf(QStringLiteral("done")), 1);

    // Its file removed since, the id is fetched again.
    QFile::remove(downloads + QStringLiteral("/done"));
    manager->createTask(
        QStringLiteral("done"), QStringLiteral("done"), [&] { ++downloadedCalls; }, downloads,
        again.callback);
    ASSERT_TRUE(pumpUntil([&] { return again.ended(); }));
    EXPECT_EQ(again.seen.last(), (DownloadProgress { DownloadStatus::complete, 100 }));
    // The real fetch does not add a call: it announces its end through the reports, and the count
    // stays at the 1 from before.
    EXPECT_EQ(downloadedCalls, 1);
    EXPECT_EQ(requestsOf(QStringLiteral("done")), 2);
    EXPECT_EQ(contentOf(QStringLiteral("done")), QByteArray("bytes"));
}

// A name that could lead out of the downloads folder, or that is no plain file name, is refused
// before anything is fetched or written.
TEST_F(DownloadManagerTest, AnUnsafeFileNameIsRefused)
{
    // Covers separators of both kinds, the dot names, a drive prefix, outer spaces and control
    // characters. The last name passes its length of 8 explicitly; read only up to its null
    // character it would be the harmless "nul".
    const QString names[] = {
        QStringLiteral("../escape"),
        QStringLiteral("a/b"),
        QStringLiteral("/etc/passwd"),
        QStringLiteral("a\\b"),
        QStringLiteral(".."),
        QStringLiteral("."),
        QString(),
        QStringLiteral("C:evil"),
        QStringLiteral(" padded"),
        QStringLiteral("line\nfeed"),
        QString::fromUtf16(u"nul\0byte", 8),
    };
    for (const QString &name : names) {
        Reports reports;
        manager->createCachedTask(QStringLiteral("id"), name, {}, downloads, reports.callback);
        // A refused name does not take the id, so all the names can use the same one.
        EXPECT_FALSE(manager->isDownloadInProgress(QStringLiteral("id"))) << name.toStdString();
        EXPECT_TRUE(reports.seen.isEmpty()) << name.toStdString() << ": told later";
        // The failure comes through the event loop, like the reports of an ordinary download, and
        // not from within the call.
        ASSERT_TRUE(pumpUntil([&] { return reports.ended(); })) << name.toStdString();
        EXPECT_EQ(reports.seen, (QList<DownloadProgress> { { DownloadStatus::failed, 0 } }))
            << name.toStdString();
        EXPECT_TRUE(reports.reasons.first().contains(QLatin1String("not a safe file name")))
            << name.toStdString();
        manager->callCachedTask(QStringLiteral("id"));
        // Had the refused download been remembered, the call above would now bring a second
        // report.
        pumpFor(20ms);
        EXPECT_EQ(reports.seen.size(), 1) << name.toStdString() << ": nothing remembered";
    }
    EXPECT_EQ(gateway.count("GET", {}), 0);
    EXPECT_TRUE(filesLeft().isEmpty());
    EXPECT_TRUE(logContains(QStringLiteral("Download refused")));
}

// Whether a task throws, yields false, yields true or has no function to run, its id has to become
// free. The rows share one id, so a row that failed to free it would also block the next.
TEST_F(DownloadManagerTest, ACustomTaskFreesItsIdHoweverItEnds)
{
    struct Case
    {
        const char *name;
        std::function<QCoro::Task<bool>()> job;
    };
    const auto fails = []() -> QCoro::Task<bool> {
        // The statement after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is then kept in the task and comes out when it is awaited, not when the job is
        // called.
        throw StateError(QStringLiteral("no avatar"));
        co_return true;
    };
    const auto no = []() -> QCoro::Task<bool> {
        co_return false;
    };
    const auto yes = []() -> QCoro::Task<bool> {
        co_return true;
    };
    const Case cases[] = {
        { "fails", fails },
        { "yields false", no },
        { "yields true", yes },
        { "is no job at all", nullptr },
    };
    for (const Case &c : cases) {
        manager->createCustomTask(QStringLiteral("avatar"), c.job);
        // Even the row without a function takes the id first and gives it back only once the loop
        // has run.
        EXPECT_TRUE(manager->isDownloadInProgress(QStringLiteral("avatar"))) << c.name;
        ASSERT_TRUE(pumpUntil([&] {
            return !manager->isDownloadInProgress(QStringLiteral("avatar"));
        })) << c.name;
    }
    // The exception ends up in the log and does not leave the manager.
    EXPECT_TRUE(logContains(QStringLiteral("Custom download task failed")));
}

// Destroying the manager in the middle of a transfer drops the partial file, and the subscriber
// hears nothing more, not even a cancellation.
TEST_F(DownloadManagerTest, AManagerGoneMidDownloadLeavesNoFile)
{
    storeGenerated(QStringLiteral("gone"), 8 << 20);
    gateway.fail("GET", QStringLiteral("/api/server/file/gone"), Fault::stall());
    Reports reports;
    download(QStringLiteral("gone"), reports);
    // Some bytes have arrived, so the transfer is under way and there is something to clean up.
    ASSERT_TRUE(pumpUntil([&] { return reports.sawBytes(); }));
    const qsizetype told = reports.seen.size();
    manager.reset();
    // The client is still alive, so the abandoned transfer can end here, and a late report would
    // be noticed.
    pumpFor(100ms);
    EXPECT_EQ(reports.seen.size(), told);
    EXPECT_TRUE(filesLeft().isEmpty()) << filesLeft().join(' ').toStdString();
}

} // namespace
} // namespace test
} // namespace vx
