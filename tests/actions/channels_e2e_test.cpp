// Two accounts, each a client process of its own, against one gateway: one publishes a channel
// post with two images, the other finds the channel, subscribes, likes and views the post, and
// the first sees the counts.
#include "http_fixture.h"

#include <QProcess>

namespace vx::test {
namespace {

class ChannelsEndToEndTest : public ::testing::Test
{
protected:
    ChannelsEndToEndTest()
    {
        gateway.listen();
        gateway.model().addAccount(QStringLiteral("user-a"), QStringLiteral("server-a"));
        gateway.model().addAccount(QStringLiteral("user-b"), QStringLiteral("server-b"));
    }

    // Runs one step of the driver as the account; its JSON answer (null when it failed).
    Json step(const QTemporaryDir &home, const char *account, const char *name)
    {
        QProcess driver;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        driver.setProcessEnvironment(env);
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString id = QString::fromLatin1(account);
        driver.start(QStringLiteral(CHANNEL_CLIENT_DRIVER),
                     { QStringLiteral("--gateway"), gateway.url().toString(),
                       QStringLiteral("--home"), home.path(), QStringLiteral("--server-id"),
                       QStringLiteral("server-") + id, QStringLiteral("--user-id"),
                       QStringLiteral("user-") + id, QStringLiteral("--step"),
                       QString::fromLatin1(name) });
        // The gateway answers on this thread's event loop while the client runs.
        const bool ended = pumpUntil([&driver] { return driver.state() == QProcess::NotRunning; },
                                     std::chrono::milliseconds(60'000));
        if (!ended) {
            driver.kill();
            driver.waitForFinished();
            ADD_FAILURE() << name << " did not end";
            return nullptr;
        }
        const QByteArray out = driver.readAllStandardOutput();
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

TEST_F(ChannelsEndToEndTest, APostIsFoundLikedAndViewedByASubscriber)
{
    const Json published = step(homeA, "a", "publish");
    ASSERT_TRUE(published.is_object());
    EXPECT_EQ(published["uploaded"], 2);
    EXPECT_EQ(published["post"]["media"], 2);
    const QString postId = QString::fromStdString(published["post"]["id"].get<std::string>());
    const auto *post = gateway.model().channels().post(postId);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->media.size(), 2u);

    const Json followed = step(homeB, "b", "follow");
    ASSERT_TRUE(followed.is_object());
    EXPECT_EQ(followed["channel"], published["channel"]);
    EXPECT_EQ(followed["unreadBefore"], 1);
    EXPECT_EQ(followed["unreadAfter"], 0);
    EXPECT_EQ(followed["post"]["status"], "LIKED");
    EXPECT_TRUE(post->likes.contains(QStringLiteral("server-b")));
    EXPECT_TRUE(post->viewers.contains(QStringLiteral("server-b")));

    const Json seen = step(homeA, "a", "stats");
    ASSERT_TRUE(seen.is_object());
    EXPECT_EQ(seen["post"]["id"], published["post"]["id"]);
    EXPECT_EQ(seen["post"]["likes"], 1);
    EXPECT_EQ(seen["post"]["views"], 1);

    // B after a restart: the channel and its read post come back from its database.
    const Json reopened = step(homeB, "b", "reopen");
    ASSERT_TRUE(reopened.is_object());
    ASSERT_EQ(reopened["subscriptions"].size(), 1u);
    EXPECT_EQ(reopened["subscriptions"][0]["unread"], 0);
    EXPECT_EQ(reopened["subscriptions"][0]["posts"], Json::array({ "LIKED" }));
}

} // namespace
} // namespace vx::test
