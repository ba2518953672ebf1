// Two people chat through their windows: two real programs, each with its own HOME and virtual
// display, against one test gateway, driven only by key and mouse events. A registers through
// the window and invites B (registered by the driver); B accepts from the invitation bar; A
// sends a text with an emoji from the picker; B replies to it from the message's menu; A edits
// its message with Up; A pastes a picture's path list and B receives the file message; both
// restart, and the history, A's draft and the read marks are as they were. Each step is checked
// in the windows' reports and in both databases.
#include "window_e2e_fixture.h"

#include <QImage>

namespace vx::test {
namespace {

class ChatEndToEnd : public WindowEndToEnd
{
protected:
    // The rows of a query on one of the person's databases, as JSON objects.
    static std::vector<Json> rowsOf(const QString &path, const QString &sql)
    {
        if (!QFileInfo::exists(path))
            return {};
        auto db = Database::open(path, true);
        std::vector<Json> rows;
        for (const ColumnMap &row : db->query({ sql, {} }))
            rows.push_back(toJson(row));
        return rows;
    }
    static std::vector<Json> messagesOf(ProgramWindow &person)
    {
        return rowsOf(mainDatabaseOf(person.home.path()),
                      QStringLiteral("SELECT * FROM messages WHERE type != 'SERVICE' "
                                     "ORDER BY createDate"));
    }
    static std::vector<Json> draftsOf(ProgramWindow &person)
    {
        return rowsOf(dataDirectoryOf(person.home.path()) + QStringLiteral("/vantrelux_temp.db"),
                      QStringLiteral("SELECT * FROM draft"));
    }
    static std::string dump(const std::vector<Json> &rows)
    {
        std::string out;
        for (const Json &row : rows)
            out += row.dump() + "\n";
        return out.empty() ? "none" : out;
    }
    static QString serverIdOf(ProgramWindow &person)
    {
        const std::vector<Json> rows
            = rowsOf(mainDatabaseOf(person.home.path()),
                     QStringLiteral("SELECT data FROM service WHERE id = 'user'"));
        if (rows.empty())
            person.fail("no account on the HOME");
        const Json user = Json::parse(rows.front()["data"].get<std::string>());
        return QString::fromStdString(user.value("serverId", std::string()));
    }
    // Waits until `test` holds of the person's stored messages.
    static void waitForMessages(ProgramWindow &person,
                                const std::function<bool(const std::vector<Json> &)> &test,
                                const std::string &what)
    {
        std::vector<Json> last;
        if (!pumpUntil(
                [&] {
                    last = messagesOf(person);
                    return test(last);
                },
                kScreenLimit))
            person.fail("the messages never " + what + "; they are:\n" + dump(last));
    }
    static bool contentIs(const Json &row, const QString &text)
    {
        return row.value("content", std::string()) == text.toStdString();
    }

    // Waits until the window shows all of `items`, on any route (a dialog is a route of its own).
    static const ScreenReport &waitForItems(ProgramWindow &person, const QStringList &items)
    {
        const auto shown = [&] {
            person.readOutput();
            return person.report
                && std::all_of(items.begin(), items.end(), [&](const QString &item) {
                       return person.report->items.contains(item);
                   });
        };
        if (!pumpUntil([&] { return shown() || person.program->state() == QProcess::NotRunning; },
                       kScreenLimit)
            || !shown())
            person.fail("no screen with " + items.join(QLatin1Char(',')).toStdString()
                        + "; last report: "
                        + (person.report ? describe(*person.report) : std::string("none")));
        return *person.report;
    }
    // The greeting of a new account, closed.
    static void closeWelcome(ProgramWindow &person)
    {
        person.click(
            waitForItems(person,
                         { QStringLiteral("welcomeDialog"), QStringLiteral("closeButton") }),
            QStringLiteral("closeButton"));
        person.waitForReport(
            QStringLiteral("/splitView"),
            [](const ScreenReport &shown) {
                return !shown.items.contains(QStringLiteral("welcomeDialog"));
            },
            "without the greeting");
    }

    // The alias the person's contacts give `serverId`, once they hold it.
    static QString aliasOf(ProgramWindow &person, const QString &serverId)
    {
        QString alias;
        const auto stored = [&] {
            for (const Json &row : rowsOf(mainDatabaseOf(person.home.path()),
                                          QStringLiteral("SELECT * FROM contacts"))) {
                if (row.value("serverId", std::string()) == serverId.toStdString()
                    && row.contains("alias") && row["alias"].is_string())
                    alias = QString::fromStdString(row["alias"].get<std::string>());
            }
            return !alias.isEmpty();
        };
        if (!pumpUntil(stored, kScreenLimit))
            person.fail("no contact " + serverId.toStdString() + " stored");
        return alias;
    }
    // The chat with `alias`, found through the chats' search and opened in the right panel.
    static const ScreenReport &openTheChat(ProgramWindow &person, const QString &alias)
    {
        openTheTile(person);
        return person.waitForReport(
            QStringLiteral("/splitView"),
            [](const ScreenReport &shown) {
                return shown.panel == QLatin1String("/conversation")
                    && shown.items.contains(QStringLiteral("conversation"));
            },
            "with the chat of " + alias.toStdString() + " open");
    }
    // A tap on the tile of the chat with the newest activity (`alias`'s).
    static void openTheTile(ProgramWindow &person)
    {
        const ScreenReport &list
            = person.waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("navItem1") });
        person.click(list, QStringLiteral("navItem1"));
        person.waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("chatsPage") });
        // The tiles all have one name and the report names the first made. The chat is the one
        // with the newest activity: the top row, right under the search row (48 high).
        const ScreenReport &found
            = person.waitForScreen(QStringLiteral("/splitView"),
                                   { QStringLiteral("chatTile"), QStringLiteral("searchRow") });
        const QPoint row = found.items.value(QStringLiteral("searchRow"));
        person.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), found.window,
                         QString::number(row.x()), QString::number(row.y() + 24 + 30),
                         QStringLiteral("click"), QStringLiteral("1") });
    }
    static const ScreenReport &waitForFocus(ProgramWindow &person, const QString &item)
    {
        return person.waitForReport(
            QStringLiteral("/splitView"),
            [&item](const ScreenReport &shown) { return shown.focus == item; },
            "with the focus on " + item.toStdString());
    }
    static const ScreenReport &waitForComposer(ProgramWindow &person)
    {
        return person.waitForReport(
            QStringLiteral("/splitView"),
            [](const ScreenReport &shown) {
                return shown.items.contains(QStringLiteral("composerInput"))
                    && shown.focus == QLatin1String("composerInput");
            },
            "with the composer focused");
    }
    // A registers through the start screens.
    void registerThroughTheWindow()
    {
        startProgram();
        const ScreenReport choice
            = waitForScreen(QStringLiteral("/startupChoise"), { QStringLiteral("registerButton") });
        click(choice, QStringLiteral("registerButton"));
        const ScreenReport registration
            = waitForScreen(QStringLiteral("/registration"), { QStringLiteral("nicknameField") });
        click(registration, QStringLiteral("nicknameField"));
        type(registration, QStringLiteral("Ann"));
        const ScreenReport named
            = waitForScreen(QStringLiteral("/registration"), { QStringLiteral("continueButton") });
        click(named, QStringLiteral("continueButton"));
        const ScreenReport agreements
            = waitForScreen(QStringLiteral("/confirmAgreements"), { QStringLiteral("agreeBox") });
        click(agreements, QStringLiteral("agreeBox"));
        const ScreenReport agreed = waitForScreen(QStringLiteral("/confirmAgreements"),
                                                  { QStringLiteral("registerButton") });
        click(agreed, QStringLiteral("registerButton"));
        closeWelcome(*this);
    }
    // Connected: the status chip is gone.
    static void waitConnected(ProgramWindow &person)
    {
        person.waitForReport(
            QStringLiteral("/splitView"),
            [](const ScreenReport &shown) {
                return !shown.items.contains(QStringLiteral("statusChip"));
            },
            "connected");
    }
    // Puts a list of file paths on the person's clipboard (as a file manager's copy does).
    void copyFiles(ProgramWindow &person, const QStringList &paths)
    {
        QStringList uris;
        for (const QString &path : paths)
            uris << QUrl::fromLocalFile(path).toString();
        clipboard.reset(new QProcess);
        clipboard->setProcessEnvironment(person.environment());
        clipboard->start(QStringLiteral("xclip"),
                         { QStringLiteral("-selection"), QStringLiteral("clipboard"),
                           QStringLiteral("-t"), QStringLiteral("text/uri-list"),
                           QStringLiteral("-quiet") });
        if (!clipboard->waitForStarted(10000))
            person.fail("xclip did not start");
        clipboard->write(uris.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        clipboard->closeWriteChannel();
        pumpFor(500ms);
    }

    // xclip serves the clipboard in the foreground until it ends with the test.
    struct EndedProcess
    {
        void operator()(QProcess *process) const
        {
            process->kill();
            process->waitForFinished();
            delete process;
        }
    };
    std::unique_ptr<QProcess, EndedProcess> clipboard;
};

TEST_F(ChatEndToEnd, TwoPeopleChatThroughTheirWindows)
{
    ProgramWindow &b = addPerson(QStringLiteral("B"));
    startDisplay();
    b.startDisplay();
    b.registerByDriver();
    const QString idOfB = serverIdOf(b);
    registerThroughTheWindow();
    const QString idOfA = serverIdOf(*this);
    b.startProgram();
    waitConnected(*this);
    waitConnected(b);

    // A invites B by id.
    const ScreenReport &lists
        = waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("navItem0") });
    click(lists, QStringLiteral("navItem0"));
    click(waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("invite") }),
          QStringLiteral("invite"));
    const ScreenReport &dialog = waitForItems(*this, { QStringLiteral("addContactField") });
    click(dialog, QStringLiteral("addContactField"));
    type(dialog, idOfB);
    click(waitForItems(*this,
                       { QStringLiteral("addContactField"), QStringLiteral("dialogMainArea") }),
          QStringLiteral("dialogMainArea"));
    waitForReport(
        QStringLiteral("/splitView"),
        [](const ScreenReport &shown) {
            return !shown.items.contains(QStringLiteral("addContactDialog"));
        },
        "after the invitation");

    // B accepts. A tap on a person's invitation in the chats list opens the inviter's profile
    // with its Accept and Reject (the invitation bar under a conversation is the screen tests').
    const QString aliasOfA = aliasOf(b, idOfA);
    const QString aliasOfB = aliasOf(*this, idOfB);
    openTheTile(b);
    b.click(waitForItems(b,
                         { QStringLiteral("pendingButton_acceptInvite"),
                           QStringLiteral("pendingButton_reject") }),
            QStringLiteral("pendingButton_acceptInvite"));
    const auto accepted = [&](ProgramWindow &person, const QString &id) {
        for (const Json &row :
             rowsOf(mainDatabaseOf(person.home.path()), QStringLiteral("SELECT * FROM contacts")))
            if (row.value("serverId", std::string()) == id.toStdString())
                return row.value("type", std::string()) == "PERSON";
        return false;
    };
    if (!pumpUntil([&] { return accepted(b, idOfA) && accepted(*this, idOfB); }, kScreenLimit))
        fail("the invitation was not accepted on both sides");
    // A starts anew: the chat comes back from the database.
    endProgram();
    startProgram();
    waitConnected(*this);
    openTheChat(b, aliasOfA);
    waitForComposer(b);

    // A writes "Hello" and an emoji from the picker, and sends with Enter.
    openTheChat(*this, aliasOfB);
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
    const ScreenReport &withMessage
        = b.waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("messageBubble") });
    const QPoint bubble = withMessage.items.value(QStringLiteral("messageBubble"));
    b.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), withMessage.window,
                QString::number(bubble.x()), QString::number(bubble.y()), QStringLiteral("click"),
                QStringLiteral("3") });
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
    copyFiles(*this, { path });
    activate(*report);
    keys({ QStringLiteral("ctrl+v") });
    waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("attachmentTile") });
    keys({ QStringLiteral("Return") });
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
