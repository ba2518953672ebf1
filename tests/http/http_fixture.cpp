/*
 * Gives HTTP tests a client wired to a listening loopback gateway, and turns exceptions and the
 * client's log file into plain values to compare. The constructor needs its order: the gateway
 * listens before makeClient() asks for its URL, and the logger and context exist before the client
 * receives them. The log helpers build on logLines(), which reads the file anew on each call, so
 * waitForLog() sees lines that arrive while it pumps events.
 */
#include "http_fixture.h"

#include "log_file_reader.h"

namespace vx::test {

QString messageOf(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        // Rethrowing is the only standard way to look inside an exception_ptr. Exception is caught
        // first so that its own message() is preferred to what().
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("?");
    }
}

QString typeOf(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e.typeName();
    } catch (const std::exception &) {
        return QStringLiteral("std::exception");
    } catch (...) {
        return QStringLiteral("?");
    }
}

HttpTest::HttpTest()
{
    gateway.listen();
    gateway.model().addAccount(kUserId, kServerId);
    logPath = home.path() + QStringLiteral("/http.log");
    Logger::setGlobalLevel(LogLevel::verbose);
    logger = std::make_shared<Logger>(Module::HTTP, logPath, 0);
    context
        = std::make_shared<AppContextHolder>(Version(QStringLiteral("3.2.1")), QStringLiteral("1"),
                                             QStringLiteral("vantrelux"), kDeviceId);
    client = makeClient();
}

HttpTest::~HttpTest()
{
    // The client goes while the level is still verbose; the level is process-wide, so it is
    // lowered again for later tests.
    client.reset();
    Logger::setGlobalLevel(LogLevel::error);
}

std::unique_ptr<BaseHttpClient> HttpTest::makeClient(std::optional<QUrl> address)
{
    return std::make_unique<BaseHttpClient>(logger, context, address.value_or(gateway.url()));
}

namespace {
// The pointer is copied into the coroutine frame, so the task does not depend on the lambda that
// started it.
QCoro::Task<> count(int *calls)
{
    ++*calls;
    co_return;
}
} // namespace

AuthResultType HttpTest::authorize()
{
    client->auth([this] { return count(&authorizedCalls); }, kServerId, kUserId);
    return vx::test::await(client->authorization());
}

QStringList HttpTest::logLines() const
{
    return plainLogLines(logPath);
}

bool HttpTest::logContains(const QString &text) const
{
    for (const QString &line : logLines()) {
        if (line.contains(text))
            return true;
    }
    return false;
}

int HttpTest::logCount(const QString &text) const
{
    int count = 0;
    for (const QString &line : logLines())
        count += line.contains(text) ? 1 : 0;
    return count;
}

bool HttpTest::waitForLog(const QString &text, int times)
{
    return pumpUntil([&] { return logCount(text) >= times; });
}

} // namespace vx::test
