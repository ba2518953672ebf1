// Two accounts, each a client process of the driver with its own HOME, that start as strangers:
// an invitation sent and accepted live, the first texts exchanged, then an edit and a deletion
// seen by the other side.
#include "http_fixture.h"

#include <QProcess>

namespace vx::test {
namespace {

const QString kA = QStringLiteral("server-a");
const QString kB = QStringLiteral("server-b");

class ContactsEndToEnd : public ::testing::Test
{
protected:
    ContactsEndToEnd()
    {
        gateway.listen();
        gateway.model().addAccount(QStringLiteral("user-a"), kA);
        gateway.model().addAccount(QStringLiteral("user-b"), kB);
    }

    std::unique_ptr<QProcess> start(const QTemporaryDir &home, const QString &self,
                                    const QString &peer, const char *step)
    {
        auto driver = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        driver->setProcessEnvironment(env);
        driver->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver->start(QStringLiteral(REALTIME_CLIENT_DRIVER),
                      { QStringLiteral("--gateway"), gateway.url().toString(),
                        QStringLiteral("--home"), home.path(), QStringLiteral("--server-id"), self,
                        QStringLiteral("--user-id"), QStringLiteral("user-") + self.right(1),
                        QStringLiteral("--peer"), peer, QStringLiteral("--step"),
                        QString::fromLatin1(step) });
        EXPECT_TRUE(driver->waitForStarted());
        return driver;
    }

    // Waits for the driver (the gateway answers on this thread meanwhile); its JSON answer.
    Json finish(QProcess &driver, const char *name)
    {
        const bool ended = pumpUntil([&driver] { return driver.state() == QProcess::NotRunning; },
                                     std::chrono::milliseconds(120'000));
        if (!ended) {
            driver.kill();
            driver.waitForFinished();
            ADD_FAILURE() << name << " did not end";
            return nullptr;
        }
        QByteArray out = driver.readAllStandardOutput().trimmed();
        out = out.mid(out.lastIndexOf('\n') + 1);
        EXPECT_EQ(driver.exitCode(), 0) << name << ": " << out.toStdString();
        try {
            return Json::parse(out.constBegin(), out.constEnd());
        } catch (const Json::exception &) {
            ADD_FAILURE() << name << " printed no JSON: " << out.toStdString();
            return nullptr;
        }
    }

    gateway::TestGateway gateway;
    QTemporaryDir homeA;
    QTemporaryDir homeB;
};

TEST_F(ContactsEndToEnd, AnInvitationAcceptedLiveThenTextsEditedAndDeleted)
{
    auto a = start(homeA, kA, kB, "invite");
    auto b = start(homeB, kB, kA, "accept");
    const Json fromA = finish(*a, "a");
    const Json fromB = finish(*b, "b");
    ASSERT_TRUE(fromA.is_object());
    ASSERT_TRUE(fromB.is_object());
    EXPECT_EQ(fromA["type"], "PERSON");
    EXPECT_EQ(fromB["type"], "PERSON");
    EXPECT_EQ(fromA["received"], Json::array({ "answer" }));
    // The second text came and went; the first shows its new content, marked edited.
    EXPECT_EQ(fromB["received"], Json::array({ "first text, edited" }));
    EXPECT_EQ(fromB["edited"], Json::array({ true }));
}

} // namespace
} // namespace vx::test
