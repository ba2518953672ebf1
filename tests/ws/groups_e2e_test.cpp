// Three accounts, each a client process of its own, against one gateway: a group made by one,
// joined by the two others, one of whom is then removed and the group renamed, each change seen
// live by the others; and a channel post seen live by a subscriber.
#include "http_fixture.h"

#include "utils/vantrelux_crypto_utils.h"

#include <QProcess>

namespace vx::test {
namespace {

// The last character of each id matters: the constructor and start() both take right(1) of it, so
// "server-a" becomes "user-a". Two ids ending alike would give two accounts one user id.
const QString kA = QStringLiteral("server-a");
const QString kB = QStringLiteral("server-b");
const QString kC = QStringLiteral("server-c");

// The gateway lives in the test's own process and the clients are child processes, so waits for
// client output or a client's end go through pumpUntil, which lets the gateway answer. A client is
// driven by start(), then by waitForLine() for its progress lines, and last by finish(), which
// takes its closing JSON line.
class GroupsEndToEnd : public ::testing::Test
{
protected:
    // The gateway listens first because start() hands its url to every client.
    GroupsEndToEnd()
    {
        gateway.listen();
        for (const QString &id : { kA, kB, kC })
            gateway.model().addAccount(QStringLiteral("user-") + id.right(1), id);
    }

    // An omitted `target` still passes "--target", followed by an empty argument. The returned
    // pointer owns the client: destroying a running QProcess kills it, so a test that stops at an
    // ASSERT leaves no client behind.
    std::unique_ptr<QProcess> start(const QTemporaryDir &home, const QString &self,
                                    const QString &peer, const char *step,
                                    const QString &target = {})
    {
        auto driver = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        driver->setProcessEnvironment(env);
        // The driver's stderr goes straight to the test's stderr, which leaves only stdout to be
        // read and keeps log output from mixing with the lines parsed below.
        driver->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver->start(QStringLiteral(REALTIME_CLIENT_DRIVER),
                      { QStringLiteral("--gateway"), gateway.url().toString(),
                        QStringLiteral("--home"), home.path(), QStringLiteral("--server-id"), self,
                        QStringLiteral("--user-id"), QStringLiteral("user-") + self.right(1),
                        QStringLiteral("--peer"), peer, QStringLiteral("--key"), key,
                        QStringLiteral("--step"), QString::fromLatin1(step),
                        QStringLiteral("--target"), target });
        // This waits for the launch only, not for the client to be ready. After a failed launch
        // the process is NotRunning, so a following waitForLine() ends at once.
        EXPECT_TRUE(driver->waitForStarted());
        return driver;
    }

    // The rest of the first line the driver prints that starts with `prefix` (the gateway
    // answers on this thread meanwhile).
    QString waitForLine(QProcess &driver, const QString &prefix)
    {
        // Null means that no line matched. A line equal to its prefix, such as a bare "joined",
        // gives an empty but non-null string, hence isNull() in the check below.
        QString found;
        const bool seen = pumpUntil(
            [&] {
                // Lines that do not match are dropped, so calls must ask for lines in the order
                // they are printed. What follows the match stays buffered for the next call or for
                // finish(). With the prefix "group ", the line "group g1" gives "g1".
                while (driver.canReadLine()) {
                    const QString line = QString::fromUtf8(driver.readLine()).trimmed();
                    if (line.startsWith(prefix)) {
                        found = line.mid(prefix.size()).trimmed();
                        return true;
                    }
                }
                // A client that exits without printing the line ends the wait early instead of
                // using up the 90 seconds; `found` is then still null.
                return driver.state() == QProcess::NotRunning;
            },
            std::chrono::milliseconds(90'000));
        EXPECT_TRUE(seen && !found.isNull()) << "no line " << prefix.toStdString();
        return found;
    }

    Json finish(QProcess &driver, const char *name)
    {
        const bool ended = pumpUntil([&driver] { return driver.state() == QProcess::NotRunning; },
                                     std::chrono::milliseconds(120'000));
        // A client that hangs is killed and waited for, and the caller gets a JSON null.
        if (!ended) {
            driver.kill();
            driver.waitForFinished();
            ADD_FAILURE() << name << " did not end";
            return nullptr;
        }
        // Trimming drops the final newline, so the last '\n' left is the one before the closing
        // line: in "joined\n{}\n" it is at 6 and the text is taken from 7. With a single line
        // lastIndexOf() gives -1, and the text is taken from 0.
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

    // A missing key or an answer that is not an object gives an empty list. Entries that are not
    // strings are kept as their JSON text.
    static QStringList texts(const Json &answer, const char *key)
    {
        QStringList found;
        if (answer.is_object() && answer.contains(key))
            for (const Json &text : answer[key])
                found << QString::fromStdString(text.is_string() ? text.get<std::string>()
                                                                 : text.dump());
        return found;
    }

    gateway::TestGateway gateway;
    QTemporaryDir homeA;
    QTemporaryDir homeB;
    QTemporaryDir homeC;
    // Every client of a test gets this same key; each test has a fresh one, since the fixture is
    // built anew.
    QString key = VantreluxCryptoUtils::generateKey();
};

TEST_F(GroupsEndToEnd, MembersSeeJoiningRemovalAndRenamingLive)
{
    // The owner's target is the account to be removed; the members' target is the group id, which
    // is known only once the owner has printed it.
    auto a = start(homeA, kA, kB, "group-owner", kC);
    const QString group = waitForLine(*a, QStringLiteral("group "));
    ASSERT_FALSE(group.isEmpty());
    auto b = start(homeB, kB, kA, "group-member", group);
    // The second member joins after the first, so the first sees it join.
    waitForLine(*b, QStringLiteral("joined"));
    auto c = start(homeC, kC, kA, "group-member", group);

    // The clients run on side by side while one of them is awaited, so the order of these calls
    // does not order their work.
    const Json owner = finish(*a, "a");
    const Json member = finish(*b, "b");
    const Json removed = finish(*c, "c");
    // Each member learns of the group from the live invitation.
    EXPECT_EQ(member["invitation"], "message");
    EXPECT_EQ(removed["invitation"], "message");

    const QStringList ownerNotices = texts(owner, "notices");
    EXPECT_TRUE(ownerNotices.contains(QStringLiteral("server-b has entered the chat")))
        << ownerNotices.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(ownerNotices.contains(QStringLiteral("server-c has entered the chat")));
    // The comparison is exact, order included: after the removal only the owner and the first
    // member are left.
    EXPECT_EQ(texts(owner, "members"), (QStringList { kA, kB }));

    const QStringList memberNotices = texts(member, "notices");
    EXPECT_TRUE(memberNotices.contains(QStringLiteral("server-c has entered the chat")))
        << memberNotices.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(memberNotices.contains(QStringLiteral("server-a kicked server-c from the chat")));
    EXPECT_EQ(member["alias"], "Club renamed");
    EXPECT_FALSE(texts(member, "members").contains(kC));

    const QStringList removedNotices = texts(removed, "notices");
    // The removed member reads "you" where the remaining one reads "server-c" for the same event.
    EXPECT_TRUE(removedNotices.contains(QStringLiteral("server-a kicked you from the chat")))
        << removedNotices.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(texts(removed, "members").contains(kC));
    EXPECT_NE(removed["alias"], "Club renamed") << "told nothing after its removal";
}

TEST_F(GroupsEndToEnd, ASubscriberSeesANewPostLive)
{
    auto a = start(homeA, kA, kB, "channel-owner");
    const QString channel = waitForLine(*a, QStringLiteral("channel "));
    ASSERT_FALSE(channel.isEmpty());
    auto b = start(homeB, kB, kA, "channel-follower", channel);
    const Json owner = finish(*a, "a");
    const Json follower = finish(*b, "b");
    // finish() returns a JSON null on failure, and subscripting that by key would throw, so the
    // test stops here.
    ASSERT_TRUE(follower.is_object());
    ASSERT_EQ(follower["posts"].size(), 2u) << follower.dump();
    EXPECT_EQ(follower["posts"][0]["content"], "first");
    EXPECT_EQ(follower["posts"][1]["content"], "second");
    EXPECT_EQ(follower["posts"][1]["status"], "UNREAD");
    // The count is compared with the one the follower reported beforehand, so a starting count of
    // 0 must become 1 and one of 3 must become 4.
    EXPECT_EQ(follower["unread"].get<int>(), follower["unreadBefore"].get<int>() + 1)
        << "the live post is counted";
    EXPECT_EQ(owner["posts"].size(), 2u) << owner.dump();
}

} // namespace
} // namespace vx::test
