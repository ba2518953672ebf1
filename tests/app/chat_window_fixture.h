#pragma once

// Two people at their windows, in one chat: the steps a person takes to register, invite,
// accept and open the chat, and the reads of their databases that check what arrived.
#include "window_e2e_fixture.h"

namespace vx::test {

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
    // A field of the account stored on the person's HOME.
    static QString accountValueOf(ProgramWindow &person, const char *key)
    {
        const std::vector<Json> rows
            = rowsOf(mainDatabaseOf(person.home.path()),
                     QStringLiteral("SELECT data FROM service WHERE id = 'user'"));
        if (rows.empty())
            person.fail("no account on the HOME");
        const Json user = Json::parse(rows.front()["data"].get<std::string>());
        return QString::fromStdString(user.value(key, std::string()));
    }
    static QString serverIdOf(ProgramWindow &person) { return accountValueOf(person, "serverId"); }
    static QString userIdOf(ProgramWindow &person) { return accountValueOf(person, "userId"); }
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
    // This person (registered, connected) invites `b` by its id; `b`, at its window, accepts.
    void inviteAndAccept(ProgramWindow &b, const QString &idOfB, const QString &idOfA)
    {
        // This person invites B by id.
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
        // with its Accept and Reject (the invitation bar under a conversation is the screen
        // tests').
        aliasOf(b, idOfA);
        aliasOf(*this, idOfB);
        openTheTile(b);
        b.click(waitForItems(b,
                             { QStringLiteral("pendingButton_acceptInvite"),
                               QStringLiteral("pendingButton_reject") }),
                QStringLiteral("pendingButton_acceptInvite"));
        const auto accepted = [&](ProgramWindow &person, const QString &id) {
            for (const Json &row : rowsOf(mainDatabaseOf(person.home.path()),
                                          QStringLiteral("SELECT * FROM contacts")))
                if (row.value("serverId", std::string()) == id.toStdString())
                    return row.value("type", std::string()) == "PERSON";
            return false;
        };
        if (!pumpUntil([&] { return accepted(b, idOfA) && accepted(*this, idOfB); }, kScreenLimit))
            fail("the invitation was not accepted on both sides");
    }
    // Waits for the person's window to show `item` on `route`.
    static const ScreenReport &waitForItem(ProgramWindow &person, const QString &route,
                                           const QString &item)
    {
        return person.waitForReport(
            route, [&item](const ScreenReport &shown) { return shown.items.contains(item); },
            "with " + item.toStdString());
    }
    // This person, registered through the window, and B, registered by the driver at a window
    // of its own: both connected and contacts of each other. `registered` runs once this person
    // is registered, before B's program starts.
    struct Contacts
    {
        ProgramWindow &b;
        QString idOfA, idOfB, aliasOfA, aliasOfB;
    };
    Contacts twoContacts(const std::function<void()> &registered = {})
    {
        ProgramWindow &b = addPerson(QStringLiteral("B"));
        startDisplay();
        b.startDisplay();
        b.registerByDriver();
        const QString idOfB = serverIdOf(b);
        registerThroughTheWindow();
        const QString idOfA = serverIdOf(*this);
        if (registered)
            registered();
        b.startProgram();
        waitConnected(*this);
        waitConnected(b);
        inviteAndAccept(b, idOfB, idOfA);
        return { b, idOfA, idOfB, aliasOf(b, idOfA), aliasOf(*this, idOfB) };
    }
    // The two contacts; this person starts anew (the chat comes back from the database), and
    // both have the chat open with the composer focused.
    Contacts twoContactsInTheChat(const std::function<void()> &registered = {})
    {
        const Contacts contacts = twoContacts(registered);
        endProgram();
        startProgram();
        waitConnected(*this);
        openTheChat(contacts.b, contacts.aliasOfA);
        waitForComposer(contacts.b);
        openTheChat(*this, contacts.aliasOfB);
        waitForComposer(*this);
        return contacts;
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

    // The person pastes the files into the open chat, as a file manager's copy, and sends them.
    void pasteAndSend(ProgramWindow &person, const QStringList &paths)
    {
        copyFiles(person, paths);
        person.activate(*person.report);
        person.keys({ QStringLiteral("ctrl+v") });
        person.waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("attachmentTile") });
        person.keys({ QStringLiteral("Return") });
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

} // namespace vx::test
