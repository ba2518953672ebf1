// The real program against the test gateway, two runs on one fresh HOME: a first run registers
// an account through the client's own registration (the registration driver runs the program's
// start-up), the second is the program itself, which signs in and subscribes by itself and ends
// cleanly on SIGTERM.
#include "http_fixture.h"

#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace vx::test {
namespace {

class SignInEndToEnd : public ::testing::Test
{
protected:
    SignInEndToEnd() { gateway.listen(); }

    std::unique_ptr<QProcess> start(const char *program)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DOWNLOAD_DIR"), home.path() + QStringLiteral("/Downloads"));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QString::fromUtf8(program),
                       { QStringLiteral("--gateway"), gateway.url().toString() });
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }
    // The gateway answers on this thread while the process runs.
    bool ended(QProcess &process, std::chrono::milliseconds limit)
    {
        return pumpUntil([&process] { return process.state() == QProcess::NotRunning; }, limit);
    }
    int authorizationsOf(const QString &serverId) const
    {
        int count = 0;
        for (const GatewayRequest &request : gateway.requests("POST", QStringLiteral("/api/auth")))
            if (request.json().value("serverId", std::string()) == serverId.toStdString())
                ++count;
        return count;
    }

    gateway::TestGateway gateway;
    QTemporaryDir home;
};

TEST_F(SignInEndToEnd, RegisteredProfileComesUpSignedInAndEndsCleanlyOnSigterm)
{
    auto first = start(REGISTRATION_DRIVER);
    ASSERT_TRUE(ended(*first, 90s)) << "the registration run did not end";
    QByteArray out = first->readAllStandardOutput().trimmed();
    out = out.mid(out.lastIndexOf('\n') + 1);
    ASSERT_EQ(first->exitCode(), 0) << out.toStdString();
    const QString serverId
        = QString::fromStdString(Json::parse(out.constBegin(), out.constEnd())["serverId"]);
    ASSERT_NE(gateway.model().account(serverId), nullptr);
    const int registeredRunAuthorizations = authorizationsOf(serverId);
    ASSERT_GE(registeredRunAuthorizations, 1);
    pumpUntil([&] { return gateway.realtime().subscribedDevices(serverId) == 0; }, 5s);

    auto program = start(VANTRELUX_BINARY);
    EXPECT_TRUE(pumpUntil(
        [&] {
            return authorizationsOf(serverId) > registeredRunAuthorizations
                && gateway.realtime().subscribedDevices(serverId) > 0;
        },
        60s))
        << "authorizations " << authorizationsOf(serverId) << ", subscriptions "
        << gateway.realtime().subscribedDevices(serverId);
    // Once authorized it asked for the remote configuration (the first run does not).
    EXPECT_FALSE(
        gateway.requests("GET", QStringLiteral("/api/server/system/client-config")).isEmpty());

    ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
    ASSERT_TRUE(ended(*program, 15s)) << "ends within 15 s";
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
}

} // namespace
} // namespace vx::test
