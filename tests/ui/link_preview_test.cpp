/*
 * Checks that title, text and picture are read from a page's HTML, and how the preview service
 * caches, follows redirects, limits and refuses, against an HTTP server on the loopback address.
 * The server answers by path and counts requests, which tells a cached answer from a new fetch.
 * Server and client share one thread: wait() takes a started task and runs an event loop, and that
 * loop also drives the server's sockets. A path that stays silent therefore has to end by the
 * service's own limits.
 */
#include "ui/elements/link_preview.h"

#include "fake_clock.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace vx {

namespace {

// A loopback web server: each path answers with a fixed response; "/slow" never answers.
class PageServer : public QObject
{
public:
    PageServer()
    {
        // No port is given, so the system picks a free one; url() asks the server for it
        // afterwards.
        _server.listen(QHostAddress::LocalHost);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in several pieces, so they are gathered until the blank
                    // line that ends the head. One buffer serves all sockets, which needs requests
                    // to come one after another.
                    _request += socket->readAll();
                    if (!_request.contains("\r\n\r\n"))
                        return;
                    // "GET /page HTTP/1.1" split at the spaces has the path at index 1; value()
                    // gives an empty path if there is none, and that is answered with 500.
                    const QByteArray path = _request.split(' ').value(1);
                    _request.clear();
                    ++requests;
                    answer(socket, path);
                });
            }
        });
    }
    QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(_server.serverPort()).arg(path);
    }
    int requests = 0;

private:
    void answer(QTcpSocket *socket, const QByteArray &path)
    {
        // The head comes without its last line break, which is added here; that lets redirect()
        // end it with a Location line.
        const auto reply = [socket](const QByteArray &head, const QByteArray &body) {
            socket->write(head + "\r\nContent-Length: " + QByteArray::number(body.size())
                          + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        };
        const auto redirect = [&](const QByteArray &to) {
            reply("HTTP/1.1 302 Found\r\nLocation: " + to, {});
        };
        if (path == "/page") {
            reply("HTTP/1.1 200 OK\r\nContent-Type: text/html",
                  "<html><head><title>Fallback</title>"
                  "<meta property=\"og:title\" content=\"Tom &amp; Jerry\">"
                  "<meta name='description' content='A cat and a mouse'>"
                  "<meta property=\"og:image\" content=\"/picture\"></head></html>");
        } else if (path == "/picture") {
            reply("HTTP/1.1 200 OK\r\nContent-Type: image/png", "PNGBYTES");
        } else if (path == "/plain") {
            reply("HTTP/1.1 200 OK", "<title>Only a title</title>");
        } else if (path.startsWith("/hop")) {
            // /hopN redirects to /hop(N-1), /hop0 to the page.
            const int n = path.mid(4).toInt();
            // /hop2 goes to /hop1, /hop0 and /plain, which makes three redirects; /hop3 makes
            // four.
            redirect(n == 0 ? "/plain" : "/hop" + QByteArray::number(n - 1));
        } else if (path == "/to-file") {
            redirect("file:///etc/passwd");
        } else if (path == "/big") {
            QByteArray body("<title>Big</title>");
            body += QByteArray(3 * 1024 * 1024, 'x');
            reply("HTTP/1.1 200 OK", body);
        } else if (path == "/slow") {
            // Never answers.
        } else {
            reply("HTTP/1.1 500 Internal Server Error", "broken");
        }
    }

    QTcpServer _server;
    QByteArray _request;
};

// T needs a default constructor: an empty T is returned after a time-out, next to the recorded
// failure.
template<typename T> T wait(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    // Everything comes in as a parameter, because the coroutine frame holds its parameters while
    // captures stay in the lambda object.
    auto run = [](QCoro::Task<T> task, std::optional<T> *out, QEventLoop *loop) -> QCoro::Task<> {
        out->emplace(co_await std::move(task));
        loop->quit();
    };
    auto runner = run(std::move(task), &result, &loop);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // A task may finish before the loop starts; its quit() would then be lost and exec() would sit
    // out the 10 seconds.
    if (!result)
        loop.exec();
    EXPECT_TRUE(result) << "the task did not end";
    return result ? std::move(*result) : T {};
}

} // namespace

TEST(LinkPreview, ReadsTheSummaryOfAPage)
{
    // Relative picture addresses resolve against this one: pic.png next to /a/b becomes
    // /a/pic.png.
    const QUrl base(QStringLiteral("https://example.com/a/b"));
    const struct
    {
        const char *html;
        PageSummary summary;
    } cases[] = {
        { "<title> Plain &lt;title&gt; </title><meta name=\"description\" content=\"Text\">",
          { QStringLiteral("Plain <title>"), QStringLiteral("Text"), {} } },
        { "<META PROPERTY='og:title' CONTENT='OG'><meta property=og:image content=pic.png>",
          { QStringLiteral("OG"), {}, QUrl(QStringLiteral("https://example.com/a/pic.png")) } },
        // Only web pictures are kept.
        { "<meta property=\"og:image\" content=\"file:///etc/passwd\">", { {}, {}, {} } },
        { "no markup at all", { {}, {}, {} } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(readPageSummary(QByteArray(c.html), base), c.summary) << c.html;
}

TEST(LinkPreview, KeepsPagesForSevenDays)
{
    test::FakeClock clock;
    PageServer server;
    LinkPreviewService service;

    const auto page = wait(service.preview(QUrl(server.url("/page"))));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title, QStringLiteral("Tom & Jerry"));
    EXPECT_EQ(page->description, QStringLiteral("A cat and a mouse"));
    EXPECT_EQ(page->image, QByteArray("PNGBYTES"));

    // Kept for 7 days: no request until then.
    const int afterFirst = server.requests;
    EXPECT_EQ(wait(service.preview(QUrl(server.url("/page")))), page);
    clock.advance(std::chrono::milliseconds(LinkPreviewService::kCacheMs - 1));
    EXPECT_TRUE(wait(service.preview(QUrl(server.url("/page")))));
    EXPECT_EQ(server.requests, afterFirst);
    // The age is now exactly kCacheMs, which already counts as expired; one millisecond earlier
    // the entry still served.
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(wait(service.preview(QUrl(server.url("/page")))));
    EXPECT_GT(server.requests, afterFirst);
}

TEST(LinkPreview, FetchesUnderTheClientRules)
{
    PageServer server;
    LinkPreviewService service({ std::chrono::milliseconds(2000), std::chrono::milliseconds(500) });

    // Three redirects are followed, a fourth is not.
    const auto hops = wait(service.preview(QUrl(server.url("/hop2"))));
    ASSERT_TRUE(hops);
    EXPECT_EQ(hops->title, QStringLiteral("Only a title"));
    EXPECT_FALSE(wait(service.preview(QUrl(server.url("/hop3")))));

    // Only http and https, also after a redirect; failing pages and time-outs give nothing.
    EXPECT_FALSE(wait(service.preview(QUrl(server.url("/to-file")))));
    EXPECT_FALSE(wait(service.preview(QUrl(QStringLiteral("ftp://127.0.0.1/x")))));
    EXPECT_FALSE(wait(service.preview(QUrl(server.url("/broken")))));
    EXPECT_FALSE(wait(service.preview(QUrl(server.url("/slow")))));

    // At most 1 MiB of a body is read.
    const auto big = wait(service.fetch(QUrl(server.url("/big"))));
    // The body has 18 + 3,145,728 bytes; a body over the limit is cut there and does not fail the
    // fetch.
    ASSERT_TRUE(big);
    EXPECT_EQ(big->size(), LinkPreviewService::kMaxBytes);
    EXPECT_TRUE(big->startsWith("<title>Big</title>"));
}

} // namespace vx
