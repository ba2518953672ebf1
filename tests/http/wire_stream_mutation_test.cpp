// Answers mutated from the gateway's own, read by the answer reader and, a few, end to end:
// no crash, no unbounded growth, a clear error.
#include "wire_stream_fixture.h"

#include "http/base/http_response_parser.h"

#include <QRandomGenerator>

namespace vx::test {
namespace {

// The bytes of one exchange with the gateway, read until it closes.
QByteArray rawAnswer(const QUrl &base, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(base.port()));
    // The socket queues the request until the connection stands.
    socket.write(request);
    QByteArray answer;
    pumpUntil(
        [&] {
            answer += socket.readAll();
            // A new parser reads the whole answer again on each poll, as feeding the same one
            // would count the early bytes twice. The socket's state ends the wait when the parser
            // does not call the answer complete.
            HttpResponseParser whole;
            whole.feed(answer);
            return whole.complete() || socket.state() == QAbstractSocket::UnconnectedState;
        },
        2000ms);
    // After a time-out this is only a part of the answer, so the caller has to check what it got.
    return answer + socket.readAll();
}

TEST_F(WireStreamTest, MutatedAnswersFromTheGatewayFailClearly)
{
    gateway.route(
        "GET", QStringLiteral("/api/server/file/{id}"),
        [](const GatewayRequest &r) {
            if (r.params.value(QStringLiteral("id")) == QLatin1String("missing"))
                return GatewayReply::error(40400, QStringLiteral("No file"));
            return GatewayReply::file(QStringLiteral("a.bin"), QByteArray(3000, 'a'),
                                      r.params.value(QStringLiteral("id"))
                                          == QLatin1String("sized"));
        },
        false);
    QList<QByteArray> samples;
    for (const char *id : { "sized", "unsized", "missing" }) {
        samples << rawAnswer(gateway.url(),
                             QByteArray("GET /api/server/file/") + id
                                 + " HTTP/1.1\r\nhost: x\r\nconnection: close\r\n\r\n");
    }
    for (const QByteArray &sample : samples) {
        // Each sample read as it is first: the mutations start from real answers.
        HttpResponseParser parser;
        parser.feed(sample);
        ASSERT_TRUE(parser.headComplete()) << sample.left(200).data();
    }
    // A fixed seed draws the same numbers on each run, so a failing round can be repeated while
    // the samples stay the same.
    QRandomGenerator random(36);
    // Pieces that carry meaning in the framing of an answer. The long run of f, read as a chunk
    // size in hex, is too big for 64 bits.
    const QByteArray tokens[] = { "\r\n",
                                  "\n",
                                  ":",
                                  ";",
                                  " ",
                                  "0",
                                  "f",
                                  "ffffffffffffffffff",
                                  "-",
                                  "chunked",
                                  "content-length: 7\r\n",
                                  "\r\n\r\n" };
    int complete = 0;
    for (int round = 0; round < 4000; ++round) {
        QByteArray bytes = samples[round % samples.size()];
        const int edits = 1 + int(random.bounded(4));
        // Stops once the bytes are gone, as there is no position left to draw.
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            const qsizetype at = random.bounded(bytes.size());
            switch (random.bounded(5)) {
            case 0:
                bytes[at] = char(random.bounded(256));
                break;
            case 1:
                bytes.remove(at, 1 + random.bounded(8));
                break;
            case 2:
                bytes.insert(at, tokens[random.bounded(int(std::size(tokens)))]);
                break;
            case 3:
                // Repeats up to 63 bytes eight times, so one edit adds at most 504 bytes; a draw
                // of zero changes nothing.
                bytes.insert(at, bytes.mid(at, random.bounded(64)).repeated(8));
                break;
            default:
                // A cut at position 0 leaves an empty answer, which is then fed as no input at
                // all.
                bytes.truncate(at);
                break;
            }
        }
        HttpResponseParser parser;
        qsizetype handedOut = 0;
        try {
            for (qsizetype at = 0; at < bytes.size();) {
                // Pieces of 1 to 512 bytes put the borders anywhere, also between the two bytes of
                // a line end.
                const qsizetype piece = 1 + random.bounded(512);
                parser.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
                const QByteArray body = parser.takeBody();
                // The body is taken after each feed, so a larger one would mean that the parser
                // had kept bytes back or made some up.
                ASSERT_LE(body.size(), piece) << "no piece larger than what came in";
                handedOut += body.size();
                at += piece;
            }
            // Tells the parser that the input has ended, which is where a cut answer has to show
            // itself.
            parser.finish();
            // Reached only when neither feed nor finish threw.
            ++complete;
            EXPECT_TRUE(parser.complete());
        } catch (const HttpProtocolException &e) {
            EXPECT_FALSE(e.message().isEmpty());
            EXPECT_FALSE(parser.complete());
        } catch (const SocketException &) {
            EXPECT_FALSE(parser.complete());
        }
        EXPECT_LE(handedOut, bytes.size());
    }
    // Some mutations leave a readable answer, most do not.
    EXPECT_GT(complete, 0);
    // The two bounds together catch a parser that refuses everything and one that accepts
    // everything.
    EXPECT_LT(complete, 4000);

    // A few of them end to end: the reader ends each with an answer or one of its errors.
    for (int round = 0; round < 60; ++round) {
        QByteArray bytes = samples[round % samples.size()];
        bytes[random.bounded(bytes.size())] = char(random.bounded(256));
        // Cuts off up to a quarter: of 3200 bytes, between 0 and 800 go.
        bytes.truncate(bytes.size() - random.bounded(bytes.size() / 4 + 1));
        server.script = [bytes](const QByteArray &) {
            return closeAfter(bytes);
        };
        HttpCall call = get(server.url());
        // An error status then comes back as an answer; as an HttpStatusException it would fail
        // the check of the types below.
        call.failOnStatus = false;
        const Read read = readAll(call);
        if (read.failure) {
            const QString type = typeOf(read.failure);
            EXPECT_TRUE(type == QLatin1String("HttpProtocolException")
                        || type == QLatin1String("SocketException"))
                << type.toStdString();
        }
        EXPECT_LE(read.bytes.size(), bytes.size());
    }
}

} // namespace
} // namespace vx::test
