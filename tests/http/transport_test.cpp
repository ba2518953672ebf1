// JSON requests over loopback: headers, addresses, envelopes, retries, 401, logs.
#include "http_fixture.h"

#include "http/base/api_exceptions.h"
#include "http/base/update_dialogs.h"
#include "utils/pending_resumes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vx::test {
namespace {

// Checks the HTTP client at the level of single requests: what it sends, how it reads the answer,
// and when it sends again. Each fixture test starts signed in, sets up a route or queued faults on
// a loopback gateway, starts a request as a Pending, and then looks at its result or exception,
// the gateway's request log and the client's log file. Time-outs and retry delays run on a fake
// clock, while the sockets are real. A test therefore has to wait until the client has started a
// timer before it advances the clock, and pump the event loop afterwards so that traffic can move.
class TransportTest : public HttpTest
{
protected:
    // Requests need a token. Without one they fail before anything is sent.
    void SetUp() override { ASSERT_EQ(authorize(), AuthResultType::AUTH); }

    // An endpoint that answers `data` and counts its calls.
    void serve(QByteArray method, QString path, Json data = nullptr)
    {
        // The data is copied into the handler, which the gateway keeps after this function
        // returns. Setting the same method and path again replaces the earlier answer, which the
        // table tests rely on.
        gateway.route(std::move(method), std::move(path),
                      [data](const GatewayRequest &) { return GatewayReply::ok(data); });
    }

    // Starts the request without waiting for it. The path is relative: "items" arrives as
    // /api/server/items.
    Pending<Json> get(QString path = QStringLiteral("items"))
    {
        return Pending<Json>(client->processAuthenticatedRequest<Json>(HttpRequestType::GET, path));
    }

    // Two calls of `path` under way: one the gateway holds, one waiting for its first retry.
    std::pair<Pending<Json>, Pending<Json>> holdOneAndRetryOne(const QString &path)
    {
        // The "never" answer stands behind the two faults, which are used up in the order they
        // were queued: the first request is held, the second gets the 503. Both are queued before
        // a request starts.
        serve("GET", path, "never");
        gateway.fail("GET", path, Fault::hang());
        gateway.fail("GET", path, Fault::status(503));
        auto hanging = get();
        auto retrying = get();
        // Returns once both states are reached. Closing the client earlier would test a request
        // that is still on its way. A failed expectation does not stop the caller, so callers
        // check HasFailure.
        EXPECT_TRUE(pumpUntil(
            [&] { return gateway.held() == 1 && logContains(QStringLiteral("Retry 1 of 3")); }));
        return { std::move(hanging), std::move(retrying) };
    }
};

TEST_F(TransportTest, NoTokenFailsAtOnceAndSendsNothing)
{
    auto fresh = makeClient();
    // Drops the requests that signing in during the set-up left behind, as the test ends by
    // expecting an empty log.
    gateway.clearLog();
    Pending<Json> request(
        fresh->processAuthenticatedRequest<Json>(HttpRequestType::GET, QStringLiteral("items")));
    // Checked before the event loop has had a turn, so the failure must come straight from the
    // call.
    ASSERT_TRUE(request.done()) << "fails before any wait";
    EXPECT_EQ(typeOf(request.error()), QStringLiteral("NotAuthorizedException"));
    EXPECT_EQ(messageOf(request.error()), QStringLiteral("Not authorized yet"));
    // Gives a request sent by mistake the time to arrive before the log is checked.
    pumpFor(50ms);
    EXPECT_TRUE(gateway.requests().isEmpty());
}

TEST_F(TransportTest, HeadersMethodsAndBodies)
{
    // An absent body and a given one are separate cases, because GET and DELETE can be sent either
    // way.
    struct Case
    {
        HttpRequestType type;
        const char *method;
        std::optional<QByteArray> body;
    };
    const Case cases[] = {
        { HttpRequestType::GET, "GET", std::nullopt },
        { HttpRequestType::GET, "GET", QByteArray(R"(["id1","id2"])") },
        { HttpRequestType::PUT, "PUT", QByteArray(R"({"a":1})") },
        { HttpRequestType::POST, "POST", QByteArray("bare-id") },
        { HttpRequestType::DELETE, "DELETE", QByteArray(R"({"ids":["x"]})") },
        { HttpRequestType::DELETE, "DELETE", std::nullopt },
    };
    for (const Case &c : cases) {
        serve(c.method, QStringLiteral("/api/server/items"), Json { { "ok", true } });
        gateway.clearLog();
        std::optional<RequestBody> body;
        if (c.body)
            body = RequestBody(*c.body);
        Json data = await(
            client->processAuthenticatedRequest<Json>(c.type, QStringLiteral("items"), body));
        EXPECT_EQ(data, (Json { { "ok", true } }));
        const auto seen = gateway.requests();
        ASSERT_EQ(seen.size(), 1) << c.method;
        EXPECT_EQ(seen[0].method, c.method);
        // An absent body arrives as an empty one.
        EXPECT_EQ(seen[0].body, c.body.value_or(QByteArray()));
        // The header is the bare token. It and the content headers must be there for requests
        // without a body too, as the first and the last case show.
        EXPECT_EQ(seen[0].header("authorization"), client->accessToken().toUtf8())
            << "no scheme word";
        EXPECT_EQ(seen[0].header("accept"), QByteArray("application/json"));
        EXPECT_EQ(seen[0].header("content-type"), QByteArray("application/json"));
        EXPECT_EQ(seen[0].header("content-encoding"), QByteArray("UTF-8"));
    }
}

TEST_F(TransportTest, ServicePrefixes)
{
    // The service picks the prefix, and the path is appended as it is. A leading slash is kept,
    // hence the two slashes in the last case.
    struct Case
    {
        Service service;
        const char *path;
        const char *sent;
    };
    const Case cases[] = {
        { Service::SERVER, "message/list", "/api/server/message/list" },
        { Service::CALL_MANAGER, "call", "/api/call-manager/call" },
        // Telephony paths begin with a slash of their own.
        { Service::SERVER, "/sip/account", "/api/server//sip/account" },
    };
    for (const Case &c : cases) {
        gateway.clearLog();
        // No such endpoint: only the address matters here.
        Pending<void> request(client->processAuthenticatedRequest(
            HttpRequestType::POST, QString::fromUtf8(c.path), RequestBody("{}"), c.service));
        // Waits for the request to end, in whatever way; its result is not looked at.
        ASSERT_TRUE(request.wait());
        ASSERT_EQ(gateway.requests().size(), 1);
        EXPECT_EQ(gateway.requests()[0].rawPath, QByteArray(c.sent));
    }
}

TEST_F(TransportTest, PayloadReadAsTheAskedType)
{
    serve("GET", QStringLiteral("/api/server/number"), 42);
    serve("GET", QStringLiteral("/api/server/text"), "Zoë 日本");
    serve("GET", QStringLiteral("/api/server/list"), Json::array({ "a", "b" }));
    // Answers with null data, for reading a payload that is not there.
    serve("GET", QStringLiteral("/api/server/none"));
    // Long enough to be read on a worker thread.
    Json longList = Json::array();
    QStringList longTexts;
    for (int i = 0; i < 10000; ++i) {
        longList.push_back("item " + std::to_string(i));
        longTexts << QStringLiteral("item ") + QString::number(i);
    }
    serve("GET", QStringLiteral("/api/server/long"), longList);
    // Starts a request that asks for the raw JSON, for the case in which no conversion is wanted.
    auto request = [this](const char *path) {
        return client->processAuthenticatedRequest<Json>(HttpRequestType::GET,
                                                         QString::fromUtf8(path));
    };
    EXPECT_EQ(await(client->processAuthenticatedRequest<qint64>(HttpRequestType::GET,
                                                                QStringLiteral("number"))),
              42);
    EXPECT_EQ(await(client->processAuthenticatedRequest<QString>(HttpRequestType::GET,
                                                                 QStringLiteral("text"))),
              QStringLiteral("Zoë 日本"));
    EXPECT_EQ(await(client->processAuthenticatedRequest<QStringList>(HttpRequestType::GET,
                                                                     QStringLiteral("list"))),
              (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_EQ(await(client->processAuthenticatedRequest<QStringList>(HttpRequestType::GET,
                                                                     QStringLiteral("long"))),
              longTexts);
    // Null data stays a null when JSON is asked for and becomes an empty optional when an optional
    // is.
    EXPECT_EQ(await(request("none")), Json());
    EXPECT_EQ(await(client->processAuthenticatedRequest<std::optional<qint64>>(
                  HttpRequestType::GET, QStringLiteral("none"))),
              std::nullopt);
    // A request without a result type ignores the payload, here the number 42, and does not fail
    // over it.
    await(client->processAuthenticatedRequest(HttpRequestType::GET, QStringLiteral("number")));
    // A text is not converted to a number. The mismatch throws instead of giving a zero.
    EXPECT_THROW(await(client->processAuthenticatedRequest<qint64>(HttpRequestType::GET,
                                                                   QStringLiteral("text"))),
                 TypeError);
}

TEST_F(TransportTest, LogicalCodesBecomeExceptions)
{
    // A null reason stands for an answer that gives none, which the message words as "unknown
    // reason". The codes match exactly: 40400 is a NotFoundException, while its neighbour 40401
    // falls to the general server error.
    struct Case
    {
        qint64 code;
        const char *reason;
        const char *type;
        const char *message;
    };
    const Case cases[] = {
        { 40000, "low balance", "BadRequestException",
          "Logical response code: 40000 - low balance" },
        { 40300, nullptr, "ForbiddenException", "Logical response code: 40300 - unknown reason" },
        { 40400, "No file", "NotFoundException", "Logical response code: 40400 - No file" },
        { 40401, "Other", "GeneralServerErrorException", "Logical response code: 40401 - Other" },
        { 40900, nullptr, "ConflictException", "Logical response code: 40900 - unknown reason" },
        { 42300, "busy", "LockedException", "Logical response code: 42300 - busy" },
        { 50000, "boom", "GeneralServerErrorException", "Logical response code: 50000 - boom" },
    };
    for (const Case &c : cases) {
        // Captures the case by value, since the gateway keeps the handler beyond this pass of the
        // loop.
        gateway.route("GET", QStringLiteral("/api/server/items"), [c](const GatewayRequest &) {
            return GatewayReply::error(c.code, c.reason ? QString::fromUtf8(c.reason) : QString(),
                                       Json::array({ "id1", "id2" }));
        });
        auto request = get();
        ASSERT_TRUE(request.wait());
        EXPECT_EQ(typeOf(request.error()), QString::fromUtf8(c.type)) << c.code;
        EXPECT_EQ(messageOf(request.error()), QString::fromUtf8(c.message));
        EXPECT_TRUE(logContains(QString::fromUtf8(c.message))) << "the warning line";
        // A conflict also hands over the answer's data, here the two ids. An exception_ptr cannot
        // be looked into directly, so it is thrown again to reach the typed exception.
        if (c.code == 40900) {
            try {
                std::rethrow_exception(request.error());
            } catch (const ConflictException &e) {
                EXPECT_EQ(e.data(), Json::array({ "id1", "id2" }));
            }
        }
    }
}

TEST_F(TransportTest, BadAnswers)
{
    // A null message means that only the exception's type is checked.
    struct Case
    {
        const char *name;
        GatewayReply reply;
        const char *type;
        const char *message;
    };
    // Ten thousand nested arrays.
    const QByteArray deep = QByteArray(10000, '[') + QByteArray(10000, ']');
    // Long answers are read on a worker thread: they fail the same way.
    const QByteArray deeper = QByteArray(40000, '[') + QByteArray(40000, ']');
    const QByteArray padding(100000, 'a');
    // The cases fall into two groups. Text that cannot be read as JSON, being broken, badly
    // encoded, empty or nested too deep, ends as a general server error with status 500. Text that
    // is valid JSON but has the wrong shape, such as a list in place of the envelope, ends as a
    // TypeError. The long cases must give the same result as their short counterparts.
    const Case cases[] = {
        { "not an object", GatewayReply::http(200, "[1,2]"), "TypeError", nullptr },
        { "not JSON", GatewayReply::http(200, "<html>", "text/html"), "GeneralServerErrorException",
          "Error while fetching data, status code: 500" },
        { "not UTF-8",
          GatewayReply::http(
              200,
              "{\"status\":200,\"entity\":{\"meta\":{\"status\":\"OK\"},\"data\":\"Zo\xeb\"}}"),
          "GeneralServerErrorException", "Error while fetching data, status code: 500" },
        { "empty", GatewayReply::http(204, ""), "GeneralServerErrorException",
          "Error while fetching data, status code: 500" },
        { "no status integer",
          GatewayReply::http(200, R"({"status":"x","entity":{"meta":{"status":"E"}}})"),
          "TypeError", nullptr },
        { "data nested too deep",
          GatewayReply::http(
              200, R"({"status":200,"entity":{"meta":{"status":"OK"},"data":)" + deep + "}}"),
          "GeneralServerErrorException", "Error while fetching data, status code: 500" },
        { "reason nested too deep",
          GatewayReply::http(200,
                             R"({"status":40000,"entity":{"meta":{"status":"ERROR","message":)"
                                 + deep + "}}}"),
          "GeneralServerErrorException", "Error while fetching data, status code: 500" },
        { "long, not UTF-8",
          GatewayReply::http(200,
                             R"({"status":200,"entity":{"meta":{"status":"OK"},"data":[")" + padding
                                 + "\xeb\"]}}"),
          "GeneralServerErrorException", "Error while fetching data, status code: 500" },
        { "long, nested too deep",
          GatewayReply::http(
              200, R"({"status":200,"entity":{"meta":{"status":"OK"},"data":)" + deeper + "}}"),
          "GeneralServerErrorException", "Error while fetching data, status code: 500" },
        { "long, not an object", GatewayReply::http(200, "[\"" + padding + "\"]"), "TypeError",
          nullptr },
    };
    for (const Case &c : cases) {
        gateway.route("GET", QStringLiteral("/api/server/items"),
                      [reply = c.reply](const GatewayRequest &) { return reply; });
        auto request = get();
        ASSERT_TRUE(request.wait());
        EXPECT_EQ(typeOf(request.error()), QString::fromUtf8(c.type)) << c.name;
        if (c.message) {
            EXPECT_EQ(messageOf(request.error()), QString::fromUtf8(c.message)) << c.name;
        }
    }
    // The exception's message is the same for several causes, so the nesting limit can be
    // recognised in the log only.
    EXPECT_TRUE(logContains(QStringLiteral("JSON nested deeper than 128 levels")))
        << "the log tells why";
}

TEST_F(TransportTest, HttpErrorStatusThroughEitherClient)
{
    // The envelope inside says 40400, but neither of the two requests below may turn it into a
    // NotFoundException: with HTTP status 404 the body does not count.
    gateway.route("GET", QStringLiteral("/api/server/items"), [](const GatewayRequest &) {
        return GatewayReply::http(404, GatewayReply::error(40400, QStringLiteral("no")).body);
    });
    // The HTTP client: not retried, and network trouble looks like 500.
    auto plain = get();
    ASSERT_TRUE(plain.wait());
    EXPECT_EQ(messageOf(plain.error()),
              QStringLiteral("Error while fetching data, status code: 500"));
    // A 404 is final: one request, although a GET may be retried for other statuses.
    EXPECT_EQ(gateway.count("GET", QStringLiteral("/api/server/items")), 1);
    EXPECT_TRUE(logContains(QStringLiteral("Error while fetching data, status code: 500")));
    // A GET with a body keeps the status.
    Pending<Json> withBody(client->processAuthenticatedRequest<Json>(
        HttpRequestType::GET, QStringLiteral("items"), RequestBody(R"(["a"])")));
    ASSERT_TRUE(withBody.wait());
    EXPECT_EQ(typeOf(withBody.error()), QStringLiteral("GeneralServerErrorException"));
    EXPECT_EQ(messageOf(withBody.error()),
              QStringLiteral("Error while fetching data, status code: 404"));
    // 400 passes the status check: the envelope decides.
    gateway.route("GET", QStringLiteral("/api/server/items"), [](const GatewayRequest &) {
        return GatewayReply::http(400, GatewayReply::error(40000, QStringLiteral("bad")).body);
    });
    Pending<Json> badRequest(client->processAuthenticatedRequest<Json>(
        HttpRequestType::GET, QStringLiteral("items"), RequestBody(R"(["a"])")));
    ASSERT_TRUE(badRequest.wait());
    // The HTTP status is 400, yet the exception comes from the code 40000 in the body.
    EXPECT_EQ(typeOf(badRequest.error()), QStringLiteral("BadRequestException"));
}

// Retries: the fake clock stands still until the test moves it.
class RetryTest : public TransportTest
{
protected:
    // Waits until the client has scheduled retry `n` (1-based), then checks that nothing goes
    // out before its delay and that attempt n + 1 goes out at the delay.
    void expectRetryAfter(int n, std::chrono::milliseconds delay, const QByteArray &method,
                          const QString &path)
    {
        // The log line shows that the delay has begun. Advancing the clock before that would be
        // lost on it, and the retry would come late.
        ASSERT_TRUE(waitForLog(QStringLiteral("Retry %1 of 3").arg(n))) << "retry " << n;
        // Goes to the last millisecond before the delay ends. For the second retry that is 2999 of
        // 3000 ms: two requests have arrived so far, and the third follows with the one that is
        // left.
        clock.advance(delay - 1ms);
        pumpFor(30ms);
        EXPECT_EQ(gateway.count(method, path), n) << "too early: retry " << n;
        clock.advance(1ms);
        EXPECT_TRUE(pumpUntil([&] { return gateway.count(method, path) == n + 1; }))
            << "retry " << n;
    }
};

TEST_F(RetryTest, StatusRetriedAfterOneThreeAndFiveSeconds)
{
    const QString path = QStringLiteral("/api/server/items");
    serve("GET", path, 7);
    // Four faults for the first attempt and three retries. The answer 7 is behind them and would
    // be reached by a fifth attempt only.
    gateway.fail("GET", path, Fault::status(503), 4);
    auto request = get();
    ASSERT_TRUE(pumpUntil([&] { return gateway.count("GET", path) == 1; }));
    expectRetryAfter(1, 1000ms, "GET", path);
    expectRetryAfter(2, 3000ms, "GET", path);
    expectRetryAfter(3, 5000ms, "GET", path);
    ASSERT_TRUE(request.wait());
    // The statuses sent were 503, but the message says 500.
    EXPECT_EQ(messageOf(request.error()),
              QStringLiteral("Error while fetching data, status code: 500"));
    // Longer than the longest delay, so a further retry would have gone out by now.
    clock.advance(10000ms);
    pumpFor(30ms);
    EXPECT_EQ(gateway.count("GET", path), 4) << "at most four attempts";
}

TEST_F(RetryTest, IdempotentMethodsRecover)
{
    // Different kinds of trouble, each cured by one repetition: an error status, a dropped
    // connection and an answer cut short. These methods can be repeated even if the first request
    // was carried out.
    struct Case
    {
        HttpRequestType type;
        QByteArray method;
        Fault fault;
    };
    const Case cases[] = {
        { HttpRequestType::GET, "GET", Fault::status(502) },
        { HttpRequestType::PUT, "PUT", Fault::drop() },
        { HttpRequestType::DELETE, "DELETE", Fault::truncate() },
        { HttpRequestType::GET, "GET", Fault::status(429) },
    };
    const QString path = QStringLiteral("/api/server/items");
    for (const Case &c : cases) {
        gateway.clearLog();
        // Starts a new log file for each case. expectRetryAfter looks for "Retry 1 of 3", and the
        // line left by the case before would satisfy it at once. The client is made after the new
        // logger and has to sign in again.
        logger.reset();
        QFile::remove(logPath);
        logger = std::make_shared<Logger>(Module::HTTP, logPath, 0);
        client = makeClient();
        ASSERT_EQ(authorize(), AuthResultType::AUTH);
        serve(c.method, path, "done");
        gateway.fail(c.method, path, c.fault);
        std::optional<RequestBody> body;
        // The GET goes without a body, as a GET with one is handled differently where errors are
        // concerned.
        if (c.type != HttpRequestType::GET)
            body = RequestBody("{}");
        Pending<QString> request(
            client->processAuthenticatedRequest<QString>(c.type, QStringLiteral("items"), body));
        ASSERT_TRUE(pumpUntil([&] { return gateway.count(c.method, path) == 1; }));
        expectRetryAfter(1, 1000ms, c.method, path);
        ASSERT_TRUE(request.wait()) << c.method.constData();
        EXPECT_EQ(request.get(), QStringLiteral("done"));
    }
}

TEST_F(RetryTest, PostIsNeverSentTwiceOnceItMayHaveArrived)
{
    // In each of these the gateway received the request and may have acted on it, so sending it
    // again could post a message twice.
    struct Case
    {
        const char *name;
        Fault fault;
        bool withBody;
    };
    const Case cases[] = {
        { "503", Fault::status(503), true },
        { "connection dropped", Fault::drop(), true },
        { "connection dropped, no body", Fault::drop(), false },
        { "answer cut off", Fault::truncate(), true },
    };
    const QString path = QStringLiteral("/api/server/message");
    // A second attempt would get this answer, so a forbidden retry would show up as a success.
    serve("POST", path, "sent");
    for (const Case &c : cases) {
        gateway.clearLog();
        gateway.fail("POST", path, c.fault);
        std::optional<RequestBody> body;
        if (c.withBody)
            body = RequestBody("{}");
        Pending<QString> request(client->processAuthenticatedRequest<QString>(
            HttpRequestType::POST, QStringLiteral("message"), body));
        // Ends without the clock being moved, so no retry delay is involved. The 10 seconds
        // afterwards make sure that none was scheduled either.
        ASSERT_TRUE(request.wait()) << c.name;
        EXPECT_EQ(messageOf(request.error()),
                  QStringLiteral("Error while fetching data, status code: 500"))
            << c.name;
        clock.advance(10000ms);
        pumpFor(30ms);
        EXPECT_EQ(gateway.count("POST", path), 1) << c.name;
    }
}

TEST_F(RetryTest, PostThatNeverArrivedIsRetried)
{
    // A port where nothing listens yet: the connection is refused.
    gateway::TestGateway later;
    // Listening once reserves a port number the system considers free. After the stop, connections
    // to it are refused, and the gateway can return to the same number later.
    const quint16 port = later.listen();
    later.stopListening();
    later.model().addAccount(kUserId, kServerId);
    later.route(
        "POST", QStringLiteral("/api/server/user"),
        [](const GatewayRequest &) { return GatewayReply::ok("registered"); }, false);
    auto fresh = makeClient(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    Pending<QString> request(fresh->processNotAuthenticatedRequest<QString>(RequestBody("{}")));
    // The order is fixed: the first attempt must have been refused before the gateway listens, and
    // the gateway must listen before the clock releases the second attempt.
    ASSERT_TRUE(waitForLog(QStringLiteral("Retry 1 of 3")));
    later.listen(port);
    clock.advance(1000ms);
    ASSERT_TRUE(request.wait());
    EXPECT_EQ(request.get(), QStringLiteral("registered"));
    // The refused attempt did not reach the gateway, so the message arrived once even though the
    // client tried twice.
    EXPECT_EQ(later.count("POST", QStringLiteral("/api/server/user")), 1);
}

// A loopback port whose accept queue is full: the kernel leaves new connection attempts
// unanswered, so they can only time out.
class UnansweredPort
{
public:
    UnansweredPort()
    {
        // Zeroed, so the port is 0 and bind lets the system choose one. getsockname then writes
        // the chosen port into the same structure, which the filler connection uses as its target.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The checks run from left to right and stop at the first failure, so a later call does
        // not work on a socket that was not set up.
        if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr *>(&address), length) != 0
            || ::listen(_listener, 0) != 0
            || ::getsockname(_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("no listener");
        // The structure holds the port in network byte order.
        _port = ntohs(address.sin_port);
        // Fills the queue of one: this connection is never accepted.
        _filler = ::socket(AF_INET, SOCK_STREAM, 0);
        // connect succeeds although nobody calls accept, because the kernel completes the
        // handshake for connections waiting in the queue.
        if (_filler < 0
            || ::connect(_filler, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            throw std::runtime_error("no filler connection");
    }
    ~UnansweredPort() { close(); }
    // May be called more than once: a closed descriptor is set to -1 and skipped the next time.
    // The test closes the port early, and the destructor calls this again.
    void close()
    {
        for (int *fd : { &_filler, &_listener }) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }
    quint16 port() const { return _port; }

private:
    // -1 marks a socket that is not open.
    int _listener = -1;
    int _filler = -1;
    quint16 _port = 0;
};

TEST_F(RetryTest, PostWhoseConnectionTimedOutIsRetried)
{
    UnansweredPort unanswered;
    const quint16 port = unanswered.port();
    auto fresh = makeClient(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    // The number of timers already running before the request, as a base for noticing the
    // connection's own timer.
    const int idle = clock.activeTimers();
    Pending<QString> request(fresh->processNotAuthenticatedRequest<QString>(RequestBody("{}")));
    // The connection attempt has begun and its time-out runs.
    ASSERT_TRUE(pumpUntil([&] { return clock.activeTimers() > idle; }));
    // Reaches the time-out at once, without real waiting.
    clock.advance(HttpTimeouts().connect);
    // A connection that was not established cannot have carried the request, so even a POST is
    // tried again.
    ASSERT_TRUE(waitForLog(QStringLiteral("Retry 1 of 3")));

    // The next attempt finds the service there.
    unanswered.close();
    gateway::TestGateway later;
    later.listen(port);
    later.model().addAccount(kUserId, kServerId);
    later.route(
        "POST", QStringLiteral("/api/server/user"),
        [](const GatewayRequest &) { return GatewayReply::ok("registered"); }, false);
    clock.advance(1000ms);
    ASSERT_TRUE(request.wait());
    EXPECT_EQ(request.get(), QStringLiteral("registered"));
    // The attempt that timed out did not reach this gateway; it received the retry alone.
    EXPECT_EQ(later.count("POST", QStringLiteral("/api/server/user")), 1);
}

TEST_F(RetryTest, StalledAnswerTimesOut)
{
    const QString path = QStringLiteral("/api/server/items");
    serve("GET", path, "late");
    serve("POST", path, "late");
    // Timers that run without a request. More than this means that the client's stall timer has
    // started.
    const int idle = clock.activeTimers();
    // The request is out and the client watches it.
    auto held = [&](int n) {
        // Waits for both sides: the gateway holds the request and the client has its timer.
        // Requests stay held after the client gives up, so the count goes up with each hang: 1 for
        // the GET, 2 for the POST.
        ASSERT_TRUE(pumpUntil([&] { return gateway.held() == n && clock.activeTimers() > idle; }));
        pumpFor(20ms);
    };
    // GET: given up after the stall time-out, then retried.
    gateway.fail("GET", path, Fault::hang());
    // The local name hides the fixture's method, hence the explicit this.
    auto get = this->get();
    held(1);
    clock.advance(HttpTimeouts().stall);
    // After the stall the GET follows the usual schedule, with its first retry one second later,
    // and then gets the served answer.
    expectRetryAfter(1, 1000ms, "GET", path);
    ASSERT_TRUE(get.wait());
    EXPECT_EQ(get.get(), Json("late"));
    // POST: a timed-out answer may have been processed; no second try.
    gateway.fail("POST", path, Fault::hang());
    Pending<Json> post(client->processAuthenticatedRequest<Json>(
        HttpRequestType::POST, QStringLiteral("items"), RequestBody("{}")));
    held(2);
    clock.advance(HttpTimeouts().stall);
    ASSERT_TRUE(post.wait());
    EXPECT_EQ(messageOf(post.error()),
              QStringLiteral("Error while fetching data, status code: 500"));
    // Passes the retry delays, so a second POST would have been sent by now.
    clock.advance(10000ms);
    pumpFor(30ms);
    EXPECT_EQ(gateway.count("POST", path), 1);
}

TEST_F(TransportTest, RejectedTokenRefreshesOnceAndRetriesOnce)
{
    const QString path = QStringLiteral("/api/server/items");
    serve("POST", path, "ok");
    const QString before = client->accessToken();
    // The client still holds its token and does not know that the gateway has dropped it. It finds
    // out through the 401 to the next request.
    gateway.model().revokeAccessTokens();
    Pending<QString> request(client->processAuthenticatedRequest<QString>(
        HttpRequestType::POST, QStringLiteral("items"), RequestBody("{}")));
    ASSERT_TRUE(request.wait());
    EXPECT_EQ(request.get(), QStringLiteral("ok"));
    EXPECT_EQ(gateway.count("POST", QStringLiteral("/api/auth/refresh")), 1);
    const auto sent = gateway.requests("POST", path);
    // Even a POST is sent a second time here, because a 401 means the gateway turned it away. The
    // clock is not moved, so the repetition does not wait for a retry delay.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].header("authorization"), before.toUtf8());
    EXPECT_EQ(sent[1].header("authorization"), client->accessToken().toUtf8());
    // Rules out that the second request went out with the rejected token again.
    EXPECT_NE(before, client->accessToken());
}

TEST_F(TransportTest, TokenRejectedAgainEndsTheRequest)
{
    const QString path = QStringLiteral("/api/server/items");
    // Answers 401 whatever the token is, so refreshing cannot help.
    gateway.route("GET", path,
                  [](const GatewayRequest &) { return GatewayReply::http(401, "{}"); });
    auto request = get();
    ASSERT_TRUE(request.wait());
    EXPECT_EQ(typeOf(request.error()), QStringLiteral("GeneralServerErrorException"));
    EXPECT_EQ(messageOf(request.error()),
              QStringLiteral("Error while fetching data, status code: 401"));
    // One attempt, one refresh, one more attempt, then the end. Without this limit the client
    // would go round in circles. The status 401 is kept in the message.
    EXPECT_EQ(gateway.count("GET", path), 2);
    EXPECT_EQ(gateway.count("POST", QStringLiteral("/api/auth/refresh")), 1);
}

TEST_F(TransportTest, IdsArriveAsOneSegment)
{
    // The handler sends back the id as the gateway decoded it, so a match shows that it survived
    // the trip in both directions.
    gateway.route("GET", QStringLiteral("/api/server/file/{id}"), [](const GatewayRequest &r) {
        return GatewayReply::ok(r.params.value(QStringLiteral("id")).toStdString());
    });
    // Characters with a meaning in an address: a slash, a parent directory, the start of a query
    // and of a fragment, a percent sign, a space and dots.
    for (const char *id : { "a/../b", "x?y#z", "100% ü", "..." }) {
        gateway.clearLog();
        const QString path = QStringLiteral("file/") + encodePathSegment(QString::fromUtf8(id));
        EXPECT_EQ(await(client->processAuthenticatedRequest<QString>(HttpRequestType::GET, path)),
                  QString::fromUtf8(id));
        // api, server, file and the id make four. With its slashes left as they are, "a/../b"
        // would give another number.
        EXPECT_EQ(gateway.requests()[0].segments.size(), 4) << id;
    }
}

class CountingDialogs : public UpdateRequiredDialogs
{
public:
    // Stays open until closeFeature completes, which lets a test produce further failures while
    // the dialog is on screen.
    QCoro::Task<> showNotAvailableFeatureDialog() override
    {
        ++feature;
        co_await *closeFeature;
    }
    // Counts and closes at once.
    QCoro::Task<> showNotAvailableFunctionDialog() override
    {
        ++function;
        co_return;
    }
    int feature = 0;
    int function = 0;
    // Completed by the test to close the feature dialog.
    std::shared_ptr<AsyncEvent> closeFeature = std::make_shared<AsyncEvent>();
};

TEST_F(TransportTest, UpdateDialogOpensOnceForManyFailures)
{
    auto dialogs = std::make_shared<CountingDialogs>();
    client->setUpdateDialogs(dialogs);
    // 42600 leads to the feature dialog, 42601 on the other route to the function dialog.
    gateway.route("GET", QStringLiteral("/api/server/items"), [](const GatewayRequest &) {
        return GatewayReply::error(42600, QStringLiteral("old"));
    });
    gateway.route("GET", QStringLiteral("/api/server/other"), [](const GatewayRequest &) {
        return GatewayReply::error(42601, QStringLiteral("peer"));
    });
    std::vector<Pending<Json>> requests;
    for (int i = 0; i < 3; ++i)
        requests.push_back(get());
    // These requests end while the dialog is still open: a caller gets its exception without
    // waiting for the user.
    for (auto &request : requests) {
        ASSERT_TRUE(request.wait());
        EXPECT_EQ(typeOf(request.error()), QStringLiteral("LocalUpdateRequiredException"))
            << "the caller still fails";
    }
    // Three failures, one dialog: while it is open, further failures do not open another.
    EXPECT_EQ(dialogs->feature, 1);
    auto other = get(QStringLiteral("other"));
    ASSERT_TRUE(other.wait());
    EXPECT_EQ(typeOf(other.error()), QStringLiteral("RemoteUpdateRequiredException"));
    EXPECT_EQ(dialogs->function, 1);
    // Closed: the next failure opens it again.
    dialogs->closeFeature->complete();
    // Lets the client notice that the dialog has closed. A failure arriving earlier would still
    // find it open.
    pumpFor(20ms);
    auto again = get();
    ASSERT_TRUE(again.wait());
    EXPECT_EQ(dialogs->feature, 2);
}

TEST_F(TransportTest, LogsHoldNoTokensBodiesOrHeaders)
{
    const QString path = QStringLiteral("/api/server/items");
    serve("POST", path, "ok");
    const QString secretBody = QStringLiteral(R"({"content":"very secret message text"})");
    // The same body goes out in three ways that might be logged differently: a success, a failure
    // with status 500 and a request repeated after a token refresh.
    await(client->processAuthenticatedRequest(HttpRequestType::POST, QStringLiteral("items"),
                                              RequestBody(secretBody)));
    gateway.fail("POST", path, Fault::status(500));
    Pending<void> failed(client->processAuthenticatedRequest(
        HttpRequestType::POST, QStringLiteral("items"), RequestBody(secretBody)));
    ASSERT_TRUE(failed.wait());
    gateway.model().revokeAccessTokens();
    await(client->processAuthenticatedRequest(HttpRequestType::POST, QStringLiteral("items"),
                                              RequestBody(secretBody)));
    const QString log = logLines().join(QLatin1Char('\n'));
    // An empty log would pass the checks that follow, so this makes sure there is something to
    // search.
    EXPECT_TRUE(log.contains(QStringLiteral("Start authorization"))) << "the log was written";
    // Goes through the logged requests, so the token used before the refresh is searched for as
    // well as the one after it.
    for (const auto &request : gateway.requests()) {
        if (auto token = request.header("authorization")) {
            EXPECT_FALSE(log.contains(QString::fromUtf8(*token)));
        }
    }
    EXPECT_FALSE(log.contains(QStringLiteral("very secret")));
    EXPECT_FALSE(log.contains(QStringLiteral("access-")));
    EXPECT_FALSE(log.contains(QStringLiteral("refresh-")));
    EXPECT_FALSE(log.contains(kDeviceId));
}

} // namespace
} // namespace vx::test

namespace vx::test {
namespace {

TEST_F(TransportTest, ClientGoneWhileRequestsRun)
{
    const QString path = QStringLiteral("/api/server/items");
    auto [hanging, retrying] = holdOneAndRetryOne(path);
    // The helper reports problems with EXPECT, which does not stop the test. Without both requests
    // in the right state the rest would mean nothing.
    ASSERT_FALSE(HasFailure());
    client.reset();
    // The held request fails without the clock being moved, so it is the client's end that stops
    // it and not a time-out.
    ASSERT_TRUE(hanging.wait());
    EXPECT_EQ(typeOf(hanging.error()), QStringLiteral("HttpClientClosedException"));
    // The waiting retry wakes to a closed client and sends nothing.
    clock.advance(10s);
    ASSERT_TRUE(retrying.wait());
    EXPECT_EQ(typeOf(retrying.error()), QStringLiteral("HttpClientClosedException"));
    pumpFor(30ms);
    // The held request and the one answered with 503; no retry was added.
    EXPECT_EQ(gateway.count("GET", path), 2);
}

// The program's end closes the client while it still exists: what runs fails without waiting
// for a time-out or a retry delay, what comes fails at once, and nothing more goes out.
TEST_F(TransportTest, ClosingFailsWhatRunsAndWhatComes)
{
    const QString path = QStringLiteral("/api/server/items");
    auto [hanging, retrying] = holdOneAndRetryOne(path);
    ASSERT_FALSE(HasFailure());
    // At least two, since other waits may be registered as well.
    EXPECT_GE(PendingResume::count(), 2) << "both are sure to end";
    client->closeWaits();
    // Unlike the test above, the clock is not advanced before either wait: closing also ends the
    // retry delay.
    ASSERT_TRUE(hanging.wait());
    EXPECT_EQ(typeOf(hanging.error()), QStringLiteral("HttpClientClosedException"));
    ASSERT_TRUE(retrying.wait());
    EXPECT_EQ(typeOf(retrying.error()), QStringLiteral("HttpClientClosedException"));
    auto later = get();
    ASSERT_TRUE(later.wait());
    EXPECT_EQ(typeOf(later.error()), QStringLiteral("HttpClientClosedException"));
    // Requests that need no token are turned away in the same manner.
    Pending<Json> unauthenticated(client->notAuthenticatedData(RequestBody(QByteArray("{}"))));
    ASSERT_TRUE(unauthenticated.wait());
    EXPECT_EQ(typeOf(unauthenticated.error()), QStringLiteral("HttpClientClosedException"));
    pumpFor(30ms);
    EXPECT_EQ(gateway.count("GET", path), 2);
    // Nothing registered is left to resume once the requests have ended.
    EXPECT_EQ(PendingResume::count(), 0);
}

TEST(TestGateway, WebSocketOnTheSamePort)
{
    // Needs no client or sign-in, so it makes a gateway of its own instead of using the fixture.
    gateway::TestGateway gateway;
    gateway.listen();
    QStringList received;
    std::vector<std::unique_ptr<QWebSocket>> sockets;
    // The handler receives ownership of the socket. The signal is connected first, and then the
    // socket moves into the list, which keeps it open after the handler returns.
    gateway.setWebSocketHandler([&](std::unique_ptr<QWebSocket> socket) {
        QObject::connect(socket.get(), &QWebSocket::textMessageReceived,
                         [&](const QString &text) { received << text; });
        sockets.push_back(std::move(socket));
    });
    QWebSocket client;
    // Keeps the gateway's host and port and replaces the scheme and the path, so the socket goes
    // to the port that serves REST.
    QUrl url = gateway.url();
    url.setScheme(QStringLiteral("ws"));
    url.setPath(QStringLiteral("/ws"));
    client.open(url);
    // A message can be sent once the handshake is done, so the test waits for that.
    ASSERT_TRUE(pumpUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    client.sendTextMessage(QStringLiteral("CONNECT"));
    ASSERT_TRUE(pumpUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QStringList { QStringLiteral("CONNECT") });
    EXPECT_TRUE(gateway.requests().isEmpty()) << "the upgrade is no REST request";
}

} // namespace
} // namespace vx::test
