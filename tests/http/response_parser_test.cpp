// The HTTP/1 answer reader on its own: framing, bounds, malformed and cut-short answers, fed
// whole and byte by byte.
#include "http/base/http_response_parser.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <optional>

namespace vx::test {
namespace {

// What one run of parse() leaves for the assertions. The defaults are what a test sees when the
// head never completed: status 0, no headers, not complete.
struct Parsed
{
    int status = 0;
    int headers = 0;
    QByteArray body;
    bool complete = false;
    // The class of what was thrown, empty when nothing was.
    QString error;
    // The largest body piece handed out at once.
    qsizetype largestPiece = 0;
};

// Feeds `bytes` in pieces of `piece` bytes, then the close when `close`.
Parsed parse(const QByteArray &bytes, qsizetype piece, bool close,
             HttpResponseParser::Limits limits = {})
{
    Parsed parsed;
    HttpResponseParser parser(limits);
    try {
        // `piece` must be above zero, or `at` never moves. Empty `bytes` skip the loop, so the
        // close is then the parser's only input.
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            // The last piece is shortened to what is left: 10 bytes in pieces of 7 are fed as 7
            // and then 3, which keeps sliced() within the array.
            parser.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
            // The body is taken after each feed, so largestPiece measures what a single feed made
            // available and not the sum of several.
            const QByteArray body = parser.takeBody();
            parsed.largestPiece = std::max(parsed.largestPiece, body.size());
            parsed.body += body;
        }
        // The close stays inside the try, so an answer it finds cut short ends up in `error` just
        // like a fault in the bytes.
        if (close)
            parser.finish();
    } catch (const Exception &e) {
        parsed.error = e.typeName();
    }
    // A throw from feed() skips the takeBody() in the loop, so body bytes read before the fault
    // are collected here. This last piece does not count towards largestPiece.
    parsed.body += parser.takeBody();
    // The head is read only once it is complete; before that the status and the header count are
    // reported as 0.
    parsed.status = parser.headComplete() ? parser.head().status : 0;
    parsed.headers = parser.headComplete() ? int(parser.head().headers.size()) : 0;
    parsed.complete = parser.complete();
    return parsed;
}

// The length 11 covers "hello world" with its blank: 5 + 1 + 5.
const QByteArray kSized = "HTTP/1.1 200 OK\r\ncontent-length: 11\r\ncontent-type: x\r\n\r\n"
                          "hello world";
// The same eleven body bytes in two chunks, 5 for "hello" and 6 for " world" with its leading
// blank. The second size carries extensions and the zero chunk is followed by a trailer, neither
// of which may show up in the body.
const QByteArray kChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                            "5\r\nhello\r\n6;name=value;flag\r\n world\r\n0\r\nx-sum: 1\r\n\r\n";

// Well-formed answers must give the same result wherever the reads happen to split them.
TEST(ResponseParser, Framings)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool close;
        int status;
        QByteArray body;
        bool complete;
        // No row sets this: an empty text equals the null string that parse() leaves when nothing
        // was thrown.
        const char *error = "";
    };
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    // Rows whose close is false must complete from their bytes alone. The two answers framed by
    // the close hold the same bytes and differ only in that flag, so only finish() can tell the
    // end. The 304 row announces 9 bytes and still completes without a body. In the hex row 000A
    // is ten, the length of the digits after it.
    const Case cases[] = {
        { "sized", kSized, false, 200, "hello world", true },
        { "sized, bytes after it ignored", kSized + "garbage", false, 200, "hello world", true },
        { "sized, an equal list", ok + "content-length: 2, 2\r\n\r\nab", false, 200, "ab", true },
        { "empty by its length", ok + "content-length: 0\r\n\r\n", false, 200, "", true },
        { "chunked with extensions and trailers", kChunked, false, 200, "hello world", true },
        { "chunked, hex sizes with leading zeros and blanks",
          ok + "transfer-encoding: Chunked\r\n\r\n000A \r\n0123456789\r\n0\r\n\r\n", false, 200,
          "0123456789", true },
        { "chunked, bare line feeds", ok + "transfer-encoding: chunked\n\n3\nabc\n0\n\n", false,
          200, "abc", true },
        { "framed by the close", "HTTP/1.0 200 OK\r\n\r\nabc", true, 200, "abc", true },
        { "framed by the close, still open", "HTTP/1.0 200 OK\r\n\r\nabc", false, 200, "abc",
          false },
        { "no body for 204", "HTTP/1.1 204 No Content\r\n\r\n", false, 204, "", true },
        { "no body for 304", "HTTP/1.1 304 Not Modified\r\ncontent-length: 9\r\n\r\n", false, 304,
          "", true },
        { "interim answers skipped",
          "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Hints\r\nlink: x\r\n\r\n" + kSized, false, 200,
          "hello world", true },
        { "status without a reason", "HTTP/1.1 404\r\ncontent-length: 1\r\n\r\nx", false, 404, "x",
          true },
    };
    for (const Case &c : cases) {
        // One byte at a time splits every line end between its CR and LF, seven cuts at uneven
        // places, and the full size hands over everything in one feed.
        for (qsizetype piece : { qsizetype(1), qsizetype(7), c.bytes.size() }) {
            const Parsed parsed = parse(c.bytes, piece, c.close);
            EXPECT_EQ(parsed.error, QString::fromLatin1(c.error)) << c.name << " in " << piece;
            EXPECT_EQ(parsed.status, c.status) << c.name;
            EXPECT_EQ(parsed.body, c.body) << c.name << " in " << piece;
            EXPECT_EQ(parsed.complete, c.complete) << c.name << " in " << piece;
        }
    }
}

// Each row must be refused as a protocol error, both byte by byte and in one feed.
TEST(ResponseParser, MalformedAnswersAreProtocolErrors)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const QByteArray chunked = ok + "transfer-encoding: chunked\r\n\r\n";
    // The control character row ends its literal right after \x01, because the following c is a
    // hex digit and would be read into the escape. The overflow rows are beyond 64 bits: the
    // decimal length is near 10^20, and the chunk size has more than sixteen hex digits.
    const Case cases[] = {
        { "HTTP/2 status line", "HTTP/2 200 OK\r\n\r\n" },
        { "another protocol", "ICY 200 OK\r\n\r\n" },
        { "two-digit status", "HTTP/1.1 20 OK\r\n\r\n" },
        { "status out of range", "HTTP/1.1 999 What\r\n\r\n" },
        { "status glued to its reason", "HTTP/1.1 200OK\r\n\r\n" },
        { "folded header", ok + "a: b\r\n c\r\n\r\n" },
        { "header without a colon", ok + "just text\r\n\r\n" },
        { "blank in a header name", ok + "bad name: x\r\n\r\n" },
        { "control character in a value", ok + "a: b\x01" + "c\r\n\r\n" },
        { "upgrade not asked for", "HTTP/1.1 101 Switching\r\n\r\n" },
        { "length that is no number", ok + "content-length: abc\r\n\r\n" },
        { "negative length", ok + "content-length: -1\r\n\r\n" },
        { "lengths that differ", ok + "content-length: 5\r\ncontent-length: 6\r\n\r\nhello" },
        { "length list that differs", ok + "content-length: 5, 6\r\n\r\nhello" },
        { "length that overflows", ok + "content-length: 99999999999999999999\r\n\r\n" },
        { "length beside chunked", ok + "content-length: 5\r\ntransfer-encoding: chunked\r\n\r\n" },
        { "coding other than chunked", ok + "transfer-encoding: gzip, chunked\r\n\r\n" },
        { "chunk without a size", chunked + "\r\nabc\r\n" },
        { "chunk size that is no hex", chunked + "zz\r\nabc\r\n" },
        { "negative chunk size", chunked + "-5\r\nabcde\r\n" },
        { "chunk size with words after it", chunked + "5 five\r\nabcde\r\n" },
        { "chunk size that overflows", chunked + "fffffffffffffffffff\r\n" },
        { "chunk longer than its size", chunked + "3\r\nhello\r\n0\r\n\r\n" },
        { "trailer that is no header", chunked + "0\r\nnot a header\r\n\r\n" },
    };
    for (const Case &c : cases) {
        for (qsizetype piece : { qsizetype(1), c.bytes.size() }) {
            // The answer is closed after its bytes. A parser that took the fault for missing data
            // would end with the SocketException that the cut-short test expects, so the class
            // checked here tells the two apart.
            const Parsed parsed = parse(c.bytes, piece, true);
            EXPECT_EQ(parsed.error, QStringLiteral("HttpProtocolException"))
                << c.name << " in " << piece;
            EXPECT_FALSE(parsed.complete) << c.name;
        }
    }
}

// Small limits, so that a few kilobytes are enough to cross them.
TEST(ResponseParser, BoundsOfTheHeadAndTheChunkLine)
{
    HttpResponseParser::Limits limits;
    limits.maxHead = 1024;
    limits.maxHeaders = 10;
    limits.maxChunkLine = 64;
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    QByteArray manyHeaders = ok;
    // Eleven short headers, one more than maxHeaders. Together they stay far below maxHead, so
    // only the count can refuse them.
    for (int i = 0; i < 11; ++i)
        manyHeaders += "x-" + QByteArray::number(i) + ": v\r\n";
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool refused;
    };
    // The repeated lines are 15 bytes each, so 80 of them make 1200, over the 1024 of maxHead. The
    // chunk line is 102 bytes against 64. Exactly ten headers pass, so the count limit itself is
    // still allowed. The 4096 byte rows never end their line: they must be refused while the line
    // is still open, or a peer could make the buffer grow without end.
    const Case cases[] = {
        { "one long header line, never ended", ok + "x: " + QByteArray(4096, 'a'), true },
        { "a head over its size in short lines",
          ok + QByteArray("x: 0123456789\r\n").repeated(80) + "\r\n", true },
        { "a status line without an end", QByteArray("HTTP/1.1 200 ") + QByteArray(4096, 'a'),
          true },
        { "headers over their count", manyHeaders + "\r\n", true },
        { "headers at their count", ok + QByteArray("x: v\r\n").repeated(10) + "\r\n", false },
        { "a long chunk extension",
          ok + "transfer-encoding: chunked\r\n\r\n1;" + QByteArray(100, 'e') + "\r\nx\r\n", true },
        { "trailers over the head's size",
          ok + "transfer-encoding: chunked\r\n\r\n0\r\n"
              + QByteArray("t: 0123456789\r\n").repeated(80) + "\r\n",
          true },
    };
    for (const Case &c : cases) {
        for (qsizetype piece : { qsizetype(1), qsizetype(100), c.bytes.size() }) {
            // No close is sent, so a refusal can only come from feed(), while the bytes arrive.
            const Parsed parsed = parse(c.bytes, piece, false, limits);
            EXPECT_EQ(parsed.error, c.refused ? QStringLiteral("HttpProtocolException") : QString())
                << c.name << " in " << piece;
        }
    }
}

TEST(ResponseParser, ACloseBeforeTheEndIsNeverAWholeBody)
{
    // Every cut of a sized and a chunked answer, in the head, the sizes, the data, the line ends
    // and the trailers: the close fails it as a lost connection.
    for (const QByteArray &whole : { kSized, kChunked }) {
        // The cut starts at 0, a connection closed before its first byte, and stops one byte short
        // of the whole. The last cut of the sized answer holds 10 of its 11 body bytes; that of
        // the chunked one lacks only the final line feed.
        for (qsizetype cut = 0; cut < whole.size(); ++cut) {
            const Parsed parsed = parse(whole.left(cut), 3, true);
            EXPECT_EQ(parsed.error, QStringLiteral("SocketException")) << whole.left(cut).data();
            EXPECT_FALSE(parsed.complete);
        }
        // The uncut answer in the same pieces and with the same close shows that the failures
        // above come from the missing bytes alone.
        const Parsed parsed = parse(whole, 3, true);
        EXPECT_TRUE(parsed.complete);
        EXPECT_EQ(parsed.body, QByteArray("hello world"));
    }
}

TEST(ResponseParser, BodyPiecesAreNoLargerThanWhatWasFed)
{
    QByteArray chunked = "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n";
    const QByteArray data(300000, 'd');
    // One chunk holds all the data; its size line reads 493e0, hex for 300000. Fed 65536 bytes at
    // a time it spans five feeds.
    chunked += QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n0\r\n\r\n";
    const Parsed parsed = parse(chunked, 65536, true);
    EXPECT_TRUE(parsed.complete);
    EXPECT_EQ(parsed.body, data);
    // Body bytes must be handed out as they arrive. Gathering the chunk until its end would give
    // one piece of 300000 bytes.
    EXPECT_LE(parsed.largestPiece, 65536);
}

} // namespace
} // namespace vx::test
