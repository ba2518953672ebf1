// The message contents other than texts between programs: A is the real program in its window, B
// and C realtime drivers. B (A's contact) makes a channel and sends A a sticker, a link to C, a
// link to the channel, and forwards A a text; A's window shows each. A opens the channel from its
// card, and invites C from C's card, which C receives.
#include "peer_driver.h"

#include "model/dto/contact_do.h"
#include "utils/vantrelux_crypto_utils.h"

namespace vx::test {
namespace {

class ChatContentsEndToEnd : public WindowEndToEnd
{
protected:
    static bool hasItem(const ScreenReport &shown, const QString &name)
    {
        return shown.items.contains(name);
    }
    const ScreenReport &waitForPanel(const std::function<bool(const ScreenReport &)> &test,
                                     const std::string &what)
    {
        return waitForReport(QStringLiteral("/splitView"), test, what);
    }
    // B in A's contacts, as an accepted invitation leaves it.
    void addContactToA(const QString &serverId, const QString &alias)
    {
        insertContact(acceptedPerson(serverId, alias, pairKey));
    }
    // Opens the menu of the named card with a click and chooses its first entry.
    void chooseFirstEntry(const QString &card)
    {
        const ScreenReport &shown = waitForPanel(
            [&](const ScreenReport &s) { return hasItem(s, card); }, "with " + card.toStdString());
        click(shown, card);
        click(waitForPanel([](const ScreenReport &s) { return hasItem(s, "menuRow"); },
                           "with the card's menu"),
              QStringLiteral("menuRow"));
    }

    const QString kB = QStringLiteral("server-b");
    const QString kC = QStringLiteral("server-c");
    const QString pairKey = VantreluxCryptoUtils::generateKey();
    QTemporaryDir homeB;
    QTemporaryDir homeC;
};

TEST_F(ChatContentsEndToEnd, StickerLinksAndForwardReachTheWindowAndTheCardsAct)
{
    startDisplay();
    gateway.model().addAccount(QStringLiteral("user-b"), kB);
    gateway.model().addAccount(QStringLiteral("user-c"), kC);
    registerByDriver();
    const QString a = storedServerId(home.path());
    ASSERT_FALSE(a.isEmpty());
    addContactToA(kB, QStringLiteral("Bea"));

    // C is online with its keys, waiting for an invitation from A.
    PeerDriver c(*this, homeC.path(), kC, QStringLiteral("user-c"));
    c.start(QStringLiteral("invited"), a);
    if (!pumpUntil([&] { return gateway.realtime().subscribedDevices(kC) > 0; }, 60s))
        fail("C never subscribed to its messages");

    startProgram();
    waitForPanel([](const ScreenReport &shown) { return !hasItem(shown, "statusChip"); },
                 "connected");
    if (!pumpUntil([&] { return gateway.realtime().subscribedDevices(a) > 0; }, 60s))
        fail("A never subscribed to its messages");

    PeerDriver b(*this, homeB.path(), kB, QStringLiteral("user-b"));
    b.start(QStringLiteral("contents"), a, pairKey, { QStringLiteral("--target"), kC });
    b.waitForLine(QStringLiteral("sent"));
    const Json sent = b.finish();
    ASSERT_FALSE(sent.contains("error")) << sent.dump();

    // A opens B's chat: the sticker, both cards and the forward show.
    const QString tile = QStringLiteral("chat_") + kB;
    click(waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("navItem1") }),
          QStringLiteral("navItem1"));
    click(waitForPanel([&](const ScreenReport &s) { return hasItem(s, tile); }, "with B's chat"),
          tile);
    const ScreenReport &chat = waitForPanel(
        [](const ScreenReport &s) {
            return s.panel == QLatin1String("/conversation") && hasItem(s, "stickerContent")
                && hasItem(s, "contactLinkCard") && hasItem(s, "channelLinkCard")
                && hasItem(s, "forwardedContent") && hasItem(s, "cardTitle");
        },
        "with the sticker, the cards and the forward");
    EXPECT_TRUE(hasItem(chat, "forwardPrefix"));

    // "Go to channel" opens the channel's feed.
    chooseFirstEntry(QStringLiteral("channelLinkCard"));
    waitForPanel(
        [](const ScreenReport &s) {
            return s.panel == QLatin1String("/channelFeed") && hasItem(s, "channelFeed");
        },
        "with the channel's feed");

    // Back in the chat, "Invite" on C's card sends the invitation, which C receives.
    click(waitForPanel([&](const ScreenReport &s) { return hasItem(s, tile); }, "with B's chat"),
          tile);
    waitForPanel(
        [](const ScreenReport &s) {
            return s.panel == QLatin1String("/conversation") && hasItem(s, "contactLinkCard");
        },
        "with the chat again");
    chooseFirstEntry(QStringLiteral("contactLinkCard"));
    const Json invited = c.finish();
    EXPECT_EQ(invited.value("invitedBy", std::string()), a.toStdString()) << invited.dump();
}

} // namespace
} // namespace vx::test
