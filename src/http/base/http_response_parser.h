#pragma once

#include "http/base/http_errors.h"

#include <QByteArray>
#include <QByteArrayView>

namespace vx {

// Reads one HTTP/1.x answer as its bytes arrive: the status line and headers, then a body framed
// by its content-length, by chunked encoding (sizes in hex, extensions and trailers) or by the
// connection's close. Interim answers (1xx) are skipped. Every part outside the data is bounded,
// so no input makes it hold more than one fed piece plus those bounds.
//
// A malformed answer throws HttpProtocolException; a connection that closes before the end
// (finish()) throws SocketException, never a complete body.
class HttpResponseParser
{
public:
    struct Limits
    {
        // Status line and headers together, and the trailers together.
        qsizetype maxHead = 64 * 1024;
        int maxHeaders = 100;
        // A chunk-size line with its extensions.
        qsizetype maxChunkLine = 4096;
    };
    enum class Framing { None, Length, Chunked, Close };

    HttpResponseParser() = default;
    explicit HttpResponseParser(Limits limits)
        : _limits(limits)
    {
    }

    // The answer to a request that has no body in return (HEAD).
    void expectNoBody() { _noBody = true; }

    // Parses `bytes` as far as they go; body bytes collect for takeBody().
    void feed(QByteArrayView bytes);
    // The same; a piece that is all body is handed on as it is, not copied.
    void feed(const QByteArray &bytes);
    // The connection has closed: ends a body framed by the close, throws SocketException when
    // the head or the body is cut short.
    void finish();

    bool headComplete() const { return _state > State::Head; }
    // Status and headers, once headComplete().
    const HttpAnswer &head() const { return _head; }
    Framing framing() const { return _framing; }
    // The content-length, or -1.
    qint64 contentLength() const { return _length; }
    // The whole answer has been read (further bytes are ignored).
    bool complete() const { return _state == State::Done; }

    // The body bytes parsed since the last call.
    QByteArray takeBody();
    // Body bytes parsed so far in all.
    qint64 bodyReceived() const { return _received; }

private:
    enum class State { Head, ChunkSize, ChunkData, ChunkEnd, Trailers, Data, Done };

    // The next line of `bytes` from `*pos`, without its CR LF (a bare LF is taken too); false
    // when it has not ended yet (its start stays in _line). A line over `limit` throws
    // HttpProtocolException(`tooLong`).
    bool takeLine(QByteArrayView bytes, qsizetype *pos, qsizetype limit, const char *tooLong,
                  QByteArray *line);
    void headLine(const QByteArray &line);
    void startBody();
    void chunkSizeLine(const QByteArray &line);
    void trailerLine(const QByteArray &line);
    void appendBody(QByteArrayView bytes);

    Limits _limits;
    State _state = State::Head;
    Framing _framing = Framing::None;
    bool _noBody = false;
    bool _statusSeen = false;
    HttpAnswer _head;
    QByteArray _line;
    qsizetype _headBytes = 0;
    qint64 _length = -1;
    qint64 _left = 0;
    qint64 _received = 0;
    QByteArray _body;
    // The array being fed, when it is one.
    const QByteArray *_fed = nullptr;
};

} // namespace vx
