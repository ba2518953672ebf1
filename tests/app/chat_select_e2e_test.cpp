// Selecting messages in the real program's window and acting on them: B (the realtime driver on
// a HOME of its own) sends three texts; A selects them with a double click and two clicks and
// forwards them from the selection toolbar, through the forward selector, to a group that B and
// a third account are in: the service hands both members three forwards naming B as their
// author; once more with the hide-sender box ticked, the forward names nobody. A pins one of
// them from its menu (the pinned bar shows it and the row keeps the mark) and removes another
// one for everybody: the service tells both members, and A's database loses it.
#include "peer_driver.h"

#include "model/dto/contact_do.h"
#include "utils/vantrelux_crypto_utils.h"

namespace vx::test {
namespace {

class ChatSelectEndToEnd : public WindowEndToEnd
{
protected:
    static bool hasItem(const ScreenReport &shown, const QString &name)
    {
        return shown.items.contains(name);
    }
    const ScreenReport &waitForPanel(const std::function<bool(const ScreenReport &)> &test,
                                     const std::string &what)
    {
        const auto shown = [&] {
            readOutput();
            return report && test(*report);
        };
        pumpUntil([&] { return shown() || program->state() == QProcess::NotRunning; },
                  kScreenLimit);
        if (!shown())
            fail("no screen " + what + "; last report: " + (report ? describe(*report) : "none"));
        return *report;
    }
    const ScreenReport &waitForItem(const QString &item)
    {
        return waitForPanel([&](const ScreenReport &s) { return hasItem(s, item); },
                            "with " + item.toStdString());
    }
    void clickItem(const QString &item, int button = 1, int repeat = 1)
    {
        const ScreenReport &shown = waitForItem(item);
        const QPoint at = shown.items.value(item);
        xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), shown.window,
                  QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                  QStringLiteral("--repeat"), QString::number(repeat), QStringLiteral("--delay"),
                  QStringLiteral("80"), QString::number(button) });
    }

    // A's stored messages of a chat, oldest first: id, sender, type and pin.
    struct Stored
    {
        QString id;
        QString sender;
        QString type;
        bool pinned = false;
        QString status;
    };
    QList<Stored> messagesOf(const QString &chatId)
    {
        auto db = Database::open(mainDatabaseOf(home.path()), true);
        QList<Stored> out;
        for (const ColumnMap &row : db->query(
                 { QStringLiteral(
                       "SELECT id, sender, type, isPinned, status FROM messages WHERE chatId = ? "
                       "AND type != 'SERVICE' ORDER BY createDate"),
                   { chatId } })) {
            const ColumnValue pinned = row.value(u"isPinned");
            out.append({ row.value(u"id").text(), row.value(u"sender").text(),
                         row.value(u"type").text(), pinned.isInteger() && pinned.integer() != 0,
                         row.value(u"status").text() });
        }
        return out;
    }
    QList<Stored> waitForMessages(const QString &chatId,
                                  const std::function<bool(const QList<Stored> &)> &test,
                                  const std::string &what)
    {
        QList<Stored> last;
        if (!pumpUntil(
                [&] {
                    last = messagesOf(chatId);
                    return test(last);
                },
                60s))
            fail("A's messages never " + what + "; there are " + std::to_string(last.size()));
        return last;
    }
    // What the service queued for an account from `sender` of one type.
    QList<Json> postedTo(const QString &receiver, const QString &sender, const char *type)
    {
        QList<Json> found;
        for (const Json &m : gateway.model().postedMessages())
            if (m.value("receiver", std::string()) == receiver.toStdString()
                && m.value("sender", std::string()) == sender.toStdString()
                && m.value("type", std::string()) == type)
                found << m;
        return found;
    }

    const QString kB = QStringLiteral("server-b");
    const QString kC = QStringLiteral("server-c");
    const QString pairKey = VantreluxCryptoUtils::generateKey();
    const QString groupKey = VantreluxCryptoUtils::generateKey();
};

TEST_F(ChatSelectEndToEnd, SelectForwardPinAndRemoveForEverybody)
{
    startDisplay();
    ProgramWindow &personB = addPerson(QStringLiteral("B"));
    gateway.model().addAccount(QStringLiteral("user-b"), kB);
    gateway.model().addAccount(QStringLiteral("user-c"), kC);
    registerByDriver();
    const QString a = storedServerId(home.path());
    ASSERT_FALSE(a.isEmpty());

    // B as a contact, and a group of A, B and C on the service and in A's contacts.
    ContactDO b;
    b.serverId = kB;
    b.alias = QStringLiteral("Bea");
    b.type = enumText(ContactType::PERSON);
    b.color = QStringLiteral("4278190080");
    b.setOption(QStringLiteral("key"), pairKey.toStdString());
    insertContact(b);
    auto &group = gateway.model().chats().create(a, QStringLiteral("Trip"));
    group.members << kB << kC;
    ContactDO groupRow;
    groupRow.serverId = group.id;
    groupRow.alias = QStringLiteral("Trip");
    groupRow.type = enumText(ContactType::GROUP);
    groupRow.color = QStringLiteral("4278190335");
    groupRow.setOption(QStringLiteral("key"), groupKey.toStdString());
    groupRow.setInfo(Json {
        { "admin", a.toStdString() },
        { "members", Json::array({ a.toStdString(), kB.toStdString(), kC.toStdString() }) } });
    insertContact(groupRow);

    startProgram();
    waitForPanel(
        [](const ScreenReport &s) {
            return s.route == QLatin1String("/splitView") && !hasItem(s, "statusChip");
        },
        "connected");
    if (!pumpUntil([&] { return gateway.realtime().subscribedDevices(a) > 0; }, 60s))
        fail("A never subscribed to its messages");
    pumpFor(2s);

    PeerDriver driver(*this, personB.home.path(), kB, QStringLiteral("user-b"));
    driver.start(QStringLiteral("send"), a, pairKey, { QStringLiteral("--count"), "3" });
    const Json sent = driver.finish();
    ASSERT_EQ(sent["sent"].size(), 3u) << sent.dump();
    const QList<Stored> fromB = waitForMessages(
        kB, [](const QList<Stored> &m) { return m.size() == 3; }, "held B's three texts");

    // A opens B's chat and selects the three: a double click, then a click on each other one.
    clickItem(QStringLiteral("chat_") + kB);
    clickItem(QStringLiteral("bubble_") + fromB[0].id, 1, 2);
    waitForItem(QStringLiteral("selectionToolbar"));
    clickItem(QStringLiteral("bubble_") + fromB[1].id);
    clickItem(QStringLiteral("bubble_") + fromB[2].id);
    waitForPanel(
        [](const ScreenReport &s) {
            return s.items.value(QStringLiteral("cancelSelection")) != QPoint()
                && s.items.contains(QStringLiteral("selectionAction5"));
        },
        "with the selection toolbar");
    // Forward is the toolbar's second entry for three texts (Copy, Forward, Pin, Remove).
    clickItem(QStringLiteral("selectionAction5"));
    waitForItem(QStringLiteral("contactSelector"));
    clickItem(QStringLiteral("selectorRow_") + group.id);
    clickItem(QStringLiteral("selectorConfirm"));

    // Both members get the three forwards from the group, naming B as the author.
    const auto forwardsTo = [&](const QString &member) {
        QList<Json> forwards;
        for (const Json &m : postedTo(member, group.id, "CHAT_MESSAGE"))
            if (m.value("metadata", Json::object()).contains("forward"))
                forwards << m;
        return forwards;
    };
    if (!pumpUntil([&] { return forwardsTo(kB).size() == 3 && forwardsTo(kC).size() == 3; }, 60s))
        fail("the forwards never reached both members; B has "
             + std::to_string(forwardsTo(kB).size()) + ", C has "
             + std::to_string(forwardsTo(kC).size()));
    for (const Json &m : forwardsTo(kC))
        EXPECT_NE(m["metadata"]["forward"].dump().find(kB.toStdString()), std::string::npos)
            << "the author is named: " << m.dump();

    // With one receiver its chat opens: A's three forwards are there.
    const QList<Stored> own = waitForMessages(
        group.id,
        [](const QList<Stored> &m) {
            return m.size() == 3 && std::all_of(m.begin(), m.end(), [](const Stored &s) {
                       return s.type == QLatin1String("FORWARD")
                           && s.status != QLatin1String("PENDING");
                   });
        },
        "held the three sent forwards");
    waitForItem(QStringLiteral("selectedChat_") + group.id);

    // Once more with the sender hidden: the box stores the setting, and the forward names nobody.
    clickItem(QStringLiteral("chat_") + kB);
    clickItem(QStringLiteral("bubble_") + fromB[2].id, 1, 2);
    clickItem(QStringLiteral("selectionAction5"));
    clickItem(QStringLiteral("hideSenderBox"));
    waitForPanel(
        [](const ScreenReport &s) {
            return s.items.contains(QStringLiteral("hideSenderBox"))
                && s.items.contains(QStringLiteral("selectorConfirm"));
        },
        "with the box ticked");
    pumpFor(500ms);
    clickItem(QStringLiteral("selectorRow_") + group.id);
    clickItem(QStringLiteral("selectorConfirm"));
    if (!pumpUntil([&] { return forwardsTo(kC).size() == 4; }, 60s))
        fail("the hidden forward never reached C");
    EXPECT_EQ(forwardsTo(kC).back()["metadata"]["forward"].dump().find(kB.toStdString()),
              std::string::npos)
        << "the author is hidden: " << forwardsTo(kC).back().dump();
    waitForMessages(
        group.id, [](const QList<Stored> &m) { return m.size() == 4; }, "held the fourth forward");

    // A pins the first from its menu.
    clickItem(QStringLiteral("bubble_") + own[0].id, 3);
    clickItem(QStringLiteral("messagePin"));
    waitForMessages(
        group.id, [](const QList<Stored> &m) { return !m.isEmpty() && m[0].pinned; },
        "kept the pin");
    waitForItem(QStringLiteral("pinnedBar"));

    // A removes the second for everybody.
    const QString removed = own[1].id;
    clickItem(QStringLiteral("bubble_") + removed, 3);
    clickItem(QStringLiteral("messageRemove"));
    const auto deletionTo = [&](const QString &member) {
        for (const Json &m : postedTo(member, group.id, "CHAT_MESSAGE_DELETE"))
            if (m.dump().find(removed.toStdString()) != std::string::npos)
                return true;
        return false;
    };
    if (!pumpUntil([&] { return deletionTo(kB) && deletionTo(kC); }, 60s))
        fail("the removal never reached both members");
    waitForMessages(
        group.id,
        [&](const QList<Stored> &m) {
            return m.size() == 3 && std::none_of(m.begin(), m.end(), [&](const Stored &s) {
                       return s.id == removed;
                   });
        },
        "lost the removed forward");
}

} // namespace
} // namespace vx::test
