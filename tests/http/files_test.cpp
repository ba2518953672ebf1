// Multipart uploads with progress and cancellation, and the three downloads.
#include "http_fixture.h"

#include "http/base/api_exceptions.h"
#include "http/base/multipart_form.h"
#include "system/caches_locator.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>

#include <sys/stat.h>

namespace vx::test {
namespace {

// The client is given just the name "upload" and must reach this path itself, so a request that
// arrives here also shows that the client puts the name under /api/server/.
const QString kUpload = QStringLiteral("/api/server/upload");

// Signs the client in before each test and gives the gateway an upload route that echoes the part
// names. Tests then check the echo, or the gateway's own record of the request where bytes and
// headers matter.
class FilesTest : public HttpTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can rely on
        // the client holding a token.
        ASSERT_EQ(authorize(), AuthResultType::AUTH);
        for (const QByteArray method : { "POST", "PUT" }) {
            gateway.route(method, kUpload, [](const GatewayRequest &request) {
                // The names go back in the order the parts arrived, so one comparison with a JSON
                // array checks both the names and their order.
                Json parts = Json::array();
                for (const auto &part : request.parts())
                    parts.push_back(part.name.toStdString());
                return GatewayReply::ok(parts);
            });
        }
    }

    // Returns the full path for an UploadFile. The QFile closes when the function returns, so the
    // bytes are on disk before an upload opens the path.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = home.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Everything left under <cache>/httptmp.
    QStringList temporaryFiles() const
    {
        // A missing httptmp directory gives an empty list, just as an emptied one does.
        // Directories themselves are not listed, so a check for isEmpty() speaks about files
        // alone.
        QStringList files;
        QDirIterator it(CachesLocator::getCacheDirectory() + QStringLiteral("/httptmp"),
                        QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    // Starts the upload and hands back a Pending that the test waits on. The MultipartUpload comes
    // by value, so a test can pass a named one and reuse or copy it afterwards, as the progress
    // test does.
    Pending<Json> upload(MultipartUpload upload, HttpRequestType type = HttpRequestType::POST)
    {
        return Pending<Json>(client->sendListenableMultipartRequest<Json>(QStringLiteral("upload"),
                                                                          type, std::move(upload)));
    }

    // The index counts the POST uploads in the gateway's record and is not checked, so call this
    // after the upload has arrived.
    QByteArray sentBody(int index = 0) const
    {
        return gateway.requests("POST", kUpload)[index].body;
    }
};

TEST_F(FilesTest, PartsInOrderWithTheirNames)
{
    const QString path = writeFile(QStringLiteral("photo.jpg"), QByteArray(3000, 'p'));
    MultipartUpload parts;
    // The "ü" shows that a field travels as UTF-8: the test compares the received bytes with
    // toUtf8() of the same text.
    parts.fields = { { QStringLiteral("request"), QStringLiteral(R"({"a": "ü"})") },
                     { QStringLiteral("second"), QStringLiteral("2") } };
    // The quotes inside the file name would end the quoted name in the part's header early if they
    // were written unescaped.
    parts.files = { UploadFile { QStringLiteral("Urlaub \"1\".jpg"), path } };
    // The length is given because the first byte is zero: without it QByteArray would stop there
    // and hold nothing.
    parts.binaryFiles = { { QStringLiteral("avatar"), QByteArray("\x00\x01raw", 5) } };
    auto request = upload(parts);
    ASSERT_TRUE(request.wait());
    // Fields come first, then files, then binary files. With no group key set, both kinds of file
    // travel under the part name "file", and their own names appear as file names.
    EXPECT_EQ(request.get(), Json::array({ "request", "second", "file", "file" }));
    const auto sent = gateway.requests("POST", kUpload)[0];
    EXPECT_EQ(sent.header("authorization"), client->accessToken().toUtf8());
    const auto received = sent.parts();
    ASSERT_EQ(received.size(), 4);
    EXPECT_EQ(received[0].data, QStringLiteral(R"({"a": "ü"})").toUtf8());
    // A plain field must carry no file name, since that is what sets it apart from a file part in
    // a multipart body.
    EXPECT_FALSE(received[0].fileName);
    EXPECT_EQ(received[2].fileName, QStringLiteral("Urlaub \"1\".jpg"));
    EXPECT_EQ(received[2].contentType, QByteArray("application/octet-stream"));
    EXPECT_EQ(received[2].data, QByteArray(3000, 'p'));
    EXPECT_EQ(received[3].fileName, QStringLiteral("avatar"));
    EXPECT_EQ(received[3].data, QByteArray("\x00\x01raw", 5));
    EXPECT_TRUE(logContains(QStringLiteral("Start file uploading")));
    EXPECT_TRUE(logContains(QStringLiteral("File uploading successfully finished")));
}

// Runs an upload of in-memory bytes through each way it can end and checks after each that the
// temporary copy has gone.
TEST_F(FilesTest, BytesUnderTheirGroupKeyLeaveNoTemporaryFile)
{
    struct Case
    {
        const char *name;
        QString groupKey;
        std::optional<Fault> fault;
        // The expected exception type, or null where the upload must succeed.
        const char *failure;
    };
    // The failures come from three levels: an HTTP status, an error code inside the reply (40300
    // gives ForbiddenException), and a connection that breaks. The two successes differ in the
    // group key.
    const Case cases[] = {
        { "avatar, success", QStringLiteral("avatar"), std::nullopt, nullptr },
        { "default key, success", QStringLiteral("file"), std::nullopt, nullptr },
        { "server error", QStringLiteral("avatar"), Fault::status(500),
          "GeneralServerErrorException" },
        { "logical error", QStringLiteral("avatar"), Fault::logical(40300), "ForbiddenException" },
        { "connection dropped", QStringLiteral("avatar"), Fault::drop(), "SocketException" },
    };
    for (const Case &c : cases) {
        // Without this, requests(...)[0] in the default key case would still be the request of the
        // case before it.
        gateway.clearLog();
        if (c.fault)
            gateway.fail("POST", kUpload, *c.fault);
        MultipartUpload parts;
        parts.binaryFiles = { { QStringLiteral("avatar"), QByteArray(2048, 'a') } };
        // The group key names the part, while the key in binaryFiles stays the file name: with
        // "file" here the part is called "file" and its file name is still "avatar".
        parts.groupKey = c.groupKey;
        auto request = upload(parts);
        ASSERT_TRUE(request.wait()) << c.name;
        if (c.failure) {
            EXPECT_EQ(typeOf(request.error()), QString::fromUtf8(c.failure)) << c.name;
        } else {
            EXPECT_FALSE(request.error()) << c.name;
            const auto received = gateway.requests("POST", kUpload)[0].parts();
            ASSERT_EQ(received.size(), 1);
            EXPECT_EQ(received[0].name, c.groupKey);
            EXPECT_EQ(received[0].fileName, QStringLiteral("avatar"));
        }
        EXPECT_TRUE(temporaryFiles().isEmpty()) << c.name;
    }
}

// They are copies of the user's pictures, kept in the cache while they go up.
TEST_F(FilesTest, BytesWaitForTheirUploadInOwnerOnlyFiles)
{
    // With this mask a file created with the usual 0666 would become 0644 and a directory 0755, so
    // the 0600 and 0700 expected below have to be set on purpose.
    const mode_t previous = ::umask(022);
    // The mask belongs to the whole process. The guard puts it back even when an ASSERT leaves the
    // test early, so later tests create files as before.
    const auto restore = qScopeGuard([previous] { ::umask(previous); });
    const auto modeOf = [](const QString &path) {
        // The word struct is needed because stat is also the name of the function called below.
        struct stat info
        {
        };
        // The mask 0777 drops the file type bits, leaving a plain permission number. A failed stat
        // gives -1, which matches none of the expected modes.
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777)
                                                                       : -1;
    };
    // Built directly instead of through an upload, because an upload has removed its files by the
    // time its result can be looked at.
    const UploadTempFiles files(CachesLocator::getCacheDirectory(),
                                { { QStringLiteral("avatar"), QByteArray("picture") } });
    ASSERT_EQ(files.files().size(), 1);
    EXPECT_EQ(modeOf(files.files().first().path), 0600);
    EXPECT_EQ(modeOf(files.directory()), 0700);
    // The shared parent directory is checked too: its mode decides who can reach the directories
    // of the single uploads.
    EXPECT_EQ(modeOf(CachesLocator::getCacheDirectory() + QStringLiteral("/httptmp")), 0700);
}

TEST_F(FilesTest, UploadsAtTheSameTimeKeepTheirOwnBytes)
{
    // Holds one of the two uploads at the gateway, so that both are under way together and their
    // temporary files exist at the same time.
    gateway.fail("POST", kUpload, Fault::delayed(1s));
    MultipartUpload first;
    // Both uploads use the same key and the same size and differ in the fill byte alone. If they
    // shared a temporary file, one body would show up twice.
    first.binaryFiles = { { QStringLiteral("avatar"), QByteArray(4096, '1') } };
    MultipartUpload second;
    second.binaryFiles = { { QStringLiteral("avatar"), QByteArray(4096, '2') } };
    auto a = upload(first);
    auto b = upload(second);
    // Either upload may arrive first and take the delay. If b is the free one it simply finishes;
    // if b is the held one its wait runs out, and the gateway must then be holding exactly one
    // request.
    ASSERT_TRUE(b.wait() || pumpUntil([&] { return gateway.held() == 1; }));
    // The delay runs on the test clock, so the held upload is released here without a real second
    // passing.
    clock.advance(1s);
    ASSERT_TRUE(a.wait());
    ASSERT_TRUE(b.wait());
    const auto sent = gateway.requests("POST", kUpload);
    ASSERT_EQ(sent.size(), 2);
    // The order of arrival is open, so the bodies are checked as a pair in either order. Two
    // bodies containing both values means one of each.
    QList<QByteArray> bodies { sent[0].parts()[0].data, sent[1].parts()[0].data };
    EXPECT_TRUE(bodies.contains(QByteArray(4096, '1')));
    EXPECT_TRUE(bodies.contains(QByteArray(4096, '2')));
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(FilesTest, ProgressGoesToTheCallbackOrTheListenerStream)
{
    const QString path = writeFile(QStringLiteral("video.mp4"), QByteArray(300000, 'v'));
    MultipartUpload plain;
    plain.files = { UploadFile { QStringLiteral("video.mp4"), path } };
    QList<QPair<qint64, qint64>> reports;
    // This callback is copied into the second upload as well. That is what lets the test show that
    // a listener id silences it.
    plain.onProgress = [&](qint64 sent, qint64 total) {
        reports.append({ sent, total });
    };
    auto request = upload(plain);
    ASSERT_TRUE(request.wait());
    ASSERT_FALSE(reports.isEmpty());
    // Progress counts the whole multipart body with its boundaries and part headers, so the
    // expected total is taken from what the gateway received and not from the 300000 bytes of the
    // file.
    const qint64 size = sentBody().size();
    EXPECT_EQ(reports.last(), (QPair<qint64, qint64>(size, size)));
    // Two reports may repeat a value, but none may go back. With a single report the loop has
    // nothing to compare.
    for (qsizetype i = 1; i < reports.size(); ++i)
        EXPECT_LE(reports[i - 1].first, reports[i].first);

    // With a listener id the stream takes the reports instead.
    MultipartUpload listened = plain;
    // The id is the key by which isUploading, subscribeToUploadingProgress and stopUploading find
    // this upload. The path serves here, and the same string has to be used for each of them.
    listened.progressListenerId = path;
    reports.clear();
    auto streamed = upload(listened);
    // The upload is registered by the time the call returns, before the test waits. Subscribe in
    // this gap: once the upload has ended there is no stream left and subscribing throws
    // StateError.
    ASSERT_TRUE(client->isUploading(path));
    QList<int> percents;
    QList<bool> uploadingAt;
    client->subscribeToUploadingProgress(path, [&](int percent) {
        percents.append(percent);
        // Asked inside the callback because the answer changes to false once the request ends, so
        // a check after the wait could not tell.
        uploadingAt.append(client->isUploading(path));
    });
    ASSERT_TRUE(streamed.wait());
    EXPECT_TRUE(reports.isEmpty());
    ASSERT_FALSE(percents.isEmpty());
    EXPECT_EQ(percents.last(), 100);
    for (qsizetype i = 0; i < percents.size(); ++i) {
        EXPECT_GE(percents[i], 0);
        EXPECT_LE(percents[i], 100);
        if (i > 0) {
            EXPECT_LE(percents[i - 1], percents[i]);
        }
        // This covers the report of 100 too: all bytes being sent is not yet the end, because the
        // answer is still to come.
        EXPECT_TRUE(uploadingAt[i]) << "open until the request has ended";
    }
    EXPECT_FALSE(client->isUploading(path));
    EXPECT_THROW(client->subscribeToUploadingProgress(path, [](int) {}), StateError);
}

TEST_F(FilesTest, StoppingAnUploadInFlight)
{
    const QString path = writeFile(QStringLiteral("doc.pdf"), QByteArray(1000, 'd'));
    // Stopping an id that has no upload returns false and writes no log line, so the line expected
    // further down must come from the real stop.
    EXPECT_FALSE(client->stopUploading({ path }));
    EXPECT_FALSE(logContains(QStringLiteral("File uploading has been stopped")));

    // The gateway accepts the request and never answers, which keeps the upload in flight until
    // the test stops it.
    gateway.fail("POST", kUpload, Fault::hang());
    MultipartUpload parts;
    parts.files = { UploadFile { QStringLiteral("doc.pdf"), path } };
    // Bytes in memory are added so that there is a temporary file to clean up. With the file on
    // disk alone, the last check of this test would prove nothing.
    parts.binaryFiles = { { QStringLiteral("extra"), QByteArray("x") } };
    parts.progressListenerId = path;
    auto request = upload(parts);
    // Stopping before the request reached the gateway would test a different moment, so the test
    // first waits until it is held there.
    ASSERT_TRUE(pumpUntil([&] { return gateway.held() == 1; }));
    // One matching id is enough for true, and an unknown id ahead of it in the list does not end
    // the search.
    EXPECT_TRUE(client->stopUploading({ QStringLiteral("/elsewhere"), path }));
    ASSERT_TRUE(request.wait());
    EXPECT_EQ(typeOf(request.error()), QStringLiteral("RequestInterruptedException"));
    EXPECT_EQ(messageOf(request.error()), QStringLiteral("Request interrupted by client"));
    EXPECT_TRUE(logContains(QStringLiteral("File uploading has been stopped")));
    EXPECT_FALSE(client->isUploading(path));
    EXPECT_FALSE(client->stopUploading({ path })) << "the handle went with its upload";
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(FilesTest, PutRetriedWithItsFileReadAgain)
{
    const QString path = writeFile(QStringLiteral("part.bin"), QByteArray(5000, 'q'));
    // The first PUT gets a 503 and is sent again by the client itself; the test just moves the
    // clock.
    gateway.fail("PUT", kUpload, Fault::status(503));
    MultipartUpload parts;
    parts.files = { UploadFile { QStringLiteral("part.bin"), path } };
    parts.binaryFiles = { { QStringLiteral("more"), QByteArray(100, 'm') } };
    auto request = upload(parts, HttpRequestType::PUT);
    // The log line shows that the client has reached its retry. Moving the clock before that could
    // let the second pass before the client has started to wait for it.
    ASSERT_TRUE(waitForLog(QStringLiteral("Retry 1 of 3")));
    clock.advance(1s);
    ASSERT_TRUE(request.wait());
    EXPECT_FALSE(request.error());
    const auto sent = gateway.requests("PUT", kUpload);
    ASSERT_EQ(sent.size(), 2);
    // Both sources must be readable from the start again. A file left at its end by the first
    // attempt would send an empty part the second time.
    EXPECT_EQ(sent[1].parts()[0].data, QByteArray(5000, 'q'));
    EXPECT_EQ(sent[1].parts()[1].data, QByteArray(100, 'm'));
    EXPECT_EQ(sent[0].body.size(), sent[1].body.size());
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(FilesTest, UploadRefusals)
{
    MultipartUpload parts;
    parts.binaryFiles = { { QStringLiteral("avatar"), QByteArray("a") } };
    // The refusal arrives through the task and is not thrown by the call itself, so it is waited
    // for like any other failure.
    auto wrongMethod = Pending<Json>(client->sendListenableMultipartRequest<Json>(
        QStringLiteral("upload"), HttpRequestType::GET, parts));
    ASSERT_TRUE(wrongMethod.wait());
    EXPECT_EQ(typeOf(wrongMethod.error()), QStringLiteral("ArgumentError"));

    // A client of its own that has not signed in, unlike the fixture's client.
    auto fresh = makeClient();
    auto noToken = Pending<Json>(fresh->sendListenableMultipartRequest<Json>(
        QStringLiteral("upload"), HttpRequestType::POST, parts));
    ASSERT_TRUE(noToken.wait());
    EXPECT_EQ(typeOf(noToken.error()), QStringLiteral("NotAuthorizedException"));
    // This holds for the GET refusal above as well: had either call written its bytes first, the
    // directory would be there. Keep it ahead of any upload in this test that gets as far as a
    // temporary file.
    EXPECT_FALSE(QFileInfo::exists(CachesLocator::getCacheDirectory() + QStringLiteral("/httptmp")))
        << "nothing written before the token check";
    EXPECT_EQ(gateway.count("POST", kUpload), 0);

    // The path does not exist, which is reported as UploadFileException and not as a network
    // failure.
    MultipartUpload missing;
    missing.files
        = { UploadFile { QStringLiteral("gone"), home.path() + QStringLiteral("/gone") } };
    auto unreadable = upload(missing);
    ASSERT_TRUE(unreadable.wait());
    EXPECT_EQ(typeOf(unreadable.error()), QStringLiteral("UploadFileException"));
}

TEST_F(FilesTest, RejectedTokenOnUpload)
{
    // Revokes the tokens on the gateway's side alone, so the client sends the upload with one it
    // still takes to be good.
    gateway.model().revokeAccessTokens();
    MultipartUpload parts;
    parts.binaryFiles = { { QStringLiteral("avatar"), QByteArray(10, 'a') } };
    auto request = upload(parts);
    ASSERT_TRUE(request.wait());
    EXPECT_FALSE(request.error());
    // Two uploads are the rejected one and its repeat, with one refresh between them. The
    // temporary file has to last through both attempts and go after the second.
    EXPECT_EQ(gateway.count("POST", kUpload), 2);
    EXPECT_EQ(gateway.count("POST", QStringLiteral("/api/auth/refresh")), 1);
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

// Downloads
class DownloadTest : public FilesTest
{
protected:
    // The base class goes first, because it signs the client in. A single route then serves all
    // downloads, and the id in the path picks the kind of answer.
    void SetUp() override
    {
        FilesTest::SetUp();
        gateway.route("GET", QStringLiteral("/api/server/file/{id}"), [](const GatewayRequest &r) {
            const QString id = r.params.value(QStringLiteral("id"));
            if (id == QLatin1String("missing"))
                return GatewayReply::error(40400, QStringLiteral("No such file"));
            // A successful envelope with no file in it, which the client reports as no bytes and
            // no error.
            if (id == QLatin1String("ok-envelope"))
                return GatewayReply::ok();
            if (id == QLatin1String("empty"))
                return GatewayReply::file(QStringLiteral("empty.txt"), QByteArray());
            if (id == QLatin1String("http-404"))
                return GatewayReply::http(404, "{}");
            // The last argument says whether the size is announced. For "unsized" it is false, and
            // a stream then reports a total of -1.
            return GatewayReply::file(QStringLiteral("photo.jpg"), QByteArray(70000, 'f'),
                                      id != QLatin1String("unsized"));
        });
    }

    // A download has three outcomes: bytes, nullopt when it ended without a file, or an error in
    // the Pending.
    Pending<std::optional<QByteArray>> download(QString id, DownloadOptions options = {})
    {
        return Pending<std::optional<QByteArray>>(
            client->downloadFile(QStringLiteral("file"), std::move(id), std::move(options)));
    }
};

TEST_F(DownloadTest, Answers)
{
    struct Case
    {
        const char *id;
        std::optional<QByteArray> bytes;
        const char *error;
        const char *log;
    };
    // "missing" answers with code 40400 inside the envelope and gives NotFoundException, while
    // "http-404" fails by HTTP status and gives HttpStatusException. An empty file yields nullopt
    // like an envelope without a file; the log line is what tells them apart here.
    const Case cases[] = {
        { "abc", QByteArray(70000, 'f'), nullptr, "File downloading successfully finished" },
        { "unsized", QByteArray(70000, 'f'), nullptr, "File downloading successfully finished" },
        { "missing", std::nullopt, "NotFoundException",
          "Logical response code: 40400 - No such file" },
        { "ok-envelope", std::nullopt, nullptr, nullptr },
        { "empty", std::nullopt, nullptr, "File data is empty" },
        { "http-404", std::nullopt, "HttpStatusException", nullptr },
    };
    for (const Case &c : cases) {
        auto request = download(QString::fromUtf8(c.id));
        ASSERT_TRUE(request.wait()) << c.id;
        if (c.error) {
            EXPECT_EQ(typeOf(request.error()), QString::fromUtf8(c.error)) << c.id;
        } else {
            // Both sides are optionals, so nullopt equals nullopt and an empty array would not
            // pass for it.
            EXPECT_EQ(request.get(), c.bytes) << c.id;
        }
        if (c.log) {
            EXPECT_TRUE(logContains(QString::fromUtf8(c.log))) << c.id;
        }
    }
    EXPECT_EQ(gateway.count("GET", QStringLiteral("/api/server/file/http-404")), 1)
        << "not retried";
}

TEST_F(DownloadTest, HeadersAndProgress)
{
    QList<QPair<qint64, qint64>> reports;
    DownloadOptions options;
    // An extra header must travel beside the token and not replace it; both are checked below.
    options.headers = { { "x-range", "all" } };
    options.onProgress = [&](qint64 received, qint64 total) {
        reports.append({ received, total });
    };
    auto authenticated = download(QStringLiteral("abc"), options);
    ASSERT_TRUE(authenticated.wait());
    auto sent = gateway.requests("GET", QStringLiteral("/api/server/file/abc"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].header("authorization"), client->accessToken().toUtf8());
    EXPECT_EQ(sent[0].header("x-range"), QByteArray("all"));
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last(), (QPair<qint64, qint64>(70000, 70000)));

    // Without authentication no token is sent, and none is waited for.
    auto fresh = makeClient();
    DownloadOptions open;
    open.authenticated = false;
    // The final false makes this a route that asks for no token, so a client that never signed in
    // can be served.
    gateway.route(
        "GET", QStringLiteral("/api/server/sticker/{id}"),
        [](const GatewayRequest &) { return GatewayReply::file(QStringLiteral("s.webp"), "S"); },
        false);
    auto sticker = Pending<std::optional<QByteArray>>(
        fresh->downloadFile(QStringLiteral("sticker"), QStringLiteral("s1"), open));
    ASSERT_TRUE(sticker.wait());
    EXPECT_EQ(sticker.get(), QByteArray("S"));
    EXPECT_FALSE(gateway.requests("GET", QStringLiteral("/api/server/sticker/s1"))[0].header(
        "authorization"));
}

TEST_F(DownloadTest, RejectedWithoutATokenEndsAtOnce)
{
    // No token yet: nothing to refresh, and no waiting for an authorization nobody started.
    auto fresh = makeClient();
    // The options keep their default, which asks for a token. Compare RejectedTokenOnUpload, where
    // there is a token to refresh.
    auto request = Pending<std::optional<QByteArray>>(
        fresh->downloadFile(QStringLiteral("file"), QStringLiteral("abc")));
    ASSERT_TRUE(request.wait());
    EXPECT_EQ(typeOf(request.error()), QStringLiteral("NotAuthorizedException"));
    EXPECT_EQ(gateway.count("POST", QStringLiteral("/api/auth/refresh")), 0);
}

TEST_F(DownloadTest, CancelledDownloadGivesNothing)
{
    gateway.fail("GET", QStringLiteral("/api/server/file/{id}"), Fault::hang());
    DownloadOptions options;
    options.cancelToken = CancelToken::create();
    // The copied options share one cancel token through its pointer, so cancelling through the
    // test's copy reaches the running download.
    auto request = download(QStringLiteral("abc"), options);
    ASSERT_TRUE(pumpUntil([&] { return gateway.held() == 1; }));
    options.cancelToken->cancel();
    ASSERT_TRUE(request.wait());
    // Cancelling downloadFile ends in nullopt and not in an exception, unlike openDownload, which
    // fails with RequestCancelledException.
    EXPECT_EQ(request.get(), std::nullopt);
    // A token cancelled before the start sends nothing.
    gateway.clearLog();
    // Reuses the token cancelled above. The log was cleared first because the earlier request to
    // the same path would otherwise be counted.
    auto early = download(QStringLiteral("abc"), options);
    ASSERT_TRUE(early.wait());
    EXPECT_EQ(early.get(), std::nullopt);
    EXPECT_EQ(gateway.count("GET", QStringLiteral("/api/server/file/abc")), 0);
}

TEST_F(DownloadTest, Streams)
{
    struct Case
    {
        const char *id;
        qint64 total;
    };
    const Case cases[] = { { "abc", 70000 }, { "unsized", -1 } };
    for (const Case &c : cases) {
        // Declared before the stream because the progress callback refers to it: locals go in
        // reverse order, so the list outlives the stream.
        QList<QPair<qint64, qint64>> reports;
        auto opened = Pending<std::unique_ptr<DownloadStream>>(
            client->downloadFileAsStream(QStringLiteral("file"), QString::fromUtf8(c.id),
                                         { { "authorization", client->accessToken().toUtf8() } },
                                         [&](qint64 received, qint64 total) {
                                             reports.append({ received, total });
                                         }));
        ASSERT_TRUE(opened.wait()) << c.id;
        std::unique_ptr<DownloadStream> stream = opened.get();
        EXPECT_EQ(stream->total(), c.total);
        QByteArray whole;
        // Each next() gives one chunk, and nullopt marks the end. The test joins the chunks and
        // makes no assumption about their sizes.
        for (;;) {
            Pending<std::optional<QByteArray>> chunk(stream->next());
            ASSERT_TRUE(chunk.wait());
            auto bytes = chunk.get();
            if (!bytes)
                break;
            whole += *bytes;
        }
        EXPECT_EQ(whole, QByteArray(70000, 'f')) << c.id;
        ASSERT_FALSE(reports.isEmpty());
        // An unannounced size stays -1 to the last report, even though by then all 70000 bytes
        // have been counted as received.
        EXPECT_EQ(reports.last(), (QPair<qint64, qint64>(70000, c.total))) << c.id;
        EXPECT_EQ(gateway.requests("GET").last().header("authorization"),
                  client->accessToken().toUtf8())
            << "exactly the given headers";
    }
    // No file: the envelope decides.
    const HttpHeaders token { { "authorization", client->accessToken().toUtf8() } };
    auto missing = Pending<std::unique_ptr<DownloadStream>>(
        client->downloadFileAsStream(QStringLiteral("file"), QStringLiteral("missing"), token));
    ASSERT_TRUE(missing.wait());
    EXPECT_EQ(typeOf(missing.error()), QStringLiteral("NotFoundException"));
    auto nothing = Pending<std::unique_ptr<DownloadStream>>(
        client->downloadFileAsStream(QStringLiteral("file"), QStringLiteral("ok-envelope"), token));
    ASSERT_TRUE(nothing.wait());
    auto stream = nothing.get();
    // An answer without a file still opens a stream, one whose first read is already the end.
    EXPECT_EQ(await(stream->next()), std::nullopt);
}

TEST_F(DownloadTest, StreamCutOffFailsTheReader)
{
    // Large enough that the cut comes after the stream was handed over (Qt reads ahead only
    // as far as the stream's buffer).
    const QByteArray big(4 << 20, 'b');
    // The handler keeps its own copy of the bytes, since the gateway calls it after this statement
    // has ended.
    gateway.route("GET", QStringLiteral("/api/server/backup/{id}"), [big](const GatewayRequest &) {
        return GatewayReply::file(QStringLiteral("db"), big);
    });
    gateway.fail("GET", QStringLiteral("/api/server/backup/{id}"), Fault::truncate());
    auto opened = Pending<std::unique_ptr<DownloadStream>>(
        client->downloadFileAsStream(QStringLiteral("backup"), QStringLiteral("database"),
                                     { { "authorization", client->accessToken().toUtf8() } }));
    ASSERT_TRUE(opened.wait());
    auto stream = opened.get();
    // The total is the announced length, so it stays at 4194304 although the body will be cut
    // short.
    EXPECT_EQ(stream->total(), big.size());
    std::exception_ptr failure;
    qint64 received = 0;
    for (;;) {
        Pending<std::optional<QByteArray>> chunk(stream->next());
        ASSERT_TRUE(chunk.wait());
        // The error is looked at before get(), which would throw it and end the test here.
        failure = chunk.error();
        if (failure)
            break;
        auto bytes = chunk.get();
        if (!bytes)
            break;
        received += bytes->size();
    }
    // If the cut were taken for a normal end, the loop would stop with no failure set and this
    // check would not hold.
    EXPECT_EQ(typeOf(failure), QStringLiteral("SocketException"));
    EXPECT_LT(received, big.size());
}

TEST_F(DownloadTest, ExternalFiles)
{
    gateway.route(
        "GET", QStringLiteral("/terms.html"),
        [](const GatewayRequest &) { return GatewayReply::http(200, "<p>terms</p>", "text/html"); },
        false);
    QUrl terms = gateway.url();
    // Changing the path alone keeps the gateway's host and port, which makes this a plain http
    // address on the local machine.
    terms.setPath(QStringLiteral("/terms.html"));
    EXPECT_EQ(await(client->downloadExternalFile(terms)), QByteArray("<p>terms</p>"));
    EXPECT_FALSE(gateway.requests("GET", QStringLiteral("/terms.html"))[0].header("authorization"));
    // Each address breaks the rule in its own way: plain http to another host, a scheme other than
    // http even though the host is local, and a path on the local disk.
    for (const char *address :
         { "http://example.com/terms.html", "ftp://127.0.0.1/x", "file:///etc/passwd" }) {
        EXPECT_THROW(await(client->downloadExternalFile(QUrl(QString::fromUtf8(address)))),
                     ArgumentError)
            << address;
    }
}

// Reads a stream to its end: the bytes, or the failure that ended it.
struct Drained
{
    QByteArray bytes;
    // Null when the stream was read to its end. After a failure, bytes still holds what came
    // before it.
    std::exception_ptr failure;
};

// The caller keeps the stream alive for the whole call. The callback gets the sum of bytes so far,
// not the size of the last chunk, and may cancel the download from inside.
Drained drain(DownloadStream &stream, const std::function<void(qint64)> &afterChunk = {})
{
    Drained drained;
    for (;;) {
        Pending<std::optional<QByteArray>> chunk(stream.next());
        // ASSERT macros need a function that returns void, so a timeout is handed back as a
        // failure for the caller to check.
        if (!chunk.wait()) {
            drained.failure = std::make_exception_ptr(std::runtime_error("no chunk in time"));
            return drained;
        }
        // The assignment is meant: it stores the error and tests it in one step, before get()
        // could throw it.
        if ((drained.failure = chunk.error()))
            return drained;
        auto bytes = chunk.get();
        if (!bytes)
            return drained;
        drained.bytes += *bytes;
        if (afterChunk)
            afterChunk(drained.bytes.size());
    }
}

TEST_F(DownloadTest, OpenedDownloadsSendTheTokenAndStream)
{
    struct Case
    {
        const char *id;
        qint64 total;
        // Empty where an error is expected. The loop moves on before it would read the value, so a
        // new case without an error needs bytes here.
        std::optional<QByteArray> bytes;
        const char *error;
    };
    const Case cases[] = {
        { "abc", 70000, QByteArray(70000, 'f'), nullptr },
        { "unsized", -1, QByteArray(70000, 'f'), nullptr },
        { "ok-envelope", -1, QByteArray(), nullptr },
        { "missing", -1, std::nullopt, "NotFoundException" },
    };
    for (const Case &c : cases) {
        // No authorization header is passed: openDownload adds the token itself, where
        // downloadFileAsStream sends just the headers it is given.
        auto opened = Pending<std::unique_ptr<DownloadStream>>(
            client->openDownload(QStringLiteral("file"), QString::fromUtf8(c.id), {}));
        ASSERT_TRUE(opened.wait()) << c.id;
        EXPECT_EQ(gateway.requests("GET").last().header("authorization"),
                  client->accessToken().toUtf8())
            << c.id;
        if (c.error) {
            EXPECT_EQ(typeOf(opened.error()), QString::fromUtf8(c.error)) << c.id;
            continue;
        }
        auto stream = opened.get();
        EXPECT_EQ(stream->total(), c.total) << c.id;
        const Drained drained = drain(*stream);
        EXPECT_FALSE(drained.failure) << c.id << messageOf(drained.failure).toStdString();
        EXPECT_EQ(drained.bytes, *c.bytes) << c.id;
    }
}

TEST_F(DownloadTest, OpenedDownloadRefreshesARejectedToken)
{
    // Kept so that the end of the test can show that the token was replaced, and that the last
    // download carried the new one.
    const QString before = client->accessToken();
    gateway.model().revokeAccessTokens();
    auto opened = Pending<std::unique_ptr<DownloadStream>>(
        client->openDownload(QStringLiteral("file"), QStringLiteral("abc"), {}));
    ASSERT_TRUE(opened.wait());
    auto stream = opened.get();
    EXPECT_EQ(drain(*stream).bytes, QByteArray(70000, 'f'));
    EXPECT_EQ(gateway.count("POST", QStringLiteral("/api/auth/refresh")), 1);
    EXPECT_NE(client->accessToken(), before);
    EXPECT_EQ(gateway.requests("GET").last().header("authorization"),
              client->accessToken().toUtf8());
}

TEST_F(DownloadTest, CancellingAnOpenedDownloadStopsIt)
{
    // Describes a file of 8 << 20, or 8388608, generated bytes, so its content can be worked out
    // for any length without storing it.
    gateway.model().storeFile({ QStringLiteral("big"),
                                QStringLiteral("big.bin"),
                                QStringLiteral("FILE"),
                                {},
                                {},
                                {},
                                {},
                                8 << 20 });
    // Takes the place of the fixture's route for the same path. The lookup is used unchecked, so
    // the file has to be stored under the id that is asked for.
    gateway.route("GET", QStringLiteral("/api/server/file/{id}"), [this](const GatewayRequest &r) {
        const auto *file = gateway.model().file(r.params.value(QStringLiteral("id")));
        return GatewayReply::generatedFile(file->name, file->generatedSize);
    });
    struct Case
    {
        const char *name;
        Fault fault;
        bool whileReading;
    };
    // The first case cancels while the open is still waiting, so opening fails. In the second the
    // open succeeds and the failure reaches the reader instead.
    const Case cases[] = {
        { "before the answer", Fault::hang(), false },
        { "while the body arrives", Fault::stall(), true },
    };
    for (const Case &c : cases) {
        gateway.fail("GET", QStringLiteral("/api/server/file/big"), c.fault);
        DownloadOptions options;
        options.cancelToken = CancelToken::create();
        auto opened = Pending<std::unique_ptr<DownloadStream>>(
            client->openDownload(QStringLiteral("file"), QStringLiteral("big"), options));
        if (!c.whileReading) {
            ASSERT_TRUE(pumpUntil([&] { return gateway.held() > 0; })) << c.name;
            options.cancelToken->cancel();
            ASSERT_TRUE(opened.wait()) << c.name;
            EXPECT_EQ(typeOf(opened.error()), QStringLiteral("RequestCancelledException"))
                << c.name;
            continue;
        }
        ASSERT_TRUE(opened.wait()) << c.name;
        auto stream = opened.get();
        // The stall leaves half of the body; cancel once some of it has arrived.
        const Drained drained = drain(*stream, [&](qint64 received) {
            if (received > 0)
                options.cancelToken->cancel();
        });
        EXPECT_EQ(typeOf(drained.failure), QStringLiteral("RequestCancelledException")) << c.name;
        // How much arrives before the cancel varies, so the test compares whatever came with the
        // same number of generated bytes, counted from the start of the file.
        EXPECT_EQ(drained.bytes, gateway::generatedBytes(0, drained.bytes.size())) << c.name;
    }
}

TEST_F(DownloadTest, AnAnswerWithoutAFileIsNotKeptWhole)
{
    // The spaces are valid JSON whitespace, so all 3145730 bytes together would parse as an empty
    // object. The error therefore shows that the client gave up on the length and did not read it
    // all.
    gateway.route("GET", QStringLiteral("/api/server/file/{id}"), [](const GatewayRequest &) {
        return GatewayReply::http(200, QByteArray(3 << 20, ' ') + "{}");
    });
    auto opened = Pending<std::unique_ptr<DownloadStream>>(
        client->openDownload(QStringLiteral("file"), QStringLiteral("abc"), {}));
    ASSERT_TRUE(opened.wait());
    EXPECT_EQ(typeOf(opened.error()), QStringLiteral("HttpProtocolException"));
}

} // namespace
} // namespace vx::test
