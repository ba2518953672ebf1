/*
 * Turns the raw bytes of one HTTP/1 answer into a status, headers and a decoded body, through a
 * state machine driven by feed(). The line states gather text with takeLine(), which keeps an
 * unfinished line in _line between pieces, and pass each whole line to a handler that may change
 * the state. The blank line after the headers lets startBody() choose the framing; from then on
 * _left counts the data bytes still due in a sized body or chunk. Decoded bytes gather in _body
 * until takeBody() empties it, while _received keeps the running total. finish() belongs after the
 * last feed(), when the connection has closed.
 */
#include "http/base/http_response_parser.h"

#include "utils/strict_codecs.h"

#include <algorithm>
#include <utility>

namespace vx {

namespace {

// No body is longer than this (some 1 EiB): larger sizes are taken as garbage, not as numbers
// that would overflow the counts.
constexpr qint64 kMaxBodySize = qint64(1) << 60;

[[noreturn]] void malformed(const char *what)
{
    throw HttpProtocolException(QString::fromLatin1(what));
}

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool hasControlChar(QByteArrayView text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Through unsigned char, bytes from 0x80 up are not negative and so pass; a tab is
        // allowed.
        return (u < 0x20 && c != '\t') || u == 0x7f;
    });
}

// "name: value" with the value's surrounding blanks gone.
QPair<QByteArray, QByteArray> headerOf(const QByteArray &line)
{
    // front() needs a line that is not empty; both callers deal with the empty line first.
    if (line.front() == ' ' || line.front() == '\t')
        malformed("A folded header line");
    const qsizetype colon = line.indexOf(':');
    // Covers a missing colon (-1) as well as one in first place (0).
    if (colon <= 0)
        malformed("A header line without a name");
    const QByteArray name = line.left(colon);
    if (!std::all_of(name.begin(), name.end(), isTokenChar))
        malformed("A header name with a character outside a token");
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (hasControlChar(value))
        malformed("A header value with a control character");
    return { name, value };
}

// The decimal content-length, or -1 when the text is none.
qint64 decimalLength(QByteArrayView text)
{
    // Eighteen digits stay below 10^18, so the sum cannot overflow a qint64. A sign is no digit,
    // so "+5" gives -1.
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

bool HttpResponseParser::takeLine(QByteArrayView bytes, qsizetype *pos, qsizetype limit,
                                  const char *tooLong, QByteArray *line)
{
    const qsizetype end = bytes.indexOf('\n', *pos);
    const qsizetype stop = end < 0 ? bytes.size() : end;
    // Counts what earlier pieces left in _line, and is checked before the append so that _line
    // never outgrows the limit. The CR counts, the line feed does not.
    if (_line.size() + (stop - *pos) > limit)
        malformed(tooLong);
    _line.append(bytes.sliced(*pos, stop - *pos));
    if (end < 0) {
        *pos = bytes.size();
        return false;
    }
    *pos = end + 1;
    // Done only once the line has ended, so a CR and LF that arrive in separate pieces still go
    // together.
    if (_line.endsWith('\r'))
        _line.chop(1);
    *line = std::exchange(_line, {});
    return true;
}

void HttpResponseParser::feed(QByteArrayView bytes)
{
    qsizetype pos = 0;
    QByteArray line;
    while (pos < bytes.size() && _state != State::Done) {
        switch (_state) {
        case State::Head:
        case State::Trailers: {
            const qsizetype before = pos;
            const qsizetype room = _limits.maxHead - _headBytes;
            const bool ended = takeLine(bytes, &pos, room, "The answer's head is too long", &line);
            _headBytes += pos - before;
            // takeLine() leaves the line feed out of its count, so the total is checked again with
            // it included.
            if (_headBytes > _limits.maxHead)
                malformed("The answer's head is too long");
            if (ended) {
                if (_state == State::Head)
                    headLine(line);
                else
                    trailerLine(line);
            }
            break;
        }
        case State::ChunkSize:
            if (takeLine(bytes, &pos, _limits.maxChunkLine, "A chunk-size line too long", &line))
                chunkSizeLine(line);
            break;
        case State::ChunkEnd:
            // Only the line end may follow a chunk's data.
            if (takeLine(bytes, &pos, 1, "A chunk longer than its size", &line)) {
                // The limit of 1 is there for the CR, but it also lets one stray character
                // through, which is caught here.
                if (!line.isEmpty())
                    malformed("A chunk longer than its size");
                _state = State::ChunkSize;
            }
            break;
        case State::ChunkData:
        case State::Data: {
            const qsizetype available = bytes.size() - pos;
            // With 10 bytes left and 4 available, 4 are taken and the state stays; with 4 left and
            // 10 available, the other 6 go to the next state.
            const qsizetype take = _framing == Framing::Close
                ? available
                : qsizetype(std::min<qint64>(_left, available));
            // When the whole piece is body and nothing is waiting, assigning the array shares its
            // data instead of copying it.
            if (_fed && pos == 0 && take == _fed->size() && _body.isEmpty()) {
                _body = *_fed;
                _received += take;
            } else {
                appendBody(bytes.sliced(pos, take));
            }
            pos += take;
            // This framing has no count to run down: the state stays Data until finish().
            if (_framing == Framing::Close)
                break;
            _left -= take;
            if (_left == 0)
                _state = _state == State::ChunkData ? State::ChunkEnd : State::Done;
            break;
        }
        case State::Done:
            break;
        }
    }
}

void HttpResponseParser::feed(const QByteArray &bytes)
{
    // Points at the caller's array, so it is cleared on both ways out and never outlives the call.
    _fed = &bytes;
    try {
        feed(QByteArrayView(bytes));
    } catch (...) {
        _fed = nullptr;
        throw;
    }
    _fed = nullptr;
}

void HttpResponseParser::headLine(const QByteArray &line)
{
    if (!_statusSeen) {
        // "HTTP/1.1 200 OK": the version, three digits, and an optional reason.
        if (line.size() < 12 || !line.startsWith("HTTP/1.") || (line[7] != '0' && line[7] != '1')
            || line[8] != ' ' || (line.size() > 12 && line[12] != ' '))
            malformed("Not an HTTP/1 status line");
        int status = 0;
        for (int i = 9; i < 12; ++i) {
            if (line[i] < '0' || line[i] > '9')
                malformed("Not an HTTP/1 status line");
            status = status * 10 + (line[i] - '0');
        }
        if (status < 100 || status > 599)
            malformed("A status outside 100 to 599");
        _head.status = status;
        _statusSeen = true;
        return;
    }
    if (!line.isEmpty()) {
        if (_head.headers.size() >= _limits.maxHeaders)
            malformed("The answer has too many headers");
        _head.headers.append(headerOf(line));
        return;
    }
    // 101 is left out because no second head follows it; startBody() refuses it.
    if (_head.status >= 100 && _head.status < 200 && _head.status != 101) {
        // An interim answer: the real one follows, within the same bounds.
        _head = {};
        // _headBytes is not reset, so an endless run of interim answers still meets maxHead.
        _statusSeen = false;
        return;
    }
    startBody();
}

void HttpResponseParser::startBody()
{
    if (_head.status == 101)
        malformed("An upgrade that was not asked for");
    QList<QByteArray> codings;
    QList<QByteArray> lengths;
    for (const auto &[name, value] : std::as_const(_head.headers)) {
        const bool coding = name.compare("transfer-encoding", Qt::CaseInsensitive) == 0;
        if (!coding && name.compare("content-length", Qt::CaseInsensitive) != 0)
            continue;
        // Repeated headers and comma lists end up in one list: "5, 5" gives two equal items, just
        // as two headers would.
        for (const QByteArray &item : value.split(','))
            (coding ? codings : lengths).append(item.trimmed().toLower());
    }
    // Comes before the checks on length and coding, since such an answer may carry these headers
    // without a body. _length stays -1 here.
    if (_noBody || _head.status == 204 || _head.status == 304) {
        _state = State::Done;
        return;
    }
    if (!codings.isEmpty()) {
        // A length beside a coding is how answers are smuggled: neither is trusted.
        if (!lengths.isEmpty())
            malformed("An answer with both a length and a transfer coding");
        // Compares the whole list, so "gzip, chunked" and a repeated "chunked" are refused too.
        if (codings != QList<QByteArray> { "chunked" })
            malformed("A transfer coding other than chunked");
        _framing = Framing::Chunked;
        _state = State::ChunkSize;
        return;
    }
    if (!lengths.isEmpty()) {
        const qint64 length = decimalLength(lengths.first());
        if (length < 0 || length > kMaxBodySize)
            malformed("A content-length that is no size");
        for (const QByteArray &other : std::as_const(lengths)) {
            // The texts are compared, not the numbers: "5" beside "05" is refused.
            if (other != lengths.first())
                malformed("Content-lengths that differ");
        }
        _framing = Framing::Length;
        _length = length;
        _left = length;
        // A zero length must end at once: no further byte may come to move the state on, and
        // finish() would then throw.
        _state = length == 0 ? State::Done : State::Data;
        return;
    }
    _framing = Framing::Close;
    _state = State::Data;
}

void HttpResponseParser::chunkSizeLine(const QByteArray &line)
{
    qint64 size = 0;
    qsizetype i = 0;
    for (; i < line.size(); ++i) {
        const int digit = hexDigitValue(char16_t(uchar(line[i])));
        if (digit < 0)
            break;
        // Checked before the multiplication: a size of at most 2^56 grows to at most 2^60 + 15,
        // which fits. For "1a" the size goes from 1 to 26.
        if (size > (kMaxBodySize >> 4))
            malformed("A chunk size too large");
        size = size * 16 + digit;
    }
    if (i == 0)
        malformed("A chunk without its size");
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    // Extensions (";name=value") mean nothing here; they are skipped, not read.
    if (i < line.size() && line[i] != ';')
        malformed("A chunk size that is no hex number");
    if (hasControlChar(QByteArrayView(line).sliced(i)))
        malformed("A chunk extension with a control character");
    // The zero chunk ends the data, and the trailers get a fresh maxHead of their own.
    if (size == 0) {
        _state = State::Trailers;
        _headBytes = 0;
        return;
    }
    // Bounds all chunks together, and also catches a single size just over the maximum that the
    // loop let through.
    if (_received + size > kMaxBodySize)
        malformed("A body too large");
    _left = size;
    _state = State::ChunkData;
}

void HttpResponseParser::trailerLine(const QByteArray &line)
{
    if (line.isEmpty()) {
        _state = State::Done;
        return;
    }
    // Checked and dropped: the head was handed on already.
    headerOf(line);
}

void HttpResponseParser::appendBody(QByteArrayView bytes)
{
    _body.append(bytes);
    _received += bytes.size();
}

void HttpResponseParser::finish()
{
    switch (_state) {
    case State::Done:
        return;
    case State::Head:
        throw SocketException(QStringLiteral("The connection closed before the answer's head"),
                              false);
    case State::Data:
        if (_framing == Framing::Close) {
            _state = State::Done;
            return;
        }
        // A sized body still in Data has bytes missing, because feed() moves to Done as soon as
        // _left reaches 0.
        break;
    default:
        break;
    }
    throw SocketException(QStringLiteral("The connection closed before the end of the body"),
                          false);
}

// Leaves _body empty, which also lets feed() share the next whole piece again.
QByteArray HttpResponseParser::takeBody()
{
    return std::exchange(_body, {});
}

} // namespace vx
