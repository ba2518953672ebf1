/*
 * Checks the layer below the client on plain bytes and strings, without sockets or timers: the
 * STOMP decoder and encoder and the SockJS framing around them. The same input goes to the decoder
 * whole and in pieces, as views and as buffers of its own, because the result must not depend on
 * how the transport cuts it. A decoder keeps unfinished input between calls of feed(), so each
 * input gets a new one, and input it refuses has to end in a StompProtocolException. For SockJS a
 * full and a fast reader are held against each other on the same frames.
 */
#include "ws/stomp/sockjs.h"
#include "ws/stomp/stomp_frame.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QRegularExpression>

#include <string>
#include <vector>

namespace vx::test {
namespace {

using stomp::Decoder;
using stomp::Frame;
using stomp::StompProtocolException;

// The literal's bytes, NULs included.
template<std::size_t N> QByteArray raw(const char (&text)[N])
{
    // N counts the NUL the language adds to a literal, and N - 1 drops just that one. NULs written
    // in the text stay, where a plain C string would end at the first: raw("\n\n\0") gives three
    // bytes.
    return QByteArray(text, qsizetype(N - 1));
}

// What the decoder made of the bytes: frames as "COMMAND|name=value|...|body", heart-beats as
// "HB". `owned`: each piece is handed over as a buffer of its own, which a body may take.
QStringList decodeAll(const QByteArray &input, qsizetype piece, bool owned = false)
{
    // One decoder for all the pieces, so a frame cut in the middle is completed by a later feed().
    Decoder decoder;
    QStringList out;
    for (qsizetype at = 0; at < input.size(); at += piece) {
        // The minimum keeps the last piece inside the input: 12 bytes in pieces of 5 are cut as 5,
        // 5 and 2.
        const QByteArrayView bytes
            = QByteArrayView(input).sliced(at, std::min(piece, input.size() - at));
        // toByteArray() copies the piece and selects the overload for a QByteArray, while the bare
        // view selects the other; the items have to come out the same.
        for (const Decoder::Item &item :
             owned ? decoder.feed(bytes.toByteArray()) : decoder.feed(bytes)) {
            if (!item.frame) {
                out << QStringLiteral("HB");
                continue;
            }
            QString line = QString::fromUtf8(item.frame->command);
            for (const auto &[name, value] : item.frame->headers)
                line += QLatin1Char('|') + name + QLatin1Char('=') + value;
            line += QLatin1Char('|')
                + QString::fromUtf8(item.frame->body).replace(QChar(0), QStringLiteral("<NUL>"));
            out << line;
        }
    }
    // The inputs given to this helper end with a frame's NUL or a heart-beat, so a decoder still
    // holding bytes has misjudged where a frame ends.
    EXPECT_EQ(decoder.pending(), 0) << "bytes left over";
    return out;
}

struct ValidCase
{
    const char *name;
    QByteArray input;
    QStringList expected;
};

TEST(StompDecoder, ReadsValidFramesWhateverThePieces)
{
    // Some rows turn on single bytes. With content-length:3 the bytes a, NUL, b are the body and
    // the fourth byte, a NUL, ends the frame. "02" counts as 2. Of the lengths 2 and 9 the first
    // holds, so the body is a and a NUL, and the next NUL is the end. A MESSAGE turns \c into a
    // colon, while CONNECTED keeps the backslash and the c as they came.
    const std::vector<ValidCase> cases {
        { "connected headers are not unescaped",
          raw("CONNECTED\nversion:1.2\nheart-beat:5000,5000\nx:a\\cb\n\n\0"),
          { "CONNECTED|version=1.2|heart-beat=5000,5000|x=a\\cb|" } },
        { "escapes in a message",
          raw("MESSAGE\nk\\cey:v\\na\\\\l\\r\ndestination:\n\nbody\0"),
          { "MESSAGE|k:ey=v\na\\l\r|destination=|body" } },
        { "line ends with CR",
          raw("MESSAGE\r\nsubscription:sub-0\r\n\r\n{}\0"),
          { "MESSAGE|subscription=sub-0|{}" } },
        { "content-length keeps a NUL in the body",
          raw("MESSAGE\ncontent-length:3\n\na\0b\0"),
          { "MESSAGE|content-length=3|a<NUL>b" } },
        { "the first of a repeated header is the one read, all are kept",
          raw("MESSAGE\nfoo:1\nfoo:2\n\n\0"),
          { "MESSAGE|foo=1|foo=2|" } },
        { "heart-beats between frames",
          raw("\n\r\nRECEIPT\nreceipt-id:7\n\n\0\n"),
          { "HB", "HB", "RECEIPT|receipt-id=7|", "HB" } },
        { "two frames in one piece",
          raw("ERROR\nmessage:bad\n\nx\0MESSAGE\n\n\0"),
          { "ERROR|message=bad|x", "MESSAGE|" } },
        { "content-length zero",
          raw("MESSAGE\ncontent-length:0\n\n\0"),
          { "MESSAGE|content-length=0|" } },
        { "UTF-8 in headers and body",
          QByteArray("MESSAGE\nname:Zoë\n\n☃") + '\0',
          { QStringLiteral("MESSAGE|name=Zoë|☃") } },
        { "a content-length with a leading zero",
          raw("MESSAGE\ncontent-length:02\n\nab\0"),
          { "MESSAGE|content-length=02|ab" } },
        { "the first of two content-lengths counts",
          raw("MESSAGE\ncontent-length:2\ncontent-length:9\n\na\0\0"),
          { "MESSAGE|content-length=2|content-length=9|a<NUL>" } },
    };
    for (const ValidCase &c : cases) {
        // Pieces of one byte put a cut at every position, also inside a CR LF pair, an escape or a
        // UTF-8 character; pieces of five mix cut and whole lines.
        for (qsizetype piece : { c.input.size(), qsizetype(1), qsizetype(5) }) {
            EXPECT_EQ(decodeAll(c.input, piece), c.expected) << c.name << ", pieces of " << piece;
            EXPECT_EQ(decodeAll(c.input, piece, true), c.expected)
                << c.name << ", owned pieces of " << piece;
        }
    }
}

TEST(StompDecoder, RefusesBrokenFrames)
{
    // The length over the bound comes without any body, so it has to be refused from the header
    // alone, before memory is spent on it. "+1" is refused although the one-byte body would fit
    // it: a length is made of digits only.
    const std::vector<std::pair<const char *, QByteArray>> cases {
        { "a lowercase command", raw("message\n\n\0") },
        { "no command", raw(":x\n\n\0") },
        { "an undefined escape", raw("MESSAGE\na:\\t\n\n\0") },
        { "a lone backslash", raw("MESSAGE\na:b\\\n\n\0") },
        { "a header without colon", raw("MESSAGE\nnocolon\n\n\0") },
        { "a content-length that is no number", raw("MESSAGE\ncontent-length:abc\n\n\0") },
        { "a negative content-length", raw("MESSAGE\ncontent-length:-1\n\n\0") },
        { "a signed content-length", raw("MESSAGE\ncontent-length:+1\n\nx\0") },
        { "a body longer than its content-length", raw("MESSAGE\ncontent-length:1\n\nxy\0") },
        { "a content-length over the bound",
          QByteArray("MESSAGE\ncontent-length:") + QByteArray::number(stomp::kMaxFrameSize + 1)
              + "\n\n" },
        { "a bare CR before a frame", raw("\rMESSAGE\n\n\0") },
    };
    for (const auto &[name, input] : cases) {
        Decoder decoder;
        EXPECT_THROW(decoder.feed(input), StompProtocolException) << name;
    }
}

TEST(StompDecoder, BoundsWhatItHolds)
{
    // A header line that never ends.
    {
        Decoder decoder;
        // Two feeds of 1 MiB without a line feed. Which of the two throws is left open; the header
        // line must be refused by the end of the second.
        const QByteArray line(1024 * 1024, 'A');
        EXPECT_THROW(
            {
                for (int i = 0; i < 2; ++i)
                    decoder.feed(line);
            },
            StompProtocolException);
    }
    // A body without its NUL, fed a MiB at a time.
    {
        Decoder decoder;
        // The empty line ends the headers. No content-length was given, so from here only a NUL
        // could end the body, and the chunks hold none.
        decoder.feed(raw("SEND\ndestination:/x\n\n"));
        const QByteArray chunk(1024 * 1024, 'x');
        qsizetype fed = 0;
        bool refused = false;
        try {
            // Stops at twice the bound, so a decoder that refuses nothing fails the test instead
            // of filling the memory.
            while (fed < 2 * stomp::kMaxFrameSize) {
                decoder.feed(chunk);
                fed += chunk.size();
                // Checked after each chunk, so that growth beyond the bound shows while it happens
                // and not just at the end.
                ASSERT_LE(decoder.pending(), stomp::kMaxFrameSize + stomp::kMaxHeaderLineSize);
            }
        } catch (const StompProtocolException &) {
            refused = true;
        }
        EXPECT_TRUE(refused);
        // `fed` grows after feed() has returned, so the chunk that was refused is not in it. What
        // was accepted therefore has to lie within the bound.
        EXPECT_LE(fed, stomp::kMaxFrameSize);
    }
}

// One bound for a whole frame, command to NUL, with or without a content-length and whatever
// pieces it comes in.
TEST(StompDecoder, HoldsTheFrameBoundWhateverThePieces)
{
    // A MESSAGE of exactly `size` bytes, NUL included; its length always has eight digits.
    const auto frameOf = [](qsizetype size, bool withLength) -> QByteArray {
        QByteArray head("MESSAGE\nsubscription:s\n");
        const qsizetype lengthLine = qsizetype(sizeof("content-length:00000000\n") - 1);
        const qsizetype body = size - head.size() - (withLength ? lengthLine : 0) - 2;
        // Padding with zeros to eight digits keeps the length line at 24 bytes whatever the body's
        // size. Otherwise the size of the body would depend on the number of its own digits.
        if (withLength)
            head += "content-length:" + QByteArray::number(body).rightJustified(8, '0') + '\n';
        return head + '\n' + QByteArray(body, 'x') + '\0';
    };
    struct Case
    {
        const char *name;
        qsizetype size;
        bool withLength;
        bool accepted;
    };
    // A frame of exactly the bound passes and one byte more does not. The length line counts
    // towards the frame like any other header, so it does not move the limit.
    const Case cases[] = {
        { "at the bound", stomp::kMaxFrameSize, false, true },
        { "at the bound, with its length", stomp::kMaxFrameSize, true, true },
        { "a byte over", stomp::kMaxFrameSize + 1, false, false },
        { "a byte over, with its length", stomp::kMaxFrameSize + 1, true, false },
    };
    for (const Case &c : cases) {
        const QByteArray frame = frameOf(c.size, c.withLength);
        ASSERT_EQ(frame.size(), c.size) << c.name;
        for (qsizetype piece : { frame.size(), qsizetype(1024 * 1024) }) {
            for (bool owned : { false, true }) {
                SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece)
                             + (owned ? ", owned" : ""));
                // A fresh decoder for each way of cutting: after a refusal the old one may not be
                // in a state to read on.
                Decoder decoder;
                qsizetype frames = 0;
                bool refused = false;
                try {
                    for (qsizetype at = 0; at < frame.size(); at += piece) {
                        const QByteArray bytes = frame.mid(at, piece);
                        frames += owned ? decoder.feed(QByteArray(bytes)).size()
                                        : decoder.feed(QByteArrayView(bytes)).size();
                    }
                } catch (const StompProtocolException &) {
                    refused = true;
                }
                EXPECT_EQ(refused, !c.accepted);
                // Checked along with the refusal: a frame that is too long must not be handed out
                // before the exception comes.
                EXPECT_EQ(frames, c.accepted ? 1 : 0);
            }
        }
    }
}

TEST(StompEncoder, WritesFramesTheDecoderAndPeersRead)
{
    struct Case
    {
        const char *name;
        Frame frame;
        QByteArray wire;
    };
    // The encoder adds a content-length where there is a body: 2 for "hi" and 3 for a, NUL, b,
    // where the length is what keeps the inner NUL from ending the frame. Without a body no length
    // is written. SEND escapes the colon of its destination, whereas CONNECT writes a:b as it is.
    const std::vector<Case> cases {
        { "escaped headers and a length",
          Frame { "SEND", { { "destination", "/topic/a:b" }, { "x", "1\n2\\" } }, "hi" },
          raw("SEND\ndestination:/topic/a\\cb\nx:1\\n2\\\\\ncontent-length:2\n\nhi\0") },
        { "CONNECT keeps its headers raw", Frame { "CONNECT", { { "Authorization", "a:b" } }, {} },
          raw("CONNECT\nAuthorization:a:b\n\n\0") },
        { "an empty destination and no body",
          Frame { "SUBSCRIBE", { { "id", "sub-0" }, { "destination", "" } }, {} },
          raw("SUBSCRIBE\nid:sub-0\ndestination:\n\n\0") },
        { "a body holding a NUL", Frame { "SEND", { { "destination", "/d" } }, raw("a\0b") },
          raw("SEND\ndestination:/d\ncontent-length:3\n\na\0b\0") },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(stomp::encode(c.frame), c.wire) << c.name;
        // The way back has to undo the escapes and give the original values. For the CONNECT case
        // this also means splitting the line at its first colon, so that the value is a:b.
        Decoder decoder;
        const QList<Decoder::Item> items = decoder.feed(stomp::encode(c.frame));
        ASSERT_EQ(items.size(), 1) << c.name;
        ASSERT_TRUE(items.first().frame) << c.name;
        // Only the headers put in are compared below; the decoded frame may also carry the
        // content-length that the encoder added.
        EXPECT_EQ(items.first().frame->body, c.frame.body) << c.name;
        for (const auto &[name, value] : c.frame.headers)
            EXPECT_EQ(items.first().frame->header(name), value) << c.name;
    }
}

TEST(StompFrame, SetHeaderReplacesTheFirstOfItsNameOrAppends)
{
    Frame frame { "SEND", { { "a", "1" }, { "b", "2" }, { "a", "3" } }, {} };
    // "a" stands in the frame twice: the first value changes from 1 to x:y, the 3 stays, and
    // header() reads the first as well. "c" is new and goes to the end. The frame holds the value
    // unescaped, and the \c appears only in the encoded bytes.
    frame.setHeader(QStringLiteral("a"), QStringLiteral("x:y"));
    frame.setHeader(QStringLiteral("c"), QStringLiteral("4"));
    EXPECT_EQ(stomp::encode(frame), raw("SEND\na:x\\cy\nb:2\na:3\nc:4\n\n\0"));
    EXPECT_EQ(frame.header(QStringLiteral("a")), QStringLiteral("x:y"));
    EXPECT_EQ(frame.header(QStringLiteral("d")), std::nullopt);
}

// Thousands of mutations of real frames: each ends in frames, a wait for more bytes or a
// protocol error, never a crash, and the decoder never holds more than it was given.
TEST(StompDecoder, SurvivesMutatedFrames)
{
    // Between them the samples have headers that are unescaped, headers that are taken raw, bodies
    // with a length and input made of heart-beats alone.
    const QList<QByteArray> samples {
        stomp::encode(Frame { "MESSAGE",
                              { { "destination", "" },
                                { "subscription", "sub-1" },
                                { "message-id", "42" },
                                { "content-type", "application/json" } },
                              R"({"objectType":"MESSAGE","data":{"id":"m1","type":"COMMON"}})" }),
        raw("CONNECTED\nversion:1.2\nheart-beat:5000,5000\n\n\0"),
        stomp::encode(Frame { "ERROR", { { "message", "Token has been compromised" } }, "x" }),
        raw("\n\n\r\n"),
    };
    // The fixed seed repeats the same mutations on every run, so a failure can be reproduced and
    // the counts at the end do not vary.
    QRandomGenerator random(20261216);
    int frames = 0;
    int refused = 0;
    for (int round = 0; round < 5000; ++round) {
        QByteArray input = samples[random.bounded(int(samples.size()))];
        // About every third round appends a second sample, so that damage in one frame also runs
        // into the start of another.
        if (random.bounded(3) == 0)
            input += samples[random.bounded(int(samples.size()))];
        const int mutations = 1 + random.bounded(4);
        // Removing or truncating can leave the input empty, and then there is no position left to
        // pick; hence the second condition.
        for (int m = 0; m < mutations && !input.isEmpty(); ++m) {
            const int at = random.bounded(int(input.size()));
            switch (random.bounded(5)) {
            case 0:
                input[at] = char(random.bounded(256));
                break;
            case 1:
                input.insert(at, char(random.bounded(256)));
                break;
            case 2:
                input.remove(at, 1 + random.bounded(4));
                break;
            case 3:
                input.truncate(at);
                break;
            default:
                // Inserts one of the four bytes that steer the decoder: backslash, colon, line
                // feed or NUL. The explicit length of 4 is needed for the NUL to be among them.
                input.insert(at, QByteArray("\\:\n\0", 4).mid(random.bounded(4), 1));
            }
        }
        Decoder decoder;
        try {
            // Pieces have from 1 to size + 1 bytes, so some inputs are fed whole. The inner + 1
            // keeps the range valid for an empty input, for which the loop below does not run.
            const qsizetype piece = 1 + random.bounded(int(input.size()) + 1);
            for (qsizetype at = 0; at < input.size(); at += piece) {
                const QByteArrayView bytes
                    = QByteArrayView(input).sliced(at, std::min(piece, input.size() - at));
                // Every other round hands the pieces over as buffers of their own.
                frames += int(
                    (round % 2 ? decoder.feed(bytes.toByteArray()) : decoder.feed(bytes)).size());
                ASSERT_LE(decoder.pending(), input.size());
            }
        } catch (const StompProtocolException &) {
            ++refused;
        }
    }
    // The mutations hit both sides.
    EXPECT_GT(frames, 1000);
    EXPECT_GT(refused, 100);
}

TEST(SockJs, ReadsServerFrames)
{
    using Kind = sockjs::ServerFrame::Kind;
    const sockjs::ServerFrame open = sockjs::parseServerFrame(QStringLiteral("o"));
    EXPECT_EQ(open.kind, Kind::Open);
    EXPECT_EQ(sockjs::parseServerFrame(QStringLiteral("h")).kind, Kind::Heartbeat);
    const sockjs::ServerFrame messages
        = sockjs::parseServerFrame(QStringLiteral(R"(a["CONNECTED\n\n\u0000","\n"])"));
    EXPECT_EQ(messages.kind, Kind::Messages);
    EXPECT_EQ(messages.messages,
              (QStringList { QStringLiteral("CONNECTED\n\n") + QChar(0), QStringLiteral("\n") }));
    const sockjs::ServerFrame close
        = sockjs::parseServerFrame(QStringLiteral(R"(c[3000,"Go away!"])"));
    EXPECT_EQ(close.kind, Kind::Close);
    EXPECT_EQ(close.closeCode, 3000);
    EXPECT_EQ(close.closeReason, QStringLiteral("Go away!"));

    // Near misses of the four kinds: "o" and "h" must stand alone, "a" needs an array of strings,
    // and "c" needs a number and a text in that order.
    for (const char *bad : { "", "x", "oo", "a", "a[", "a{}", "a[1]", "c[1]", "c[\"a\",1]", "hh" })
        EXPECT_THROW(sockjs::parseServerFrame(QString::fromLatin1(bad)), StompProtocolException)
            << bad;
}

// The fast reading of "a" frames gives the messages parseServerFrame gives, as UTF-8, or leaves
// the frame to it.
TEST(SockJs, FastMessagesReadAsTheFullReadingOrLeaveTheFrame)
{
    struct Case
    {
        const char *name;
        QString frame;
        bool fast;
    };
    // The x's alone already number kMaxFrameSize; with the five characters around them the frame
    // is over the bound.
    const QString large
        = QStringLiteral("a[\"") + QString(stomp::kMaxFrameSize, u'x') + QStringLiteral("\"]");
    // `fast` being false means that the frame is left to the full reading, not that it is wrong:
    // "o", the close and the lone surrogate are frames which parseServerFrame accepts.
    const Case cases[] = {
        { "messages", QStringLiteral(R"(a["CONNECTED\n\n\u0000","\n"])"), true },
        { "none", QStringLiteral("a[]"), true },
        { "text beyond ASCII", QStringLiteral(R"(a["\u00e9\ud83d\ude00 ž"])"), true },
        { "a lone surrogate", QStringLiteral(R"(a["x\ud83dy","\udc00"])"), false },
        { "no text", QStringLiteral("a[1]"), false },
        { "no array", QStringLiteral("a{}"), false },
        { "broken", QStringLiteral("a["), false },
        { "over the bound", large, false },
        { "another kind", QStringLiteral("o"), false },
        { "a close", QStringLiteral(R"(c[3000,"Go away!"])"), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QList<QByteArray>> fast = sockjs::fastMessages(c.frame);
        ASSERT_EQ(fast.has_value(), c.fast);
        sockjs::ServerFrame full;
        // Frames the full reading refuses are part of the table, so the exception is expected
        // here. What matters is that the fast reading did not accept such a frame.
        try {
            full = sockjs::parseServerFrame(c.frame);
        } catch (const StompProtocolException &) {
            EXPECT_FALSE(fast) << "the fast reading takes what the full reading refuses";
            continue;
        }
        if (!fast)
            continue;
        QStringList read;
        // The fast reading gives UTF-8 bytes, so they are turned back into text before the
        // comparison; number, order and content of the messages have to agree.
        for (const QByteArray &message : *fast)
            read.append(QString::fromUtf8(message));
        EXPECT_EQ(read, full.messages);
    }
    EXPECT_EQ(sockjs::parseServerFrame(QStringLiteral(R"(a["x\ud83dy"])")).messages,
              QStringList { QStringLiteral("x\uFFFDy") })
        << "a lone surrogate reads as U+FFFD";
}

TEST(SockJs, TransportAddressAndClientMessages)
{
    const QUrl endpoint(QStringLiteral("wss://gateway.example:8443/sock"));
    // Between the endpoint's own path and "websocket" stand three digits and then eight lowercase
    // letters or digits. Scheme, host and port have to come through unchanged.
    const QRegularExpression path(QStringLiteral("^/sock/[0-9]{3}/[a-z0-9]{8}/websocket$"));
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i) {
        const QUrl url = sockjs::transportUrl(endpoint);
        EXPECT_EQ(url.scheme(), QStringLiteral("wss"));
        EXPECT_EQ(url.host(), QStringLiteral("gateway.example"));
        EXPECT_EQ(url.port(), 8443);
        EXPECT_TRUE(path.match(url.path()).hasMatch()) << url.path().toStdString();
        seen.insert(url.path());
    }
    // Asks for more than 15 different paths out of 20 and not for all 20, which leaves room for a
    // chance repeat.
    EXPECT_GT(seen.size(), 15) << "each socket gets its own session";

    // Towards the server the messages are a bare JSON array, without the leading "a" of server
    // frames. The quotes, line feeds and the NUL inside a STOMP frame become JSON escapes.
    const QString text = sockjs::encodeClientMessages(
        { QStringLiteral("SEND\nx:\"q\"\n\n") + QChar(0), QStringLiteral("\n") });
    EXPECT_EQ(text, QStringLiteral(R"(["SEND\nx:\"q\"\n\n\u0000","\n"])"));
}

} // namespace
} // namespace vx::test
