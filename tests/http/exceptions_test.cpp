// Exceptions, the response envelope and the small rules of the transport.
#include "http_fixture.h"

#include "http/base/api_exceptions.h"
#include "http/base/http_errors.h"
#include "http/base/http_types.h"
#include "http/base/multipart_form.h"
#include "http/base/response_envelope.h"
#include "http/base/retry_policy.h"
#include "http/base/upload_progress.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using Json = nlohmann::ordered_json;

using test::typeOf;

// Checks the rules of the transport that need no server: how errors print and map to classes, how
// a response body is read, when a failed call may be repeated, and how ids and file names are made
// fit for a URL or a header. Errors are carried as std::exception_ptr and rethrown, so a table can
// mix classes and a catch can look inside. The envelope tests feed raw bytes or parsed JSON to the
// same few functions, parse first and the readers of its result after. The tests share no state
// and can run in any order.
TEST(ApiExceptions, TextForms)
{
    struct Case
    {
        // An exception_ptr keeps the concrete class of its exception. Holding the errors by value
        // as Exception would slice them down to the base.
        std::exception_ptr error;
        const char *text;
    };
    // An empty message gives the bare prefix, with no colon after it. The last two classes print
    // their own sentence with no "Exception" prefix.
    const Case cases[] = {
        { std::make_exception_ptr(ForbiddenException(QString())), "Exception" },
        { std::make_exception_ptr(NotFoundException(QStringLiteral("gone"))), "Exception: gone" },
        { std::make_exception_ptr(GeneralServerErrorException(fetchErrorText(500))),
          "Exception: Error while fetching data, status code: 500" },
        { std::make_exception_ptr(NotAuthorizedException()), "Not authorized yet" },
        { std::make_exception_ptr(RequestInterruptedException()), "Request interrupted by client" },
    };
    for (const Case &c : cases) {
        // An error that does not derive from Exception would pass this catch and leave the test
        // body, which GoogleTest reports as a failure.
        try {
            std::rethrow_exception(c.error);
        } catch (const Exception &e) {
            EXPECT_EQ(e.toString(), QString::fromUtf8(c.text));
        }
    }
}

TEST(ApiExceptions, FromCodeGivesTheClassOfExactlyThatCode)
{
    struct Case
    {
        qint64 code;
        const char *type;
    };
    // The match is on the whole number, not on its leading digits: 40401 differs from 40400 by one
    // and still falls to the general class. 42600 and 42601 are also neighbours, yet each has a
    // class of its own. Zero and negative codes take the general class too, so a caller gets an
    // error whatever the server sent.
    const Case cases[] = {
        { 40000, "BadRequestException" },
        { 40300, "ForbiddenException" },
        { 40400, "NotFoundException" },
        { 40900, "ConflictException" },
        { 42300, "LockedException" },
        { 42600, "LocalUpdateRequiredException" },
        { 42601, "RemoteUpdateRequiredException" },
        { 40401, "GeneralServerErrorException" },
        { 50000, "GeneralServerErrorException" },
        { 0, "GeneralServerErrorException" },
        { -1, "GeneralServerErrorException" },
    };
    for (const Case &c : cases) {
        auto error = ApiException::fromCode(c.code, QStringLiteral("m"), Json::array({ 1 }));
        // The class is compared by name because the catch below takes any subclass of ApiException
        // and could not tell two of them apart.
        EXPECT_EQ(typeOf(error), QString::fromUtf8(c.type)) << c.code;
        try {
            std::rethrow_exception(error);
        } catch (const ApiException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("m"));
        }
    }
}

TEST(ApiExceptions, OnlyConflictKeepsTheData)
{
    // No explicit failure is needed after the try: rethrow_exception does not return, and a class
    // other than ConflictException would escape the catch and fail the test.
    try {
        std::rethrow_exception(ApiException::fromCode(40900, {}, Json::array({ "a", "b" })));
    } catch (const ConflictException &e) {
        EXPECT_EQ(e.data(), Json::array({ "a", "b" }));
    }
}

TEST(Envelope, ErrorMessage)
{
    struct Case
    {
        Json body;
        const char *message;
    };
    // The reason falls back to "unknown reason" when the message is absent, when it is null and
    // when there is no meta at all. The status is printed as it stands, so the text "x" is
    // accepted here, while envelope::code throws on a status that is a string.
    const Case cases[] = {
        { Json::parse(R"({"status":40900,"entity":{"meta":{"status":"ERROR"},"data":["a","b"]}})"),
          "Logical response code: 40900 - unknown reason" },
        { Json::parse(
              R"({"status":40400,"entity":{"meta":{"status":"ERROR","message":"No file"}}})"),
          "Logical response code: 40400 - No file" },
        { Json::parse(R"({"status":40400,"entity":{"meta":{"message":null}}})"),
          "Logical response code: 40400 - unknown reason" },
        { Json::parse(R"({"status":"x","entity":{}})"),
          "Logical response code: x - unknown reason" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(envelope::errorMessage(c.body), QString::fromUtf8(c.message));
}

TEST(Envelope, OkWhateverTheTopLevelStatus)
{
    // Success is decided by entity.meta.status alone, and its case matters: "OK" wins over a
    // top-level 50000, while "ok" fails beside a 200. A body without an entity, or one that is not
    // an object, is not OK but does not throw.
    EXPECT_TRUE(
        envelope::isOk(Json::parse(R"({"status":50000,"entity":{"meta":{"status":"OK"}}})")));
    EXPECT_FALSE(
        envelope::isOk(Json::parse(R"({"status":200,"entity":{"meta":{"status":"ok"}}})")));
    EXPECT_FALSE(envelope::isOk(Json::parse(R"({"status":200})")));
    EXPECT_FALSE(envelope::isOk(Json::array()));
}

TEST(Envelope, CodeMustBeAnInteger)
{
    EXPECT_EQ(envelope::code(Json::parse(R"({"status":42601})")), 42601);
    // Nothing is converted: digits in quotes, a fraction and a missing status are refused alike.
    EXPECT_THROW(envelope::code(Json::parse(R"({"status":"42601"})")), TypeError);
    EXPECT_THROW(envelope::code(Json::parse(R"({"status":404.5})")), TypeError);
    EXPECT_THROW(envelope::code(Json::parse(R"({})")), TypeError);
}

TEST(Envelope, DecodesUtf8Strictly)
{
    const QByteArray name = QStringLiteral("Zoë 日本").toUtf8();
    const Json body = envelope::parse("{\"data\":\"" + name + "\"}");
    EXPECT_EQ(QString::fromStdString(body["data"].get<std::string>()), QStringLiteral("Zoë 日本"));
    // Latin-1 bytes are no UTF-8: no silent reading one byte per character.
    EXPECT_THROW(envelope::parse(QByteArray("{\"data\":\"Zo\xeb\"}")), FormatException);
    // An empty body and an HTML page end in the same FormatException, which retry::shouldRetry
    // refuses in each mode, so an unreadable answer is not asked for again.
    EXPECT_THROW(envelope::parse(QByteArray()), FormatException);
    EXPECT_THROW(envelope::parse(QByteArray("<html>")), FormatException);
}

TEST(Envelope, UnpairedSurrogateEscapeReadsAsReplacementCharacter)
{
    const Json body = envelope::parse(
        R"({"status":40400,"entity":{"meta":{"status":"ERROR","message":"No \ud83d"},)"
        R"("data":[{"alias":"a"},{"alias":"b\udc00"}]}})");
    EXPECT_EQ(envelope::errorMessage(body),
              QStringLiteral("Logical response code: 40400 - No \uFFFD"));
    // These three bytes are U+FFFD in UTF-8, the encoding in which the JSON library keeps its
    // strings.
    EXPECT_EQ(envelope::data(body)[1]["alias"], "b\xef\xbf\xbd");
}

std::string nestedArrays(int depth)
{
    // Depth 3 gives [[[]]], which is valid JSON of exactly that many levels.
    return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
}

// The body of an error envelope with `message` as its reason and `data` as its payload.
QByteArray errorBody(const std::string &message, const std::string &data)
{
    // Both arguments go in unquoted and must already be JSON. The data sits two levels down,
    // inside the body and the entity. The reason sits three down, inside meta as well.
    return QByteArray::fromStdString(R"({"status":40000,"entity":{"meta":{"status":"ERROR",)"
                                     R"("message":)"
                                     + message + R"(},"data":)" + data + "}}");
}

TEST(Envelope, RefusesNestingDeeperThanTheLimit)
{
    const std::string deep = nestedArrays(10000);
    struct Case
    {
        const char *name;
        QByteArray body;
    };
    // The last case marks the edge: 127 arrays plus the two objects around the data make 129
    // levels, one more than 128.
    const Case cases[] = {
        { "in the data", errorBody("null", deep) },
        { "in the reason", errorBody(deep, "null") },
        { "in the logical code",
          QByteArray::fromStdString(R"({"status":)" + deep + R"(,"entity":{}})") },
        { "the whole body", QByteArray::fromStdString(deep) },
        { "one past the limit in the data", errorBody("null", nestedArrays(127)) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            envelope::parse(c.body);
            // Reached only when parse accepts the body. ADD_FAILURE does not throw, so the
            // remaining cases still run.
            ADD_FAILURE() << "read";
        } catch (const FormatException &e) {
            EXPECT_EQ(
                e.message(),
                QStringLiteral("The answer cannot be read: JSON nested deeper than 128 levels"));
        }
    }
    // At the limit the body reads, and its parts can be taken and written.
    const Json body = envelope::parse(errorBody(nestedArrays(125), nestedArrays(126)));
    EXPECT_EQ(envelope::data(body), Json::parse(nestedArrays(126)));
    // A reason that is not a string is written out as JSON text, hence the brackets.
    EXPECT_TRUE(envelope::errorMessage(body).startsWith(
        QStringLiteral("Logical response code: 40000 - [[[")));
}

TEST(RetryPolicy, Schedule)
{
    // The argument of delay counts from zero, so three retries use 0, 1 and 2, and each wait is
    // 2000 longer than the one before.
    EXPECT_EQ(retry::kMaxRetries, 3);
    EXPECT_EQ(retry::delay(0).count(), 1000);
    EXPECT_EQ(retry::delay(1).count(), 3000);
    EXPECT_EQ(retry::delay(2).count(), 5000);
    for (int status : { 408, 429, 440, 460, 499, 500, 502, 503, 504, 520, 521, 522, 523, 524, 525,
                        527, 598, 599 })
        EXPECT_TRUE(retry::isRetriedStatus(status)) << status;
    // The retried statuses are a picked set, not a range: 501, 505 and 526 are refused though
    // their neighbours are retried, so a plain test for 5xx would break this.
    for (int status : { 200, 400, 401, 403, 404, 409, 426, 501, 505, 526, 597 })
        EXPECT_FALSE(retry::isRetriedStatus(status)) << status;
}

TEST(RetryPolicy, PostOnlyWhenItNeverReachedTheServer)
{
    HttpAnswer unavailable;
    unavailable.status = 503;
    HttpAnswer notFound;
    notFound.status = 404;
    struct Case
    {
        const char *name;
        std::exception_ptr failure;
        bool idempotent;
        bool post;
    };
    // The flag given to the socket and time-out errors tells whether the failure came before the
    // request went out. NeverSent repeats only in those cases, since a POST that may have arrived
    // could take effect twice. A 503 proves that the server answered, so it is repeated for
    // idempotent calls alone.
    const Case cases[] = {
        { "refused", std::make_exception_ptr(SocketException("refused", true)), true, true },
        { "lost", std::make_exception_ptr(SocketException("closed", false)), true, false },
        { "connect time-out", std::make_exception_ptr(HttpTimeoutException("t", true)), true,
          true },
        { "stall", std::make_exception_ptr(HttpTimeoutException("t", false)), true, false },
        { "503", std::make_exception_ptr(HttpStatusException(unavailable)), true, false },
        { "404", std::make_exception_ptr(HttpStatusException(notFound)), false, false },
        { "no status", std::make_exception_ptr(HttpProtocolException("p")), true, false },
        { "cancelled", std::make_exception_ptr(RequestCancelledException("c")), false, false },
        { "format", std::make_exception_ptr(FormatException("f")), false, false },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(retry::shouldRetry(RetryMode::Idempotent, c.failure), c.idempotent) << c.name;
        EXPECT_EQ(retry::shouldRetry(RetryMode::NeverSent, c.failure), c.post) << c.name;
        EXPECT_FALSE(retry::shouldRetry(RetryMode::None, c.failure)) << c.name;
    }
}

TEST(PathSegments, IdsCannotChangeTheAddress)
{
    struct Case
    {
        const char *id;
        const char *encoded;
    };
    const Case cases[] = {
        { "abc-123_x.jpg", "abc-123_x.jpg" },
        { "a/b", "a%2Fb" },
        { "...", "..." },
        { "a?b#c", "a%3Fb%23c" },
        { "100%", "100%25" },
        { "a b", "a%20b" },
        { "ü", "%C3%BC" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(encodePathSegment(QString::fromUtf8(c.id)), QString::fromUtf8(c.encoded)) << c.id;
    // Dots need no escaping in a URL, so encoding would leave these two as steps to the same or
    // the parent directory. They are refused instead, while "..." is an ordinary name.
    EXPECT_THROW(encodePathSegment(QStringLiteral("..")), ArgumentError);
    EXPECT_THROW(encodePathSegment(QStringLiteral(".")), ArgumentError);
}

TEST(UploadProgress, Percent)
{
    struct Case
    {
        qint64 sent;
        qint64 total;
        std::optional<int> percent;
    };
    // The value is rounded down, so 999 of 1000 is 99 and 100 appears only once everything is
    // sent; the last case holds this for sizes beyond 32 bits. Sending more than the total is
    // capped at 100. A total of zero or less, or a negative count sent, gives no value, which is
    // not the same as 0.
    const Case cases[] = {
        { 0, 1000, 0 },      { 999, 1000, 99 },
        { 1000, 1000, 100 }, { 1, 3, 33 },
        { 0, 0, {} },        { 5, 0, {} },
        { 5, -1, {} },       { -1, 10, {} },
        { 1200, 1000, 100 }, { qint64(1) << 40, (qint64(1) << 40) + 1, 99 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(uploadPercent(c.sent, c.total), c.percent) << c.sent << "/" << c.total;
}

TEST(Multipart, NamesCannotBreakTheirHeader)
{
    const QString file = QStringLiteral("a\"b\r\nX-Injected: 1.txt");
    // The quote would end the file name and the line break would start a new header, so those are
    // percent-encoded. The colon and the space can do neither inside the quotes and stay. Without
    // a file name the parameter is left out.
    EXPECT_EQ(formDataDisposition(QStringLiteral("file"), &file),
              QByteArray("form-data; name=\"file\"; filename=\"a%22b%0D%0AX-Injected: 1.txt\""));
    EXPECT_EQ(formDataDisposition(QStringLiteral("request")),
              QByteArray("form-data; name=\"request\""));
}

} // namespace
} // namespace vx
