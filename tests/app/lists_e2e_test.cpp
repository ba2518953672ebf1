// The left panel of the real program against the test gateway, with a second person as the
// realtime driver: B invites A, A's chats page shows the invitation, A accepts it from the
// pending profile; B's texts show as the chat's unread count and last message; a click on the
// tile opens the chat (the read receipts reach B); B's group shows as an invitation that A
// accepts from its menu. Then the panel by keyboard alone: Tab reaches the search, the list and
// the navigation items, the arrows move over the tiles and Enter opens one; on the contacts page
// Tab reaches the three entry rows and the list, and Enter opens the current contact's chat.
#include "peer_driver.h"

#include <QUrl>

namespace vx::test {
namespace {

class ListsEndToEnd : public WindowEndToEnd
{
protected:
    static bool hasItem(const ScreenReport &shown, const QString &name)
    {
        return shown.items.contains(name);
    }
    // The text the chat's tile shows on its second line.
    static std::optional<QString> tileText(const ScreenReport &shown, const QString &chat)
    {
        const QString prefix = QStringLiteral("chatText_") + chat + QLatin1Char('_');
        for (auto it = shown.items.cbegin(); it != shown.items.cend(); ++it)
            if (it.key().startsWith(prefix))
                return QUrl::fromPercentEncoding(it.key().mid(prefix.size()).toUtf8());
        return std::nullopt;
    }
    const ScreenReport &waitForPanel(const std::function<bool(const ScreenReport &)> &test,
                                     const std::string &what)
    {
        return waitForReport(QStringLiteral("/splitView"), test, what);
    }
    // Whether the focus is on `name`; a name ending in '*' stands for every name it begins.
    static bool focusIs(const QString &focus, const QString &name)
    {
        return name.endsWith(QLatin1Char('*')) ? focus.startsWith(name.chopped(1)) : focus == name;
    }
    // Presses Tab (Shift+Tab going `back`) until the named item has the keyboard focus; gives
    // every name passed on the way.
    QStringList tabTo(const QString &name, bool back = false, int limit = 40)
    {
        QStringList seen;
        for (int i = 0; i < limit; ++i) {
            keys({ back ? QStringLiteral("shift+Tab") : QStringLiteral("Tab") });
            pumpFor(300ms);
            readOutput();
            seen << report->focus;
            if (focusIs(report->focus, name))
                return seen;
        }
        fail("Tab never reached " + name.toStdString() + "; it passed "
             + seen.join(QLatin1Char(',')).toStdString());
    }
    // The named item of the left panel gets the keyboard focus. Opening a chat gives its
    // composer the focus, and Tab goes round inside the conversation's panel: a click on the
    // Chats item brings the keyboard back to the left panel, where Shift+Tab goes up to the
    // list and the search, Tab down to the navigation.
    void focusOn(const QString &name)
    {
        pumpFor(300ms);
        readOutput();
        if (focusIs(report->focus, name))
            return;
        if (!report->focus.startsWith(QLatin1String("navItem"))
            && !report->focus.startsWith(QLatin1String("row_"))
            && !report->focus.startsWith(QLatin1String("contactRow_"))) {
            click(*report, QStringLiteral("navItem1"));
            pumpFor(300ms);
            readOutput();
            if (focusIs(report->focus, name))
                return;
        }
        tabTo(name, name != QLatin1String("navItem2"));
    }
    // On the focused chats list, the arrows to the tile of `chat` (Up while it is above the
    // current one, else Down), then Enter.
    void openByKeys(const QString &chat)
    {
        const QString row = QStringLiteral("row_") + chat;
        QStringList passed;
        for (int i = 0; i < 12; ++i) {
            readOutput();
            passed << report->focus;
            if (report->focus == row)
                break;
            const QString current = QStringLiteral("chat_") + report->focus.mid(4);
            const bool above = report->items.value(QStringLiteral("chat_") + chat).y()
                < report->items.value(current).y();
            key(above ? QStringLiteral("Up") : QStringLiteral("Down"));
        }
        if (report->focus != row)
            fail("the arrows never reached " + row.toStdString() + "; the focus went "
                 + passed.join(QLatin1Char(',')).toStdString());
        key(QStringLiteral("Return"));
    }
    void key(const QString &name)
    {
        keys({ name });
        pumpFor(300ms);
    }

    const QString kB = QStringLiteral("server-b");
    QTemporaryDir homeB;
};

TEST_F(ListsEndToEnd, InvitationChatAndGroupShowInTurnAndTheKeyboardReachesEveryTile)
{
    startDisplay();
    gateway.model().addAccount(QStringLiteral("user-b"), kB);
    registerByDriver();
    const QString a = storedServerId(home.path());
    ASSERT_FALSE(a.isEmpty());
    startProgram();
    waitForPanel([](const ScreenReport &shown) { return !hasItem(shown, "statusChip"); },
                 "connected");
    if (!pumpUntil([&] { return gateway.realtime().subscribedDevices(a) > 0; }, 60s))
        fail("A never subscribed to its messages");

    PeerDriver b(*this, homeB.path(), kB, QStringLiteral("user-b"));
    b.start(QStringLiteral("invite-chat-group"), a);
    b.waitForLine(QStringLiteral("invited"));

    // Without contacts the panel starts on the contacts page; the chats page shows the
    // invitation with its ringed dot.
    const QString tile = QStringLiteral("chat_") + kB;
    ScreenReport shown
        = waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("navItem1") });
    click(shown, QStringLiteral("navItem1"));
    shown = waitForPanel(
        [&](const ScreenReport &s) {
            return hasItem(s, tile) && hasItem(s, QStringLiteral("unread_") + kB + "_-2");
        },
        "with B's invitation");
    EXPECT_EQ(tileText(shown, kB), QStringLiteral("You have been invited"));

    // A tap on an invitation opens its profile, whose Accept takes it.
    click(shown, tile);
    shown = waitForPanel(
        [](const ScreenReport &s) {
            return s.panel == QLatin1String("/contactProfile")
                && hasItem(s, QStringLiteral("pendingButton_acceptInvite"));
        },
        "with the invitation's profile");
    EXPECT_FALSE(hasItem(shown, QStringLiteral("selectedChat_") + kB));
    click(shown, QStringLiteral("pendingButton_acceptInvite"));
    b.waitForLine(QStringLiteral("sent"));

    // B's three texts: the unread count and the last one on the tile.
    shown = waitForPanel(
        [&](const ScreenReport &s) {
            return hasItem(s, QStringLiteral("unread_") + kB + "_3")
                && tileText(s, kB) == QLatin1String("hello 2");
        },
        "with B's chat, 3 unread and the last text");

    // A click selects the chat: the conversation opens, the tile is the selected one and its
    // count goes; B learns its texts were read.
    click(shown, tile);
    shown = waitForPanel(
        [&](const ScreenReport &s) {
            return s.panel == QLatin1String("/conversation")
                && hasItem(s, QStringLiteral("selectedChat_") + kB)
                && !hasItem(s, QStringLiteral("unread_") + kB + "_3");
        },
        "with B's chat selected");

    // B's group: an invitation tile, accepted from its menu (Accept is the menu's first row).
    const QString groupLine = b.waitForLine(QStringLiteral("group "));
    const QString group = groupLine.mid(6);
    const QString groupTile = QStringLiteral("chat_") + group;
    shown = waitForPanel([&](const ScreenReport &s) { return hasItem(s, groupTile); },
                         "with the group's invitation");
    EXPECT_TRUE(hasItem(shown, QStringLiteral("unread_") + group + "_-2"));
    rightClick(shown, groupTile);
    shown = waitForPanel([](const ScreenReport &s) { return hasItem(s, "menuRow"); },
                         "with the group's menu");
    click(shown, QStringLiteral("menuRow"));
    const Json result = b.finish();
    EXPECT_EQ(result.value("joined", false), true) << result.dump();
    shown = waitForPanel(
        [&](const ScreenReport &s) {
            return hasItem(s, groupTile) && !hasItem(s, QStringLiteral("unread_") + group + "_-2");
        },
        "with the group joined");

    // By keyboard alone. The chats page: the search label, the list (its current tile has the
    // focus) and the navigation items.
    // A click on the Chats item gives it the keyboard; from there Tab goes on.
    click(shown, QStringLiteral("navItem1"));
    focusOn(QStringLiteral("navItem1"));
    QStringList passed = tabTo(QStringLiteral("row_*"), true);
    passed += tabTo(QStringLiteral("navItem2"));
    passed += tabTo(QStringLiteral("searchLabel"), true);
    for (const char *name : { "navItem0", "navItem1", "navItem2" })
        EXPECT_TRUE(passed.contains(QLatin1String(name))) << passed.join(',').toStdString();
    // The arrows move over the tiles and Enter opens the current one.
    const auto selected = [this](const QString &chat, const std::string &what) {
        waitForPanel(
            [&](const ScreenReport &s) {
                return hasItem(s, QStringLiteral("selectedChat_") + chat);
            },
            what);
    };
    for (const QString &chat : { group, kB, group }) {
        focusOn(QStringLiteral("row_*"));
        openByKeys(chat);
        selected(chat, "with " + chat.toStdString() + " opened by Enter");
    }
    // Enter on a navigation item shows its page; the contacts page's rows and list by Tab, and
    // Enter on the list's current contact (B, the only one) opens its chat.
    focusOn(QStringLiteral("navItem0"));
    key(QStringLiteral("Return"));
    waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("sipCall") });
    tabTo(QStringLiteral("sipCall"), true);
    passed = tabTo(QStringLiteral("contactRow_*"));
    for (const char *name : { "invite", "groupCreate" })
        EXPECT_TRUE(passed.contains(QLatin1String(name))) << passed.join(',').toStdString();
    EXPECT_EQ(report->focus, QStringLiteral("contactRow_") + kB);
    key(QStringLiteral("Return"));
    focusOn(QStringLiteral("navItem1"));
    key(QStringLiteral("Return"));
    selected(kB, "with B's chat opened from the contacts page");
    endProgram();
}

} // namespace
} // namespace vx::test
