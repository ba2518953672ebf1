/*
 * Lets a case script the exact bytes of an answer and compare them with what the client makes of
 * them. A connection goes through accept, which gathers the request head, then through the case's
 * script, and then through answer, which writes the bytes and closes, holds or floods. On the
 * client's side readAll opens a stream and drains it into one value that also says how it ended.
 * The script must be set before a request arrives, since calling an empty std::function throws.
 */
#pragma once

// Streamed answers over loopback: a small server that says exactly what a case needs, and a
// sender of the test's own.
#include "http_fixture.h"

#include "http/base/http_sender.h"

#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <optional>

namespace vx::test {

// Answers each connection with what `script` gives for its request head, then closes, holds
// the connection open, or floods a body of `flood` bytes (chunked or sized) as fast as the
// connection takes it.
class ScriptedServer : public QObject
{
public:
    struct Script
    {
        QByteArray answer;
        enum class End { Close, Hold } end = End::Close;
        qint64 flood = 0;
        bool floodChunked = false;
    };

    // With `tls`, https with that configuration.
    explicit ScriptedServer(std::optional<QSslConfiguration> tls = std::nullopt)
    {
        if (tls) {
            auto server = std::make_unique<QSslServer>();
            server->setSslConfiguration(*tls);
            _server = std::move(server);
        } else {
            _server = std::make_unique<QTcpServer>();
        }
        // Port 0 lets the system pick a free port, so several servers can run side by side; url()
        // reads the chosen one back.
        _server->listen(QHostAddress::LocalHost, 0);
        QObject::connect(_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = _server->nextPendingConnection())
                accept(socket);
        });
    }

    QUrl url(const QString &path = QStringLiteral("/file")) const
    {
        const bool https = qobject_cast<QSslServer *>(_server.get()) != nullptr;
        // The path goes in last: one such as a%2Fb holds a %2 that a later arg() would take for a
        // place marker.
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(https ? QStringLiteral("https") : QStringLiteral("http"))
                        .arg(_server->serverPort())
                        .arg(path));
    }

    std::function<Script(const QByteArray &request)> script;
    QList<QByteArray> requests;
    // Body bytes of the flood the kernel has taken.
    qint64 pushed = 0;

private:
    void accept(QTcpSocket *socket)
    {
        socket->setParent(this);
        // Shared, because a head may arrive over several readyRead signals and each call must add
        // to the same buffer.
        auto head = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, head] {
            // Once the head is whole, later bytes stay unread, so a connection gets one answer.
            if (head->contains("\r\n\r\n"))
                return;
            *head += socket->readAll();
            if (!head->contains("\r\n\r\n"))
                return;
            requests.append(*head);
            answer(socket, script(*head));
        });
    }

    void answer(QTcpSocket *socket, Script s)
    {
        socket->write(s.answer);
        if (s.flood > 0) {
            auto sent = std::make_shared<qint64>(0);
            auto pump = [this, socket, s, sent] {
                constexpr qint64 kPiece = 64 * 1024;
                // Refills only below 256 KiB of unsent bytes, so a slow reader leaves the flood
                // unwritten instead of piled up in this process.
                while (*sent < s.flood && socket->bytesToWrite() < 4 * kPiece) {
                    const qint64 count = std::min(kPiece, s.flood - *sent);
                    const QByteArray data(count, 'f');
                    socket->write(s.floodChunked
                                      ? QByteArray::number(count, 16) + "\r\n" + data + "\r\n"
                                      : data);
                    *sent += count;
                }
                // The unsent count also holds the head and the chunk framing, so this errs on the
                // low side and could fall below zero at the start.
                pushed = std::max<qint64>(0, *sent - socket->bytesToWrite());
                // bytesWritten still fires after the last piece; the property makes the closing
                // steps run once.
                if (*sent == s.flood && socket->property("ended").isNull()) {
                    socket->setProperty("ended", true);
                    if (s.floodChunked)
                        socket->write("0\r\n\r\n");
                    // Closes only after the queued bytes have been written.
                    socket->disconnectFromHost();
                }
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, this, pump);
            pump();
            return;
        }
        if (s.end == Script::End::Close)
            socket->disconnectFromHost();
    }

    std::unique_ptr<QTcpServer> _server;
};

inline ScriptedServer::Script closeAfter(QByteArray answer)
{
    return { std::move(answer) };
}

class WireStreamTest : public HttpTest
{
protected:
    HttpCall get(QUrl url)
    {
        HttpCall call;
        call.method = "GET";
        call.url = std::move(url);
        return call;
    }

    // Opens `call` and reads it to its end: the bytes, the head and what ended it.
    struct Read
    {
        HttpAnswer head;
        QByteArray bytes;
        // Null when the body came to its proper end.
        std::exception_ptr failure;
        int chunks = 0;
    };
    // Failures are returned, not thrown, so a case can still check the bytes that came before
    // them.
    Read readAll(HttpCall call)
    {
        Read read;
        Pending<std::unique_ptr<HttpStream>> opened(sender.open(std::move(call)));
        if (!opened.wait()) {
            read.failure = std::make_exception_ptr(std::runtime_error("not opened in time"));
            return read;
        }
        if ((read.failure = opened.error()))
            return read;
        std::unique_ptr<HttpStream> stream = opened.get();
        read.head = stream->head();
        for (;;) {
            Pending<std::optional<QByteArray>> chunk(stream->read());
            if (!chunk.wait()) {
                read.failure = std::make_exception_ptr(std::runtime_error("no chunk in time"));
                return read;
            }
            if ((read.failure = chunk.error()))
                return read;
            auto bytes = chunk.get();
            // An empty optional marks the end of the body, which is not the same as an empty
            // chunk.
            if (!bytes)
                return read;
            read.bytes += *bytes;
            ++read.chunks;
        }
    }

    HttpSender sender { logger };
    ScriptedServer server;
};

} // namespace vx::test
