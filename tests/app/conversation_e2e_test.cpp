// The conversation of the real program against the test gateway, with the other person as the
// realtime driver: B invites A, A accepts; B sends 30 texts and a reply to the third; A's window
// opens the chat at the first unread text, jumps to the newest and shows them in order with the
// reply's frame, A's read receipts reach B's database, and a click
// on the reply's frame brings the quoted text into view; Block user of the chat menu asks in its
// dialog and blocks B.
#include "peer_driver.h"

#include <QUrl>

namespace vx::test {
namespace {

class ConversationEndToEnd : public WindowEndToEnd
{
protected:
    static QString bubbleOf(const QString &text)
    {
        return QStringLiteral("bubbleText_") + QString::fromUtf8(QUrl::toPercentEncoding(text));
    }
    const ScreenReport &waitForPanel(const std::function<bool(const ScreenReport &)> &test,
                                     const std::string &what)
    {
        return waitForReport(QStringLiteral("/splitView"), test, what);
    }
    // Whether the item's centre lies inside the message list's part of the window (under the
    // chat's header, above the composer).
    bool inView(const ScreenReport &shown, const QString &item)
    {
        if (!shown.items.contains(item))
            return false;
        const int y = shown.items.value(item).y();
        return y > 60 && y < geometry(shown.window).height() - 60;
    }

    const QString kB = QStringLiteral("server-b");
    QTemporaryDir homeB;
};

TEST_F(ConversationEndToEnd, ThirtyTextsAndAReplyInOrderReadAndTheQuoteJumps)
{
    startDisplay();
    gateway.model().addAccount(QStringLiteral("user-b"), kB);
    registerByDriver();
    const QString a = storedServerId(home.path());
    ASSERT_FALSE(a.isEmpty());
    startProgram();
    waitForPanel([](const ScreenReport &s) { return !s.items.contains("statusChip"); },
                 "connected");
    if (!pumpUntil([&] { return gateway.realtime().subscribedDevices(a) > 0; }, 60s))
        fail("A never subscribed to its messages");

    PeerDriver b(*this, homeB.path(), kB, QStringLiteral("user-b"));
    b.start(QStringLiteral("invite-texts-reply"), a, {}, { QStringLiteral("--count"), "30" });
    b.waitForLine(QStringLiteral("invited"));

    // The invitation's tile opens B's profile, whose Accept takes it.
    const QString tile = QStringLiteral("chat_") + kB;
    click(waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("navItem1") }),
          QStringLiteral("navItem1"));
    click(waitForPanel([&](const ScreenReport &s) { return s.items.contains(tile); },
                       "with B's invitation"),
          tile);
    click(waitForPanel(
              [](const ScreenReport &s) {
                  return s.items.contains(QStringLiteral("pendingButton_acceptInvite"));
              },
              "with the invitation's profile"),
          QStringLiteral("pendingButton_acceptInvite"));
    b.waitForLine(QStringLiteral("sent"));

    // All 31 arrived: the tile counts them. The chat opens at its first unread text, away from
    // the newest; the jump button brings the newest texts and the reply, oldest at the top, the
    // reply with its frame.
    click(waitForPanel(
              [&](const ScreenReport &s) {
                  return s.items.contains(tile)
                      && s.items.contains(QStringLiteral("unread_") + kB + "_31");
              },
              "with B's 31 unread texts"),
          tile);
    const QString quoted = bubbleOf(QStringLiteral("text 2"));
    click(waitForPanel(
              [&](const ScreenReport &s) {
                  return s.panel == QLatin1String("/conversation")
                      && inView(s, bubbleOf(QStringLiteral("text 0")))
                      && s.items.contains(QStringLiteral("jumpToNewest"));
              },
              "at the first unread text"),
          QStringLiteral("jumpToNewest"));
    const QString answer = bubbleOf(QStringLiteral("the answer to text 2"));
    const ScreenReport shown = waitForPanel(
        [&](const ScreenReport &s) {
            return inView(s, answer) && s.items.contains(QStringLiteral("replyFrame"));
        },
        "with B's reply");
    int above = 0;
    for (int i = 25; i < 30; ++i) {
        const QString bubble = bubbleOf(QStringLiteral("text %1").arg(i));
        ASSERT_TRUE(inView(shown, bubble)) << bubble.toStdString();
        const int y = shown.items.value(bubble).y();
        EXPECT_GT(y, above) << bubble.toStdString();
        above = y;
    }
    EXPECT_GT(shown.items.value(answer).y(), above);
    EXPECT_FALSE(inView(shown, quoted));

    // B's step ends once all 31 of its texts are READ in its own database.
    const Json result = b.finish();
    EXPECT_FALSE(result.contains("error")) << result.dump();
    ASSERT_TRUE(result.contains("type")) << result.dump();
    EXPECT_EQ(result["type"], "PERSON");

    // A click on the reply's frame scrolls the quoted text into view.
    click(shown, QStringLiteral("replyFrame"));
    waitForPanel([&](const ScreenReport &s) { return inView(s, quoted); },
                 "with the quoted text in view");

    // The chat menu's Block user asks in the block dialog; its Block leaves the chat open with
    // the unblock bar, and the service knows.
    click(waitForPanel([](const ScreenReport &s) { return s.items.contains("chatMenu"); },
                       "with the chat menu"),
          QStringLiteral("chatMenu"));
    clickSettled(QStringLiteral("menuRow_blockUser"));
    clickSettled(QStringLiteral("blockButton"));
    waitForPanel(
        [](const ScreenReport &s) {
            return s.panel == QLatin1String("/conversation") && s.items.contains("unblockButton")
                && !s.items.contains("blockUserDialog");
        },
        "with the unblock bar");
    EXPECT_TRUE(gateway.model().contacts().isBlocked(a, kB));
}

} // namespace
} // namespace vx::test
