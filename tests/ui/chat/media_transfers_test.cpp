// The file transfers of a chat against the test gateway on loopback: the downloading-file
// states (queued, progress, done, failed, cancelled, expired), the names received files are
// stored under (hostile names from a peer included), the files that may be opened, and Save as.
#include "test_gateway.h"
#include "test_util.h"

#include "app_context/app_context_holder.h"
#include "context/download_manager.h"
#include "http/base/base_http_client.h"
#include "system/harmless_files.h"
#include "system/logger.h"
#include "ui/connectors/downloading_file_state.h"
#include "ui/connectors/media_content_connectors.h"
#include "ui/connectors/save_files_as.h"
#include "utils/async_event.h"
#include "utils/received_file_names.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace vx::test {
namespace {

using namespace std::chrono_literals;
using gateway::GatewayModel;

// The condition is tested before the clock, so one that already holds returns true without
// handling a single event. The limit is only looked at between rounds of the event loop, so one
// slow handler can overrun it. A condition that is always false turns the call into a plain wait:
// pumpUntil([] { return false; }, 300ms) handles events for about 300 ms and gives false.
bool pumpUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit = 10s)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // WaitForMoreEvents below sleeps until something arrives. This timer wakes it about every 5
    // ms; on an idle loop the condition and the limit would otherwise not be checked again.
    QTimer tick;
    tick.start(5);
    while (!condition()) {
        if (elapsed.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
    return true;
}

// Creates the missing parent folders and replaces what the file held before. The ASSERT leaves
// only this helper: when the file can't be opened the failure is recorded, but the calling test
// runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString statusName(const AbstractDownloadingFileState &state)
{
    return toString(state.status());
}

// Gives each test its own gateway, home folder, signed-in client and download manager, so ids,
// faults and request counts don't carry over from one test to the next. Tests put files on the
// gateway with store() or storeGenerated(), look at them through fileState(), tap, and pump the
// event loop until ended().
class MediaTransfersTest : public ::testing::Test
{
protected:
    static inline const QString kUserId = QStringLiteral("user-1");
    static inline const QString kServerId = QStringLiteral("server-1");

    // An ASSERT can't be used in a constructor, so the result of the sign-in is kept in authorized
    // and checked by SetUp().
    MediaTransfersTest()
    {
        // The gateway listens and knows the account before the client is built with its URL;
        // auth() below signs in with these same two ids.
        gateway.listen();
        gateway.model().addAccount(kUserId, kServerId);
        auto httpLogger
            = std::make_shared<Logger>(Module::HTTP, home.path() + QStringLiteral("/http.log"), 0);
        context = std::make_shared<AppContextHolder>(
            Version(QStringLiteral("3.2.1")), QStringLiteral("1"), QStringLiteral("vantrelux"),
            QStringLiteral("device-1"));
        http = std::make_shared<BaseHttpClient>(httpLogger, context, gateway.url());
        http->auth({}, kServerId, kUserId);
        // Blocks until the sign-in has its answer, so a test body starts with a client that is
        // already accepted.
        authorized = await(http->authorization()) == AuthResultType::AUTH;
        manager = std::make_shared<DownloadManager>(
            http,
            std::make_shared<Logger>(Module::COMMON, home.path() + QStringLiteral("/common.log"),
                                     0));
        downloads = home.path() + QStringLiteral("/downloads");
        QDir().mkpath(downloads);
    }

    // The order matters: the manager goes first, the event loop then runs for a little over 20 ms
    // while the client still exists, and only then is the client dropped. Work left queued by the
    // end of the manager can finish in that time instead of meeting a client that is gone.
    ~MediaTransfersTest() override
    {
        manager.reset();
        QElapsedTimer elapsed;
        elapsed.start();
        pumpUntil([&] { return elapsed.elapsed() > 20; }, 1s);
        http.reset();
    }

    // A fatal failure here makes gtest skip the test body, so a failed sign-in shows up as this
    // one error and not as a row of failed downloads.
    void SetUp() override { ASSERT_TRUE(authorized); }

    // The name given here is the gateway's own. The name on disk comes from the view: "big" is
    // held as "big.bin" but is saved as "report.txt" when fileState() is given that name.
    void store(const QString &id, QByteArray bytes)
    {
        GatewayModel::StoredFile file;
        file.id = id;
        file.name = id + QStringLiteral(".bin");
        file.mediaType = QStringLiteral("FILE");
        file.bytes = std::move(bytes);
        gateway.model().storeFile(std::move(file));
    }

    // Only a size is set and the gateway makes up the content, which suits transfers that must be
    // large enough to be seen while they run.
    void storeGenerated(const QString &id, qint64 size)
    {
        GatewayModel::StoredFile file;
        file.id = id;
        file.name = id + QStringLiteral(".bin");
        file.mediaType = QStringLiteral("FILE");
        file.generatedSize = size;
        gateway.model().storeFile(std::move(file));
    }

    // Builds what a chat row would hold for one file. Tests read status() straight after this
    // without calling build(), so a file already on disk or a running download must show once the
    // setters are done. The name is passed on raw, as a peer sent it.
    std::unique_ptr<DownloadingFile> fileState(const QString &id, const QString &name)
    {
        auto state = std::make_unique<DownloadingFile>();
        state->setDownloadManager(manager);
        state->setDirectory(downloads);
        state->setFileId(id);
        state->setName(name);
        return state;
    }

    // Undefined and running don't count as an end. Waiting on a view whose tap started nothing
    // therefore runs into the limit of pumpUntil() and fails there.
    bool ended(const AbstractDownloadingFileState &state) const
    {
        return state.status() == DownloadStatus::complete
            || state.status() == DownloadStatus::failed
            || state.status() == DownloadStatus::canceled;
    }

    // Every file under the home directory but the logs, hidden ones included.
    QStringList filesLeft() const
    {
        QStringList files;
        // Hidden is needed because a received file may be called ".bashrc"; without it such a file
        // would be missing from the list. Subdirectories are walked too, so a file that landed
        // beside the downloads folder is found as well.
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Both loggers write into the home folder, so their files are there in every test and
            // say nothing about downloads.
            if (!path.endsWith(QLatin1String(".log")))
                files << QDir(home.path()).relativeFilePath(path);
        }
        // The iterator promises no order, so the list is sorted to be comparable with a sorted
        // expectation.
        files.sort();
        return files;
    }

    // Declared first and so destroyed last: the folder is removed only after the members that
    // write their logs and downloads into it are gone.
    QTemporaryDir home;
    gateway::TestGateway gateway;
    std::shared_ptr<AppContextHolder> context;
    std::shared_ptr<BaseHttpClient> http;
    std::shared_ptr<DownloadManager> manager;
    QString downloads;
    // Set once by the constructor; it stays false when the sign-in gave anything but AUTH.
    bool authorized = false;
};

TEST_F(MediaTransfersTest, DownloadRunsWithProgressToCompleteAndOpensHarmlessFiles)
{
    // 3 MiB, which is 3145728 bytes, arrive in several steps, so at least one change is reported
    // with a percentage strictly between 0 and 100.
    storeGenerated(QStringLiteral("big"), 3 * 1024 * 1024);
    auto state = fileState(QStringLiteral("big"), QStringLiteral("report.txt"));
    EXPECT_EQ(state->status(), DownloadStatus::undefined);
    QList<int> percents;
    // Changes are noted only while the view is running, so a value set by the end of the download
    // can't pass for progress.
    QObject::connect(state.get(), &AbstractDownloadingFileState::changed, [&] {
        if (state->status() == DownloadStatus::running)
            percents << state->progress();
    });
    state->tap();
    // No event has been handled since the tap, so this state comes from the tap itself and not
    // from an answer of the gateway.
    EXPECT_EQ(state->status(), DownloadStatus::running) << "queued shows running at once";
    ASSERT_TRUE(pumpUntil([&] { return ended(*state); }));
    EXPECT_EQ(statusName(*state), QStringLiteral("DownloadStatus.complete"));
    EXPECT_TRUE(std::any_of(percents.begin(), percents.end(), [](int p) {
        return p > 0 && p < 100;
    })) << "progress between the ends";
    EXPECT_EQ(state->localPath(), downloads + QStringLiteral("/report.txt"));
    EXPECT_EQ(QFileInfo(state->localPath()).size(), 3 * 1024 * 1024);

    // Generated bytes are no plain text: the file is offered as "Save as", not opened.
    QStringList opened;
    // The opener replaces the real opening of a file, which lets the test see which path would
    // have been opened.
    state->setOpener([&](const QString &path) { opened << path; });
    QSignalSpy offered(state.get(), &AbstractDownloadingFileState::saveAsOffered);
    state->tap();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(offered.count(), 1);

    // Text is opened.
    writeFile(state->localPath(), "plain words\n");
    // Same view, same path and same name as at the tap before; only the bytes differ. The decision
    // to open is therefore made from the content at the time of each tap and isn't remembered from
    // the download.
    state->tap();
    EXPECT_EQ(opened, QStringList { state->localPath() });

    // A state built later finds the file in place; a deleted file is undefined at the next build.
    auto again = fileState(QStringLiteral("big"), QStringLiteral("report.txt"));
    EXPECT_EQ(again->status(), DownloadStatus::complete);
    QFile::remove(again->localPath());
    again->build();
    EXPECT_EQ(again->status(), DownloadStatus::undefined);
}

TEST_F(MediaTransfersTest, ASecondViewOfARunningDownloadJoinsIt)
{
    storeGenerated(QStringLiteral("shared"), 4 * 1024 * 1024);
    auto first = fileState(QStringLiteral("shared"), QStringLiteral("a.bin"));
    first->tap();
    auto second = fileState(QStringLiteral("shared"), QStringLiteral("a.bin"));
    // The second view was never tapped: it finds the running download by the file's id and shows
    // its state.
    EXPECT_EQ(second->status(), DownloadStatus::running);
    // Both views must hear of the end. If only the view that started the download were told, the
    // second would stay running and this wait would time out.
    ASSERT_TRUE(pumpUntil([&] { return ended(*first) && ended(*second); }));
    EXPECT_EQ(first->status(), DownloadStatus::complete);
    EXPECT_EQ(second->status(), DownloadStatus::complete);
    // A single request proves that the second view joined the transfer; a download of its own
    // would have made it two.
    EXPECT_EQ(gateway.count("GET", QStringLiteral("/api/server/file/shared")), 1);
}

// The file's id is busy, but with no download of the file that tells of its end: the chat's
// fetch of the same file's thumbnail (a custom task of the manager), or a cancelled download
// still stopping. A view made meanwhile (a row shown again) offers the download rather than
// showing it running for ever, and a tap fetches the file once the id is free.
TEST_F(MediaTransfersTest, AViewOfAnIdHeldByNoDownloadOfItsFileIsNotRunning)
{
    struct Case
    {
        const char *name;
        // Makes the id busy; gives what frees it.
        std::function<std::function<void()>(const QString &id)> hold;
    };
    // Holds the cancelled views beyond the lambda that makes them, so they are still alive while
    // the second view of the same id waits its turn.
    std::vector<std::unique_ptr<DownloadingFile>> cancelled;
    const Case cases[] = {
        { "a custom task",
          [&](const QString &id) -> std::function<void()> {
              // Shared by the waiting task and the function handed back, so the event exists for
              // as long as either of them may need it.
              auto release = std::make_shared<AsyncEvent>();
              manager->createCustomTask(id, [release]() -> QCoro::Task<bool> {
                  co_await *release;
                  co_return true;
              });
              return [release] {
                  release->complete();
              };
          } },
        { "a cancelled download",
          [&](const QString &id) -> std::function<void()> {
              cancelled.push_back(fileState(id, id + QStringLiteral(".bin")));
              // The first tap starts the download and the second cancels it. No event is handled
              // in between, so the manager is still winding the transfer down and the id stays
              // busy. Nothing has to be released by hand: the id comes free once the event loop
              // runs, hence the empty function below.
              cancelled.back()->tap();
              cancelled.back()->tap();
              return [] {
              };
          } },
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = QStringLiteral("held%1").arg(++n);
        storeGenerated(id, 2 * 1024 * 1024);
        const std::function<void()> release = c.hold(id);
        // Checks the ground of the case. With a free id the view would be undefined anyway and the
        // expectations below would prove nothing.
        ASSERT_TRUE(manager->isDownloadInProgress(id)) << c.name;

        auto view = fileState(id, id + QStringLiteral(".bin"));
        EXPECT_EQ(view->status(), DownloadStatus::undefined) << c.name;
        view->tap();
        // The id is still held here, so running means that the request was taken and waits; the
        // file itself is fetched after the release.
        EXPECT_EQ(view->status(), DownloadStatus::running) << c.name;
        // Must come after the tap, or the tap would not meet a busy id.
        release();
        ASSERT_TRUE(pumpUntil([&] { return ended(*view); })) << c.name;
        EXPECT_EQ(view->status(), DownloadStatus::complete) << c.name;
        EXPECT_TRUE(QFileInfo(view->localPath()).isFile()) << c.name;
    }
}

TEST_F(MediaTransfersTest, CancelFailAndRetry)
{
    // The taps below follow each other without a turn of the event loop, so the 20 MiB transfer
    // can't complete between them. It is first let run at the wait for the end.
    storeGenerated(QStringLiteral("slow"), 20 * 1024 * 1024);
    auto cancelled = fileState(QStringLiteral("slow"), QStringLiteral("movie.mkv"));
    cancelled->tap();
    cancelled->tap();
    EXPECT_EQ(cancelled->status(), DownloadStatus::canceled);
    EXPECT_EQ(cancelled->progress(), 0);
    // Cancelled stays shown; a tap starts it again.
    cancelled->tap();
    EXPECT_EQ(cancelled->status(), DownloadStatus::running);
    cancelled->tap();
    EXPECT_EQ(cancelled->status(), DownloadStatus::canceled);
    // Started again while the cancelled transfer is still stopping: it runs once the id is free
    // instead of spinning for ever.
    cancelled->tap();
    // ended() also counts canceled, so this wait relies on the last tap having moved the view back
    // to running. If it had not, the wait would return at once and the next check would fail.
    ASSERT_TRUE(pumpUntil([&] { return ended(*cancelled); }));
    EXPECT_EQ(cancelled->status(), DownloadStatus::complete);
    // Removed so that the list at the end of the test can hold only the file of the second half.
    QFile::remove(cancelled->localPath());

    // Nothing is stored under this id yet, so the gateway has no file to give.
    auto missing = fileState(QStringLiteral("nowhere"), QStringLiteral("gone.pdf"));
    missing->tap();
    ASSERT_TRUE(pumpUntil([&] { return ended(*missing); }));
    EXPECT_EQ(missing->status(), DownloadStatus::failed);
    EXPECT_FALSE(missing->failure().isEmpty()) << "the manager's reason is shown";
    // The file appears on the service: the retry downloads it.
    store(QStringLiteral("nowhere"), "%PDF-1.4\n");
    missing->tap();
    EXPECT_EQ(missing->status(), DownloadStatus::running);
    // The old reason has to go as soon as the retry starts, or the row would show an error beside
    // a running download.
    EXPECT_TRUE(missing->failure().isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return ended(*missing); }));
    EXPECT_EQ(missing->status(), DownloadStatus::complete);
    // The files are listed only once the manager has let go of "slow". The result isn't checked:
    // after 2 seconds the list is taken all the same.
    pumpUntil([&] { return !manager->isDownloadInProgress(QStringLiteral("slow")); }, 2s);
    // The whole home folder is compared, so a partial file left by one of the cancelled or failed
    // attempts would show up as an extra entry.
    EXPECT_EQ(filesLeft(), QStringList { QStringLiteral("downloads/gone.pdf") });
}

// A client the service does not (or not yet) accept: the file's view ends failed with the
// reason and a retry, never "running" at 0 % for ever.
TEST_F(MediaTransfersTest, ADownloadWithoutAnAcceptedSignInFails)
{
    struct Case
    {
        const char *name;
        // Brings a fresh client into the sign-in state of the case; the tap follows right after
        // it.
        std::function<void(BaseHttpClient &)> signIn;
    };
    const QString file = QStringLiteral("/api/server/file/");
    const Case cases[] = {
        { "never signed in",
          [](BaseHttpClient &) {
          } },
        { "sign-in refused",
          [](BaseHttpClient &client) {
              client.auth({}, QStringLiteral("server-x"), QStringLiteral("user-x"));
              // A plain wait that gives the refusal time to arrive. The gateway knows only the
              // account added by the fixture, not this one.
              pumpUntil([] { return false; }, 300ms);
          } },
        { "sign-in still under way",
          [](BaseHttpClient &client) {
              // Neither awaited nor pumped: no event is handled before the tap, so the download is
              // asked for while the sign-in has no answer yet.
              client.auth({}, kServerId, kUserId);
          } },
        { "the token refused on the file",
          [this, file](BaseHttpClient &client) {
              client.auth({}, kServerId, kUserId);
              EXPECT_EQ(await(client.authorization()), AuthResultType::AUTH);
              // "a4" is the id the loop below gives to the fourth case. If the table is reordered
              // or a case is put before this one, the path must change with it, or the fault hits
              // another file or none.
              gateway.fail("GET", file + QStringLiteral("a4"), gateway::Fault::status(401), 20);
          } },
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = QStringLiteral("a%1").arg(++n);
        // The file does exist on the gateway, so a failure can't come from a missing file and must
        // come from the sign-in.
        store(id, "%PDF-1.4\n");
        auto client = std::make_shared<BaseHttpClient>(
            std::make_shared<Logger>(Module::HTTP, home.path() + QStringLiteral("/http.log"), 0),
            context, gateway.url());
        c.signIn(*client);
        // Hides the fixture's member of the same name, which is a folder path. fileState() still
        // uses the member, so the files of these cases would land in the usual folder.
        auto downloads = std::make_shared<DownloadManager>(
            client,
            std::make_shared<Logger>(Module::COMMON, home.path() + QStringLiteral("/common.log"),
                                     0));
        auto state = fileState(id, id + QStringLiteral(".pdf"));
        // Replaces the fixture's manager, whose client is signed in and would fetch the file.
        state->setDownloadManager(downloads);
        state->tap();
        // EXPECT and not ASSERT, so that after a timeout the teardown at the end of the round
        // still runs and the other cases are tried.
        EXPECT_TRUE(pumpUntil([&] { return ended(*state); }, 20s))
            << c.name << ": " << statusName(*state).toStdString() << " at " << state->progress();
        EXPECT_EQ(state->status(), DownloadStatus::failed) << c.name;
        EXPECT_FALSE(state->failure().isEmpty()) << c.name;
        EXPECT_FALSE(downloads->isDownloadInProgress(id)) << c.name;
        // The same order as in the fixture's destructor: the view, then the manager, then 50 ms of
        // events while the client is still alive. The client itself goes at the end of the round.
        state.reset();
        downloads.reset();
        pumpUntil([] { return false; }, 50ms);
    }
    gateway.clearFaults();
    EXPECT_TRUE(filesLeft().isEmpty()) << filesLeft().join(' ').toStdString();
}

TEST_F(MediaTransfersTest, ExpiredContentIsNotFetched)
{
    store(QStringLiteral("old"), "bytes");
    auto state = fileState(QStringLiteral("old"), QStringLiteral("old.txt"));
    // Set after the view was built as an ordinary file; from then on a tap must leave it undefined
    // instead of starting a download.
    state->setExpired(true);
    state->tap();
    EXPECT_EQ(state->status(), DownloadStatus::undefined);
    EXPECT_FALSE(manager->isDownloadInProgress(QStringLiteral("old")));
    EXPECT_EQ(gateway.count("GET", QStringLiteral("/api/server/file/old")), 0);
}

// A peer names its file; the name is shown, never followed. Each download lands in the
// downloads folder under the last component, sanitised and cut, and nowhere else.
TEST_F(MediaTransfersTest, HostileNamesFromAPeerStayInTheDownloadsFolder)
{
    const QString longName = QString(300, QLatin1Char('n')) + QStringLiteral(".txt");
    struct Case
    {
        QString peerName;
        QString stored;
    };
    // What precedes the last slash or backslash is dropped; a colon and each control character
    // become "_". "..\..\evil.exe" thus gives "evil.exe". A name with nothing left, as in "dir/",
    // becomes "_", and ".." gets a "_" in front so that it no longer means the parent folder. The
    // long name has 304 bytes; cutting keeps the extension, 196 + 4 = 200 bytes.
    const QList<Case> cases {
        { QStringLiteral("../../../.bashrc"), QStringLiteral(".bashrc") },
        { QStringLiteral("/etc/passwd"), QStringLiteral("passwd") },
        { QStringLiteral("..\\..\\evil.exe"), QStringLiteral("evil.exe") },
        { QStringLiteral("C:evil.bat"), QStringLiteral("C_evil.bat") },
        { QStringLiteral("line\nbreak\x01.txt"), QStringLiteral("line_break_.txt") },
        { QStringLiteral(".."), QStringLiteral("_..") },
        { QStringLiteral("dir/"), QStringLiteral("_") },
        { longName, QString(196, QLatin1Char('n')) + QStringLiteral(".txt") },
    };
    QStringList expected;
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.peerName.toStdString());
        const QString id = QStringLiteral("hostile-%1").arg(++number);
        store(id, "payload");
        // The naming rule is checked alone first, then through a real download, so a failure shows
        // whether the rule or its use is at fault.
        EXPECT_EQ(receivedFileName(c.peerName), c.stored);
        EXPECT_LE(receivedFileName(c.peerName).toUtf8().size(), kMaxStoredNameBytes);
        auto state = fileState(id, c.peerName);
        // "/etc/passwd" exists, but a received file is never looked up at the peer's path.
        EXPECT_EQ(state->status(), DownloadStatus::undefined);
        state->tap();
        ASSERT_TRUE(pumpUntil([&] { return ended(*state); }));
        EXPECT_EQ(state->status(), DownloadStatus::complete) << state->failure().toStdString();
        // The peer's name must not even lead into a subfolder: the parent of the saved file is
        // exactly the downloads folder.
        EXPECT_EQ(QFileInfo(state->localPath()).absolutePath(), downloads);
        expected << QStringLiteral("downloads/") + c.stored;
    }
    expected.sort();
    // Exact equality covers both directions: each file arrived under its expected name, and none
    // went to another place under the home folder. The stored names all differ, so none gets a
    // number added.
    EXPECT_EQ(filesLeft(), expected);

    // The message is still drawn: its content names each file by its last component.
    MessageMediaContent content;
    content.setMetadata(QStringLiteral(
        R"({"mediaFiles":[{"id":"x","name":"../../etc/passwd","mediaType":"FILE"}]})"));
    ASSERT_EQ(content.files().size(), 1);
    EXPECT_EQ(content.files().first().toMap().value("name").toString(), QStringLiteral("passwd"));
    EXPECT_EQ(content.files().first().toMap().value("ownPath").toString(), QString())
        << "only an own message shows a local path";
}

TEST_F(MediaTransfersTest, ASecondFileOfTheSameNameIsDeduplicated)
{
    store(QStringLiteral("one"), "first");
    store(QStringLiteral("two"), "second");
    auto first = fileState(QStringLiteral("one"), QStringLiteral("same.txt"));
    first->tap();
    ASSERT_TRUE(pumpUntil([&] { return ended(*first); }));
    auto second = fileState(QStringLiteral("two"), QStringLiteral("same.txt"));
    // "same.txt" is already in the folder at this point. The name alone therefore must not make a
    // view complete; it has to know that the file belongs to another id.
    EXPECT_EQ(second->status(), DownloadStatus::undefined)
        << "the other message's file is not this one";
    second->tap();
    ASSERT_TRUE(pumpUntil([&] { return ended(*second); }));
    EXPECT_EQ(QFileInfo(second->localPath()).fileName(), QStringLiteral("same (1).txt"));
    QFile one(first->localPath());
    QFile two(second->localPath());
    ASSERT_TRUE(one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly));
    // Reading both files shows that the second download neither replaced the first nor wrote into
    // it.
    EXPECT_EQ(one.readAll(), QByteArray("first"));
    EXPECT_EQ(two.readAll(), QByteArray("second"));
}

TEST(ReceivedFileNames, UniqueNamesCountUp)
{
    QTemporaryDir dir;
    // The number goes before the last dot, so "x.tar.gz" becomes "x.tar (1).gz". A name without a
    // dot gets it at the end, and so does ".hidden", whose leading dot starts no extension.
    // Counting goes on past names that are taken: with "a.txt" and "a (1).txt" present, the result
    // is "a (2).txt".
    const struct
    {
        QStringList existing;
        QString name;
        QString unique;
    } cases[] = {
        { {}, QStringLiteral("a.txt"), QStringLiteral("a.txt") },
        { { QStringLiteral("a.txt") }, QStringLiteral("a.txt"), QStringLiteral("a (1).txt") },
        { { QStringLiteral("a.txt"), QStringLiteral("a (1).txt") },
          QStringLiteral("a.txt"),
          QStringLiteral("a (2).txt") },
        { { QStringLiteral("README") }, QStringLiteral("README"), QStringLiteral("README (1)") },
        { { QStringLiteral(".hidden") }, QStringLiteral(".hidden"), QStringLiteral(".hidden (1)") },
        { { QStringLiteral("x.tar.gz") },
          QStringLiteral("x.tar.gz"),
          QStringLiteral("x.tar (1).gz") },
    };
    for (const auto &c : cases) {
        // A new folder for each case, because files left by an earlier one would change the count.
        QTemporaryDir each;
        for (const QString &name : c.existing)
            writeFile(each.filePath(name), "x");
        EXPECT_EQ(uniqueFileName(each.path(), c.name), c.unique) << c.name.toStdString();
    }
    // A cut never splits a character: 300 bytes of two-byte letters keep whole letters.
    const QString cyrillic = QString(150, QChar(0x0416)) + QStringLiteral(".pdf");
    // The letter takes two bytes in UTF-8, so the name has 154 characters but 150 * 2 + 4 = 304
    // bytes. The limit is one of bytes, and a check by characters would judge this name far too
    // short.
    const QString stored = receivedFileName(cyrillic);
    EXPECT_LE(stored.toUtf8().size(), kMaxStoredNameBytes);
    EXPECT_TRUE(stored.endsWith(QStringLiteral(".pdf")));
    EXPECT_EQ(QString::fromUtf8(stored.toUtf8()), stored);
}

TEST(HarmlessFiles, ExtensionAndSniffedContentMustAgree)
{
    QTemporaryDir dir;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir.filePath("photo.png"), "PNG"));
    // The format argument decides the bytes, so this is a PNG under a .jpg name. Both are
    // pictures, yet the mismatch alone is enough to refuse it.
    ASSERT_TRUE(image.save(dir.filePath("photo_really.jpg"), "PNG"));
    writeFile(dir.filePath("notes.txt"), "just words\n");
    // The extension says text, but the first line names an interpreter, so the content counts as a
    // script.
    writeFile(dir.filePath("script.txt"), "#!/bin/sh\nrm -rf ~\n");
    writeFile(dir.filePath("doc.pdf"), "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    // The literal is split because a hex escape takes in as many hex digits as follow: written in
    // one piece, the E of ELF would become part of the escape.
    writeFile(dir.filePath("program.pdf"),
              "\x7f"
              "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0");
    // In these three files content and name agree. They are refused for their kind, so agreement
    // alone isn't enough.
    writeFile(dir.filePath("run.sh"), "#!/bin/sh\n");
    writeFile(dir.filePath("entry.desktop"), "[Desktop Entry]\nExec=sh\n");
    writeFile(dir.filePath("page.html"), "<html><script></script></html>");
    const struct
    {
        const char *name;
        bool harmless;
    } cases[] = {
        { "photo.png", true },    { "photo_really.jpg", false }, { "notes.txt", true },
        { "script.txt", false },  { "doc.pdf", true },           { "program.pdf", false },
        { "run.sh", false },      { "entry.desktop", false },    { "page.html", false },
        { "missing.txt", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(isHarmlessToOpen(dir.filePath(c.name)), c.harmless) << c.name;
    EXPECT_FALSE(harmlessExtensions().contains(QStringLiteral("exe")));
}

TEST(SaveAs, NamesAreOneFileAndNothingIsReplaced)
{
    QTemporaryDir dir;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The path has no extension on purpose of the cases below: the ".png" they expect can come
    // only from the picture's content.
    const QString png = dir.filePath("cache/pic");
    QDir().mkpath(dir.filePath("cache"));
    ASSERT_TRUE(image.save(png, "PNG"));
    const QString voice = dir.filePath("cache/voice.m4a");
    writeFile(voice, "voice bytes");

    // No value means that the typed name is refused. Spaces around a name are trimmed, and a
    // missing extension is taken from the source: " memo " gives "memo.m4a". For sound a typed
    // extension stays, as in "memo.ogg". For pictures it must match the format, in either case of
    // letters, so "holiday.jpg" becomes "holiday.png" while "holiday.PNG" is kept. In "v1.2" the
    // ".2" doesn't count as an extension, and the real one is added.
    const struct
    {
        QString typed;
        QString source;
        std::optional<QString> name;
    } cases[] = {
        { QStringLiteral("  "), voice, std::nullopt },
        { QStringLiteral("../up"), voice, std::nullopt },
        { QStringLiteral("a/b"), voice, std::nullopt },
        { QStringLiteral("a\\b"), voice, std::nullopt },
        { QStringLiteral(".."), voice, std::nullopt },
        { QStringLiteral("tab\there"), voice, std::nullopt },
        { QString(101, QLatin1Char('x')), voice, std::nullopt },
        { QStringLiteral(" memo "), voice, QStringLiteral("memo.m4a") },
        { QStringLiteral("memo.ogg"), voice, QStringLiteral("memo.ogg") },
        // Pictures keep their format: a PNG is not saved as .jpg.
        { QStringLiteral("holiday"), png, QStringLiteral("holiday.png") },
        { QStringLiteral("holiday.jpg"), png, QStringLiteral("holiday.png") },
        { QStringLiteral("holiday.PNG"), png, QStringLiteral("holiday.PNG") },
        { QStringLiteral("v1.2"), png, QStringLiteral("v1.2.png") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(saveAsFileName(c.typed, c.source), c.name) << c.typed.toStdString();

    const QString target = dir.filePath("downloads");
    // Creates the target folder too, with the very name that "memo" will turn into, so the save
    // below has to move on to "memo (1).m4a".
    writeFile(target + QStringLiteral("/memo.m4a"), "older file");
    const std::optional<QString> saved = await(saveFileAs(voice, target, QStringLiteral("memo")));
    ASSERT_TRUE(saved);
    EXPECT_EQ(QFileInfo(*saved).fileName(), QStringLiteral("memo (1).m4a"));
    QFile older(target + QStringLiteral("/memo.m4a"));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray("older file"));
    EXPECT_FALSE(await(saveFileAs(voice, target, QStringLiteral("../escape"))));
    // One folder above the target is where "../escape" would have led, with the source's extension
    // added.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("escape.m4a")));

    SaveFilesAsState state;
    EXPECT_FALSE(state.isNameValid());
    state.setName(QStringLiteral("   "));
    EXPECT_FALSE(state.isNameValid()) << "Save is disabled for spaces only";
    state.setName(QStringLiteral("memo"));
    EXPECT_TRUE(state.isNameValid());
}

} // namespace
} // namespace vx::test
