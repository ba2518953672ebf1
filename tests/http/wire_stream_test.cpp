// Streamed answers over loopback through our own HTTP/1.1 reader: the gateway's files, cut and
// broken answers, redirects, a reader that waits while the server floods, TLS, cancellation,
// stalls and a closing client.
#include "wire_stream_fixture.h"

#include <QProcess>
#include <QSslKey>
#include <QTemporaryDir>

namespace vx::test {
namespace {

TEST_F(WireStreamTest, GatewayFilesWithAndWithoutALength)
{
    // 3 MiB, or 3145728 bytes, so the body has to be put together from many reads.
    constexpr qint64 kSize = 3 << 20;
    for (bool withLength : { true, false }) {
        gateway.route(
            "GET", QStringLiteral("/api/server/file/{id}"),
            [withLength](const GatewayRequest &) {
                return GatewayReply::generatedFile(QStringLiteral("f.bin"), kSize, withLength);
            },
            false);
        QUrl url = gateway.url();
        url.setPath(QStringLiteral("/api/server/file/abc"));
        const Read read = readAll(get(url));
        ASSERT_FALSE(read.failure) << messageOf(read.failure).toStdString();
        EXPECT_EQ(read.head.status, 200);
        // Shows that the two passes really differ in their heads and do not test the same answer
        // twice.
        EXPECT_EQ(read.head.header("content-length").has_value(), withLength);
        EXPECT_EQ(read.bytes.size(), kSize) << withLength;
        // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of bytes.
        EXPECT_TRUE(read.bytes == gateway::generatedBytes(0, kSize)) << withLength;
    }
}

TEST_F(WireStreamTest, RequestLineAndHeadersAsGiven)
{
    server.script = [](const QByteArray &) {
        return closeAfter("HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nok");
    };
    // The escaped slash and the query must arrive as written, while the fragment must stay with
    // the client.
    HttpCall call = get(server.url(QStringLiteral("/api/server/file/a%2Fb?x=1#frag")));
    call.headers = { { "authorization", "token-1" }, { "check-string", "abc" } };
    const Read read = readAll(call);
    ASSERT_FALSE(read.failure) << messageOf(read.failure).toStdString();
    EXPECT_EQ(read.bytes, QByteArray("ok"));
    ASSERT_EQ(server.requests.size(), 1);
    // A reference into the list, not to be used after the clear further down.
    const QByteArray &sent = server.requests[0];
    EXPECT_TRUE(sent.startsWith("GET /api/server/file/a%2Fb?x=1 HTTP/1.1\r\n")) << sent.data();
    EXPECT_TRUE(sent.contains("\r\nhost: 127.0.0.1:" + QByteArray::number(server.url().port())));
    EXPECT_TRUE(sent.contains("\r\nauthorization: token-1\r\n"));
    EXPECT_TRUE(sent.contains("\r\ncheck-string: abc\r\n"));
    EXPECT_TRUE(sent.contains("\r\nconnection: close\r\n"));

    // A header that would start a line of its own is never sent.
    server.requests.clear();
    call.headers = { { "x-id", "a\r\nx-evil: 1" } };
    const Read refused = readAll(call);
    EXPECT_EQ(typeOf(refused.failure), QStringLiteral("HttpProtocolException"));
    // Gives a request that was sent by mistake the time to arrive; without it the empty list would
    // prove little.
    pumpFor(50ms);
    EXPECT_TRUE(server.requests.isEmpty());
}

// The type of the error tells two things apart: input that ends too early is a SocketException,
// input that breaks the format is an HttpProtocolException. In both, body bytes that came before
// the fault still reach the reader.
TEST_F(WireStreamTest, AnswersCutShortOrBrokenAreErrors)
{
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const QByteArray chunked = ok + "transfer-encoding: chunked\r\n\r\n";
    struct Case
    {
        const char *name;
        QByteArray answer;
        // Null for an answer that must be read without an error; it is compared as an empty type
        // name.
        const char *error;
        QByteArray bytes;
    };
    // In the case cut in a chunk, the size a is ten in hex but only the five bytes of hello
    // follow, so the close comes five bytes early. The HTTP/1.0 answer gives neither a length nor
    // chunks, which makes the close its proper end.
    const Case cases[] = {
        { "whole and sized", ok + "content-length: 5\r\n\r\nhello", nullptr, "hello" },
        { "whole and chunked", chunked + "5\r\nhello\r\n0\r\n\r\n", nullptr, "hello" },
        { "whole up to the close", "HTTP/1.0 200 OK\r\n\r\nhello", nullptr, "hello" },
        { "cut in the head", ok + "content-len", "SocketException", "" },
        { "no answer at all", "", "SocketException", "" },
        { "cut in a sized body", ok + "content-length: 10\r\n\r\nhello", "SocketException",
          "hello" },
        { "cut in a chunk", chunked + "a\r\nhello", "SocketException", "hello" },
        { "cut before the last chunk", chunked + "5\r\nhello\r\n", "SocketException", "hello" },
        { "cut in a chunk size", chunked + "5\r\nhello\r\n1", "SocketException", "hello" },
        { "cut in the trailers", chunked + "5\r\nhello\r\n0\r\nx: 1\r\n", "SocketException",
          "hello" },
        { "a broken chunk size", chunked + "5\r\nhello\r\nzz\r\n", "HttpProtocolException",
          "hello" },
        { "a broken status line", "HTTP/1.1 OK\r\n\r\n", "HttpProtocolException", "" },
    };
    for (const Case &c : cases) {
        server.script = [answer = c.answer](const QByteArray &) {
            return closeAfter(answer);
        };
        const Read read = readAll(get(server.url()));
        EXPECT_EQ(typeOf(read.failure), c.error ? QString::fromLatin1(c.error) : QString())
            << c.name << ": " << messageOf(read.failure).toStdString();
        EXPECT_EQ(read.bytes, c.bytes) << c.name;
    }
}

TEST_F(WireStreamTest, StatusesAndRedirects)
{
    // A second server has a port of its own, and that alone makes it another origin for the
    // client.
    ScriptedServer other;
    other.script = [](const QByteArray &) {
        return closeAfter("HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nthere");
    };
    const QByteArray away = other.url(QStringLiteral("/there")).toEncoded();
    server.script = [away](const QByteArray &request) {
        // The space after the path makes the prefix match the whole path and not just its
        // beginning.
        if (request.startsWith("GET /here "))
            return closeAfter("HTTP/1.1 200 OK\r\ncontent-length: 4\r\n\r\nhere");
        // Points back to itself, so only the client's own limit can end it.
        if (request.startsWith("GET /loop "))
            return closeAfter("HTTP/1.1 302 Found\r\nlocation: /loop\r\ncontent-length: 0\r\n\r\n");
        if (request.startsWith("GET /away "))
            return closeAfter("HTTP/1.1 307 Temporary\r\nlocation: " + away
                              + "\r\ncontent-length: 0\r\n\r\n");
        if (request.startsWith("GET /near "))
            return closeAfter("HTTP/1.1 301 Moved\r\nlocation: /here\r\ncontent-length: 0\r\n\r\n");
        // Taken by any other path, here /broken. The body is nine bytes, as the length says.
        return closeAfter("HTTP/1.1 500 Error\r\ncontent-length: 9\r\n\r\n{\"e\":500}");
    };
    struct Case
    {
        const char *path;
        QByteArray bytes;
        const char *error;
    };
    const Case cases[] = {
        { "/near", "here", nullptr },
        { "/away", "there", nullptr },
        { "/loop", "", "HttpProtocolException" },
        { "/broken", "", "HttpStatusException" },
    };
    for (const Case &c : cases) {
        // Emptied for each case, so the counts below cover one call and its redirects only.
        other.requests.clear();
        server.requests.clear();
        HttpCall call = get(server.url(QString::fromLatin1(c.path)));
        call.headers = { { "authorization", "secret" } };
        const Read read = readAll(call);
        EXPECT_EQ(typeOf(read.failure), c.error ? QString::fromLatin1(c.error) : QString())
            << c.path << ": " << messageOf(read.failure).toStdString();
        EXPECT_EQ(read.bytes, c.bytes) << c.path;
        // The view compares the characters; a plain == on the two pointers would compare
        // addresses.
        if (QByteArrayView(c.path) == "/near") {
            // One request for /near and one for /here, where the redirect leads.
            ASSERT_EQ(server.requests.size(), 2);
            EXPECT_TRUE(server.requests[1].contains("authorization: secret"))
                << "the same origin keeps the credentials";
        }
        if (QByteArrayView(c.path) == "/away") {
            ASSERT_EQ(other.requests.size(), 1);
            EXPECT_FALSE(other.requests[0].contains("authorization"))
                << "another origin gets no credentials";
        }
        if (QByteArrayView(c.path) == "/broken") {
            try {
                std::rethrow_exception(read.failure);
            } catch (const HttpStatusException &e) {
                EXPECT_EQ(e.status(), 500);
                // The body of a refused status travels in the exception, which is why this case
                // expects no bytes from the stream.
                EXPECT_EQ(e.answer().body, QByteArray("{\"e\":500}"));
            }
        }
    }
    // A manager that leaves redirects to its caller hands the answer back.
    sender.manager().setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    HttpCall call = get(server.url(QStringLiteral("/near")));
    call.failOnStatus = false;
    const Read manual = readAll(call);
    EXPECT_FALSE(manual.failure);
    EXPECT_EQ(manual.head.status, 301);
    EXPECT_EQ(manual.head.header("location"), QByteArray("/here"));
}

TEST_F(WireStreamTest, AReaderThatWaitsHoldsTheSenderBack)
{
    // 128 MiB, four times the bound checked below, so a client that reads ahead without limit is
    // clearly told from one that waits.
    constexpr qint64 kFlood = 128LL << 20;
    for (bool chunked : { false, true }) {
        // The count is kept by the server across connections, so the second pass must not start
        // with the total of the first.
        server.pushed = 0;
        server.script = [chunked](const QByteArray &) {
            ScriptedServer::Script s;
            // The length counts the body alone, which is what flood means too; chunk framing comes
            // on top of it.
            s.answer = chunked
                ? "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n"
                : "HTTP/1.1 200 OK\r\ncontent-length: " + QByteArray::number(kFlood) + "\r\n\r\n";
            s.flood = kFlood;
            s.floodChunked = chunked;
            return s;
        };
        Pending<std::unique_ptr<HttpStream>> opened(sender.open(get(server.url())));
        ASSERT_TRUE(opened.wait());
        std::unique_ptr<HttpStream> stream = opened.get();
        // Nothing read for a while: only the socket's buffer and the kernel's take bytes.
        pumpFor(400ms);
        // The bound leaves ample room for the buffers on both sides, whose sizes depend on the
        // system.
        EXPECT_LT(server.pushed, 32LL << 20) << "chunked " << chunked;
        qint64 received = 0;
        for (;;) {
            Pending<std::optional<QByteArray>> chunk(stream->read());
            ASSERT_TRUE(chunk.wait());
            auto bytes = chunk.get();
            if (!bytes)
                break;
            // A single read hands out at most 256 KiB, however much is waiting.
            EXPECT_LE(bytes->size(), 256 * 1024);
            received += bytes->size();
        }
        // The sum shows that the flow starts again after the pause and that no byte is lost or
        // doubled.
        EXPECT_EQ(received, kFlood) << "chunked " << chunked;
    }
}

TEST_F(WireStreamTest, CancelStallAndClose)
{
    // Half a body, then silence.
    server.script = [](const QByteArray &) {
        ScriptedServer::Script s;
        // The head promises 100 bytes and 50 come, so the first read succeeds and the second has
        // to wait.
        s.answer = "HTTP/1.1 200 OK\r\ncontent-length: 100\r\n\r\n" + QByteArray(50, 'x');
        s.end = ScriptedServer::Script::End::Hold;
        return s;
    };
    enum class End { Cancel, Stall, Close, Destroy };
    struct Case
    {
        const char *name;
        End end;
        const char *error;
    };
    const Case cases[] = {
        { "cancelled", End::Cancel, "RequestCancelledException" },
        { "stalled", End::Stall, "HttpTimeoutException" },
        { "client closed", End::Close, "HttpClientClosedException" },
        { "client destroyed", End::Destroy, "HttpClientClosedException" },
    };
    for (const Case &c : cases) {
        // Each case has a sender of its own, as two of them close or destroy it.
        auto own = std::make_unique<HttpSender>(logger);
        HttpCall call = get(server.url());
        call.cancel = CancelToken::create();
        // The call is passed without a move, because call.cancel is still needed to cancel it
        // below.
        Pending<std::unique_ptr<HttpStream>> opened(own->open(call));
        ASSERT_TRUE(opened.wait()) << c.name;
        std::unique_ptr<HttpStream> stream = opened.get();
        Pending<std::optional<QByteArray>> first(stream->read());
        ASSERT_TRUE(first.wait());
        EXPECT_EQ(first.get(), QByteArray(50, 'x'));
        Pending<std::optional<QByteArray>> next(stream->read());
        pumpFor(20ms);
        // The read must really be waiting here; had it already ended, the step below would prove
        // nothing.
        ASSERT_FALSE(next.done()) << c.name;
        switch (c.end) {
        case End::Cancel:
            call.cancel->cancel();
            break;
        case End::Stall:
            // The test moves the clock by hand, so no real waiting is needed. It goes to 1 ms
            // before the limit, where the read must still wait, and the last millisecond then ends
            // it.
            clock.advance(own->timeouts().stall - 1ms);
            pumpFor(20ms);
            EXPECT_FALSE(next.done()) << "not before the stall time-out";
            clock.advance(1ms);
            break;
        case End::Close:
            own->close();
            break;
        case End::Destroy:
            // The stream and its waiting read outlive the sender here, so the read has to end with
            // an error and not hang.
            own.reset();
            break;
        }
        ASSERT_TRUE(next.wait()) << c.name;
        EXPECT_EQ(typeOf(next.error()), QString::fromLatin1(c.error)) << c.name;
    }

    // No answer at all: the stall time-out ends the wait for the head.
    server.script = [](const QByteArray &) {
        // With an empty answer and the connection held, the client never sees a byte of a head.
        ScriptedServer::Script s;
        s.end = ScriptedServer::Script::End::Hold;
        return s;
    };
    Pending<std::unique_ptr<HttpStream>> silent(sender.open(get(server.url())));
    ASSERT_TRUE(pumpUntil([&] { return !server.requests.isEmpty(); }));
    pumpFor(20ms);
    clock.advance(sender.timeouts().stall);
    ASSERT_TRUE(silent.wait());
    EXPECT_EQ(typeOf(silent.error()), QStringLiteral("HttpTimeoutException"));

    // Nobody listening: refused before anything was sent.
    QUrl closed = server.url();
    {
        // Listening for a moment finds a free port; the probe closes at the end of the block,
        // which leaves that port with no listener.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closed.setPort(probe.serverPort());
    }
    Pending<std::unique_ptr<HttpStream>> refused(sender.open(get(closed)));
    ASSERT_TRUE(refused.wait());
    try {
        std::rethrow_exception(refused.error());
    } catch (const SocketException &e) {
        // A connection lost halfway through an answer gives the same type, so the flag is what
        // marks this one as failed before sending.
        EXPECT_TRUE(e.neverSent());
    } catch (...) {
        // Reports another type by name instead of letting the exception escape from the test.
        ADD_FAILURE() << typeOf(refused.error()).toStdString();
    }
}

TEST_F(WireStreamTest, TlsWithTheDefaultConfiguration)
{
    // A certificate of its own for 127.0.0.1, made for this run.
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                    key, QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                    QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                    QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1") });
    // waitForFinished also gives false when the program cannot be started, so a machine without
    // openssl skips the test and does not fail it.
    if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0)
        GTEST_SKIP() << "no openssl to make a certificate";
    QFile keyFile(key);
    QFile certFile(cert);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(certFile.readAll());
    // Starts from a copy of the default, so only the certificate and the key differ; the
    // process-wide configuration stays untouched here.
    QSslConfiguration serverTls = QSslConfiguration::defaultConfiguration();
    serverTls.setLocalCertificate(certificate);
    serverTls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    ScriptedServer secure(serverTls);
    secure.script = [](const QByteArray &) {
        return closeAfter("HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n"
                          "6\r\nsecret\r\n0\r\n\r\n");
    };

    // Not trusted: the handshake fails before anything is sent.
    const Read untrusted = readAll(get(secure.url()));
    try {
        std::rethrow_exception(untrusted.failure);
    } catch (const SocketException &e) {
        EXPECT_TRUE(e.neverSent());
    } catch (...) {
        ADD_FAILURE() << typeOf(untrusted.failure).toStdString();
    }
    // The server saw no request head at all, which backs up the client's own claim from the other
    // end.
    EXPECT_TRUE(secure.requests.isEmpty());

    // Trusted by the program's default configuration, as the network access manager has it.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    // Being self-signed, the certificate serves as its own authority.
    trusting.addCaCertificate(certificate);
    // The sender was made before this change, so a successful read also shows that it does not
    // hold on to the default from its construction.
    QSslConfiguration::setDefaultConfiguration(trusting);
    const Read trusted = readAll(get(secure.url()));
    // The default belongs to the whole process and has to be put back for later tests. readAll
    // returns its failures as a value and the checks come afterwards, so a failed read does not
    // skip this line.
    QSslConfiguration::setDefaultConfiguration(before);
    EXPECT_FALSE(trusted.failure) << messageOf(trusted.failure).toStdString();
    EXPECT_EQ(trusted.bytes, QByteArray("secret"));
}

} // namespace
} // namespace vx::test
