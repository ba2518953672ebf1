// Two people chat through their windows: two real programs, each with its own HOME and virtual
// display, against one test gateway, driven only by key and mouse events. A registers through
// the window and invites B (registered by the driver); B accepts from the invitation bar; A
// sends a text with an emoji from the picker; B replies to it from the message's menu; A edits
// its message with Up; A pastes a picture's path list and B receives the file message; both
// restart, and the history, A's draft and the read marks are as they were. Each step is checked
// in the windows' reports and in both databases.
#include "chat_window_fixture.h"

#include <QImage>

namespace vx::test {
namespace {

TEST_F(ChatEndToEnd, TwoPeopleChatThroughTheirWindows)
{
    // A starts anew once they are contacts: the chat comes back from the database.
    const auto [b, idOfA, idOfB, aliasOfA, aliasOfB] = twoContactsInTheChat([this] {
        // The new account's first run took the service's configuration (its TURN servers among
        // it) and keeps it for the next start.
        if (!pumpUntil(
                [&] {
                    return !rowsOf(mainDatabaseOf(home.path()),
                                   QStringLiteral("SELECT id FROM service WHERE id = 'config'"))
                                .empty();
                },
                kScreenLimit))
            fail("the first run never stored the service's configuration");
    });

    // A writes "Hello" and an emoji from the picker, and sends with Enter.
    const ScreenReport &composer = waitForComposer(*this);
    type(composer, QStringLiteral("Hello "));
    click(composer, QStringLiteral("smileButton"));
    // The program shows its picture smileys: the emoji are the second tab.
    click(waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("smilesTab1") }),
          QStringLiteral("smilesTab1"));
    click(waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("emojiCategory1") }),
          QStringLiteral("emojiCategory1"));
    click(waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("emojiCell") }),
          QStringLiteral("emojiCell"));
    const QString hello = QStringLiteral("Hello ") + QString::fromUtf8("\U0001F600");
    activate(*report);
    keys({ QStringLiteral("Return") });
    waitForMessages(
        b,
        [&](const std::vector<Json> &rows) {
            return !rows.empty() && contentIs(rows.back(), hello);
        },
        "brought A's text to B");
    const std::string sentId = messagesOf(b).back().value("id", std::string());
    {
        // One emoji after a word: a text, as A sent it.
        const Json row = messagesOf(b).back();
        EXPECT_EQ(row.value("type", std::string()), "TEXT") << row.dump();
    }
    waitForReport(
        QStringLiteral("/splitView"),
        [](const ScreenReport &shown) {
            return shown.items.contains(QStringLiteral("messageBubble"));
        },
        "with A's message in its list");

    // B replies to it from the message's menu.
    b.rightClick(b.waitForSettled(QStringLiteral("messageBubble")),
                 QStringLiteral("messageBubble"));
    b.click(b.waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("messageReply") }),
            QStringLiteral("messageReply"));
    const ScreenReport &replying
        = b.waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("replyLine") });
    b.type(replying, QStringLiteral("Hi Ann"));
    b.keys({ QStringLiteral("Return") });
    waitForMessages(
        *this,
        [&](const std::vector<Json> &rows) {
            return !rows.empty() && contentIs(rows.back(), QStringLiteral("Hi Ann"))
                && rows.back().value("type", std::string()) == "QUOTE";
        },
        "brought B's reply to A");

    // A edits its message: Up in the empty input, a new text, Enter.
    activate(*report);
    keys({ QStringLiteral("Up") });
    waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("replyLine") });
    keys({ QStringLiteral("ctrl+a") });
    type(*report, QStringLiteral("Hello, Bea"));
    keys({ QStringLiteral("Return") });
    waitForMessages(
        *this,
        [&](const std::vector<Json> &rows) {
            return std::any_of(rows.begin(), rows.end(), [&](const Json &row) {
                return row.value("id", std::string()) == sentId
                    && row.value("content", std::string()) == "Hello, Bea"
                    && row.value("isEdited", 0) == 1;
            });
        },
        "kept A's edit");
    // B has the new text, decrypted: a client version above 3.1.0 sends its edits encrypted.
    waitForMessages(
        b,
        [&](const std::vector<Json> &rows) {
            return std::any_of(rows.begin(), rows.end(), [&](const Json &row) {
                return row.value("id", std::string()) == sentId
                    && row.value("content", std::string()) == "Hello, Bea"
                    && row.value("isEdited", 0) == 1;
            });
        },
        "showed A's edit at B");

    // A pastes a picture's path list and sends it.
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(0x1e, 0x88, 0xe5));
    const QString path = home.filePath(QStringLiteral("lake.png"));
    ASSERT_TRUE(picture.save(path));
    pasteAndSend(*this, { path });
    waitForMessages(
        b,
        [](const std::vector<Json> &rows) {
            return !rows.empty() && rows.back().value("type", std::string()) != "TEXT"
                && rows.back().value("type", std::string()) != "QUOTE";
        },
        "brought A's picture to B");

    // A leaves a draft; both end and start again.
    type(*report, QStringLiteral("see you"));
    const std::vector<Json> historyOfA = messagesOf(*this);
    const std::vector<Json> historyOfB = messagesOf(b);
    endProgram();
    b.endProgram();
    const auto draftOfA = [&] {
        for (const Json &row : draftsOf(*this))
            if (row.dump().find("see you") != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(draftOfA()) << dump(draftsOf(*this));
    startProgram();
    b.startProgram();
    openTheChat(*this, aliasOfB);
    waitForComposer(*this);
    EXPECT_EQ(messagesOf(*this).size(), historyOfA.size());
    EXPECT_EQ(messagesOf(b).size(), historyOfB.size());
    // A read B's reply: B's copy of it shows A's receipt.
    waitForMessages(
        b,
        [&](const std::vector<Json> &rows) {
            return std::any_of(rows.begin(), rows.end(), [&](const Json &row) {
                return row.value("content", std::string()) == "Hi Ann"
                    && row.value("status", std::string()) == "READ";
            });
        },
        "showed B's reply read by A");
    EXPECT_TRUE(draftOfA()) << "the draft stays after the restart: " << dump(draftsOf(*this));
    endProgram();
    b.endProgram();
}

} // namespace
} // namespace vx::test
