/*
 * Runs stomp::Client over a real WebSocket while the test plays the server, text by text. The
 * gateway's handler keeps the sockets in `sockets` and collects the texts of all of them in
 * `received`; these and the two counters run on over a whole test, so later sessions are told
 * apart by their index or by a difference in counts. Delays pass on the fake clock while bytes
 * need the event loop, which is why `advance` alternates the two. A session goes through start(),
 * then accept(), and then the traffic of the case.
 */
#include "http_fixture.h"

#include "ws/stomp/stomp_client.h"

#include <QRegularExpression>
#include <QWebSocket>

#include <vector>

namespace vx::test {
namespace {

// The test gateway's WebSocket with the test as the server: it sees every text the client
// sends and answers what the case says.
class StompClientTest : public HttpTest
{
protected:
    StompClientTest()
    {
        gateway.setWebSocketHandler([this](std::unique_ptr<QWebSocket> socket) {
            // Taken before the move below; from then on `sockets` owns the server's end, and it
            // stays there after the client has gone.
            QWebSocket *raw = socket.get();
            QObject::connect(raw, &QWebSocket::textMessageReceived,
                             [this](const QString &text) { received << text; });
            sockets.push_back(std::move(socket));
        });
        QUrl url = gateway.url();
        url.setScheme(QStringLiteral("ws"));
        url.setPath(QStringLiteral("/ws"));
        config.url = url;
        // The token travels twice, in the STOMP CONNECT frame and in the headers of the WebSocket
        // handshake; the first test looks for it in both.
        config.connectHeaders = { { QStringLiteral("Authorization"), QStringLiteral("tok") } };
        config.webSocketHeaders = { { "Authorization", "tok" } };
    }

    // The signals are connected before activate(), so none of them can go uncounted. The counters
    // belong to the fixture and are shared by the clients a test starts one after another.
    std::unique_ptr<stomp::Client> start()
    {
        auto stompClient = std::make_unique<stomp::Client>(config, logger);
        QObject::connect(stompClient.get(), &stomp::Client::closed, [this] { ++closes; });
        QObject::connect(stompClient.get(), &stomp::Client::connected, [this] { ++connects; });
        stompClient->activate();
        return stompClient;
    }
    // Waits for the client's CONNECT on socket `index` and answers it.
    bool accept(int index, const QString &heartBeat = QStringLiteral("5000,5000"))
    {
        if (!pumpUntil([&] {
                return int(sockets.size()) > index
                    && received.filter(QStringLiteral("CONNECT\n")).size() > index;
            }))
            return false;
        // The QChar(0) is the NUL that ends the frame; without it the client would go on waiting
        // for the end of the body.
        send(index,
             QStringLiteral("CONNECTED\nversion:1.2\nheart-beat:") + heartBeat
                 + QStringLiteral("\n\n") + QChar(0));
        // `connects` counts from the start of the test, so socket 1 needs a count of 2. This works
        // only if the earlier sockets were accepted as well.
        return pumpUntil([&] { return connects > index; });
    }
    void send(int index, const QString &text)
    {
        sockets[std::size_t(index)]->sendTextMessage(text);
    }
    // A heart-beat is a text of one line feed and nothing else. `count` compares whole texts, so
    // frames, which merely contain line feeds, are left out.
    int beatsReceived() const { return int(received.count(QStringLiteral("\n"))); }
    void advance(std::chrono::milliseconds by)
    {
        // Small steps let what a timer sent or closed take effect before the clock moves on: 900
        // ms pass as 500 and 400, with the event loop running after each.
        for (auto left = by; left > 0ms; left -= 500ms) {
            clock.advance(std::min(left, std::chrono::milliseconds(500)));
            pumpFor(5ms);
        }
    }

    stomp::ClientConfig config;
    std::vector<std::unique_ptr<QWebSocket>> sockets;
    QStringList received;
    int closes = 0;
    int connects = 0;
};

TEST_F(StompClientTest, SpeaksTheSessionAndEndsItCleanly)
{
    auto stompClient = start();
    ASSERT_TRUE(accept(0));
    const QString connect = received.filter(QStringLiteral("CONNECT\n")).first();
    EXPECT_TRUE(connect.contains(QStringLiteral("accept-version:1.2\n")));
    EXPECT_TRUE(connect.contains(QStringLiteral("heart-beat:5000,5000\n")));
    EXPECT_TRUE(connect.contains(QStringLiteral("Authorization:tok\n")));
    EXPECT_EQ(sockets[0]->request().rawHeader("Authorization"), QByteArray("tok"));

    QList<QByteArray> bodies;
    const QString id
        = stompClient->subscribe(QString(), { { QStringLiteral("x"), QStringLiteral("a:b") } },
                                 [&](const stomp::Frame &frame) { bodies << frame.body; });
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(
        pumpUntil([&] { return !received.filter(QStringLiteral("SUBSCRIBE\n")).isEmpty(); }));
    // The colon in the value a:b has to arrive escaped as \c, as a raw one could be taken for the
    // separator of name and value.
    EXPECT_TRUE(received.filter(QStringLiteral("SUBSCRIBE\n"))
                    .first()
                    .contains(QStringLiteral("x:a\\cb\n")));
    // Two frames in one text, the second for a subscription this client does not have. The extra
    // 20 ms below give that one time to reach the callback by mistake.
    send(0,
         QStringLiteral("MESSAGE\nsubscription:") + id + QStringLiteral("\nmessage-id:1\n\nhello")
             + QChar(0) + QStringLiteral("MESSAGE\nsubscription:other\n\nnot mine") + QChar(0));
    ASSERT_TRUE(pumpUntil([&] { return !bodies.isEmpty(); }));
    pumpFor(20ms);
    EXPECT_EQ(bodies, QList<QByteArray> { "hello" });

    // The second call for the same id must send nothing. The SEND after it serves as a marker:
    // texts arrive in order, so once it is here a second UNSUBSCRIBE would have been counted too.
    stompClient->unsubscribe(id);
    stompClient->unsubscribe(id);
    stompClient->send(QStringLiteral("/topic/x"), {}, "payload");
    ASSERT_TRUE(pumpUntil([&] { return !received.filter(QStringLiteral("SEND\n")).isEmpty(); }));
    EXPECT_EQ(received.filter(QStringLiteral("UNSUBSCRIBE\n")).size(), 1);

    // Its own end: DISCONNECT, no "closed", no new socket.
    stompClient->deactivate();
    ASSERT_TRUE(
        pumpUntil([&] { return !received.filter(QStringLiteral("DISCONNECT\n")).isEmpty(); }));
    // Three seconds are well past the reconnect delay, which the next test finds between 0.9 and
    // 1.1 s, so a client that came back after its own end would show a second socket.
    advance(3s);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(sockets.size(), 1u);
    EXPECT_FALSE(stompClient->isConnected());
}

// What the server sends that ends the session: the socket closes and a new one opens after
// the reconnect delay.
TEST_F(StompClientTest, BrokenOrRefusingServersEndTheSession)
{
    // The first four break the protocol. The last is a well-formed ERROR frame, which ends the
    // session too but is the one that reaches errorFrame.
    const std::vector<std::pair<const char *, QString>> cases {
        { "an unknown command", QStringLiteral("HELLO\n\n") + QChar(0) },
        { "a lowercase command", QStringLiteral("message\n\n") + QChar(0) },
        { "an undefined escape", QStringLiteral("MESSAGE\nsubscription:\\x\n\n") + QChar(0) },
        { "a body longer than its length",
          QStringLiteral("MESSAGE\ncontent-length:1\n\nab") + QChar(0) },
        { "an ERROR frame", QStringLiteral("ERROR\nmessage:go away\n\n") + QChar(0) },
    };
    auto stompClient = start();
    QList<QString> errors;
    QObject::connect(stompClient.get(), &stomp::Client::errorFrame, [&](const stomp::Frame &frame) {
        errors << frame.header(QStringLiteral("message")).value_or(QString());
    });
    int index = 0;
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name);
        // From the second round on this also proves the reconnect, as nothing in the test starts
        // the client again.
        ASSERT_TRUE(accept(index));
        const int closed = closes;
        send(index, text);
        ASSERT_TRUE(pumpUntil([&] { return closes == closed + 1; }));
        EXPECT_FALSE(stompClient->isConnected());
        // Brackets the delay: 900 ms after the close there is still no new socket, and 200 ms
        // later the clock is past it, so the next accept() finds one.
        advance(900ms);
        EXPECT_EQ(int(sockets.size()), index + 1) << "waits for the reconnect delay";
        advance(200ms);
        ++index;
    }
    EXPECT_EQ(errors, QList<QString> { QStringLiteral("go away") });
}

// Its own end: DISCONNECT asks for a receipt, and the socket stays until the receipt comes or
// a second has passed; what the server still sends meanwhile is not taken.
TEST_F(StompClientTest, EndsItsSessionOnTheReceiptOrAfterASecond)
{
    // The line feed in front keeps the pattern from matching the end of a longer header name; the
    // captured id is what the server has to send back.
    static const QRegularExpression receiptHeader(QStringLiteral("\nreceipt:([^\n]+)\n"));
    for (const bool answered : { true, false }) {
        SCOPED_TRACE(answered ? "the server answers" : "the server keeps silent");
        // The lists run on over both rounds, so the second client's socket is number 1.
        const int index = answered ? 0 : 1;
        auto stompClient = start();
        ASSERT_TRUE(accept(index));
        QList<QByteArray> bodies;
        const QString id = stompClient->subscribe(
            QString(), {}, [&](const stomp::Frame &frame) { bodies << frame.body; });
        // Watches the server's end of the socket. The client's own `closed` signal is no help
        // here, since it must not come when the client ends the session itself.
        bool closed = false;
        QObject::connect(sockets[std::size_t(index)].get(), &QWebSocket::disconnected,
                         [&closed] { closed = true; });
        stompClient->deactivate();
        ASSERT_TRUE(pumpUntil(
            [&] { return received.filter(QStringLiteral("DISCONNECT\n")).size() > index; }));
        const QRegularExpressionMatch receipt
            = receiptHeader.match(received.filter(QStringLiteral("DISCONNECT\n")).last());
        ASSERT_TRUE(receipt.hasMatch());
        // Addressed to a subscription that was live until deactivate(): it must neither reach the
        // callback nor end the wait for the receipt.
        send(index,
             QStringLiteral("MESSAGE\nsubscription:") + id + QStringLiteral("\n\nlate") + QChar(0));
        pumpFor(50ms);
        EXPECT_FALSE(closed);
        if (answered) {
            send(index,
                 QStringLiteral("RECEIPT\nreceipt-id:") + receipt.captured(1)
                     + QStringLiteral("\n\n") + QChar(0));
        } else {
            // 900 ms fall short of the second and 1100 ms are past it, so the limit is held from
            // both sides.
            advance(900ms);
            EXPECT_FALSE(closed);
            advance(200ms);
        }
        EXPECT_TRUE(pumpUntil([&] { return closed; }));
        EXPECT_TRUE(bodies.isEmpty());
        EXPECT_EQ(closes, 0);
        EXPECT_FALSE(stompClient->isConnected());
    }
}

// The socket's own bound: a message over it ends the session although each STOMP frame in it
// keeps the frame bound, whether it comes as one WebSocket frame or in many.
TEST_F(StompClientTest, AMessageOverTheSocketsBoundEndsTheSession)
{
    // Each half is a complete frame a little longer than half the socket's bound. Together they
    // exceed that bound while each stays under the frame bound, as the asserts confirm, so the
    // decoder's limit cannot be what closes the session.
    const QString half = QStringLiteral("MESSAGE\nsubscription:none\n\n")
        + QString(stomp::kMaxSocketMessageSize / 2, u'x') + QChar(0);
    const QString message = half + half;
    ASSERT_GT(message.size(), stomp::kMaxSocketMessageSize);
    ASSERT_LT(half.size(), stomp::kMaxFrameSize);
    auto stompClient = start();
    int index = 0;
    // The first size fits the message into a single WebSocket frame, the second cuts it every 512
    // KiB. The text is plain ASCII, so its length in characters is also its length in bytes.
    for (const quint64 frameSize : { quint64(message.size()) + 16, quint64(512 * 1024) }) {
        SCOPED_TRACE(frameSize);
        ASSERT_TRUE(accept(index));
        const int closed = closes;
        sockets[std::size_t(index)]->setOutgoingFrameSize(frameSize);
        send(index, message);
        ASSERT_TRUE(pumpUntil([&] { return closes == closed + 1; }));
        // Past the reconnect delay, so that the next round has a socket to accept.
        advance(1100ms);
        ++index;
    }
}

// The agreed intervals: the client beats every max(own, server's wish) and gives up after
// twice max(server's promise, own wish) of silence; zero on either side turns a direction off.
TEST_F(StompClientTest, NegotiatesHeartBeats)
{
    struct Case
    {
        const char *server;
        int beatsIn20s;
        // Silence the client takes before it closes (0: never).
        std::chrono::milliseconds closesAfter;
    };
    // The client offers 5000,5000, and the server's first number is its promise, the second its
    // wish. For "10000,1000" the client beats every max(5000, 1000) = 5 s, 4 times in 20 s, and
    // gives up after 2 * max(10000, 5000) = 20 s. For "5000,20000" it beats every 20 s, once, and
    // gives up after 2 * 5 = 10 s.
    const std::vector<Case> cases {
        { "5000,5000", 4, 10s },
        { "10000,1000", 4, 20s },
        { "0,0", 0, 0ms },
        { "5000,20000", 1, 10s },
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.server);
        auto stompClient = start();
        ASSERT_TRUE(accept(index, QString::fromLatin1(c.server)));
        // The counts include the earlier cases, so only the growth from here on is compared.
        const int before = beatsReceived();
        const int closed = closes;
        // The server beats twice a second: the session stays.
        for (int step = 0; step < 40; ++step) {
            // 40 steps of 500 ms make the 20 s in which the beats are counted. The last step ends
            // with a server beat, so the silence below starts from there.
            clock.advance(500ms);
            send(index, QStringLiteral("\n"));
            pumpFor(5ms);
        }
        pumpFor(50ms);
        EXPECT_EQ(beatsReceived() - before, c.beatsIn20s);
        EXPECT_EQ(closes, closed);
        // Then silence.
        if (c.closesAfter == 0ms) {
            advance(60s);
            EXPECT_EQ(closes, closed);
        } else {
            // Half a second before the limit the session stands, half a second after it has
            // closed: 9.5 s and 10.5 s for a limit of 10 s.
            advance(c.closesAfter - 500ms);
            EXPECT_EQ(closes, closed);
            advance(1000ms);
            EXPECT_EQ(closes, closed + 1);
        }
        // A client that gave up did so within the last second of fake time and has not opened a
        // new socket yet. Destroying it now keeps the next socket at the next index.
        stompClient.reset();
        pumpFor(20ms);
        ++index;
    }
}

TEST_F(StompClientTest, ASilentServerIsHeardOutUntilTwiceTheInterval)
{
    // With 5000,5000 the limit is 2 * 5 = 10 s. Six pauses of 4 s add up to 24 s and still do not
    // close the session, because a beat starts the wait anew. After the last beat 9.5 s are borne,
    // and 10.1 s are too much.
    auto stompClient = start();
    ASSERT_TRUE(accept(0));
    // Beats from the server keep it open well past the limit.
    for (int i = 0; i < 6; ++i) {
        advance(4s);
        send(0, QStringLiteral("\n"));
        pumpFor(10ms);
    }
    pumpFor(50ms);
    EXPECT_EQ(closes, 0);
    advance(9500ms);
    EXPECT_EQ(closes, 0);
    advance(600ms);
    ASSERT_TRUE(pumpUntil([&] { return closes == 1; }));
    EXPECT_TRUE(logContains(QStringLiteral("No heart-beat from the server")));
}

} // namespace
} // namespace vx::test
