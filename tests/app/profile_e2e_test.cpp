// The contact profile of the real program with a second person: A opens B's profile from the
// chat's header, renames B on this device, sets a one-day self-deleting time and goes back: the
// chats list shows the new name and the contact's row holds the time. A blocks B from the
// profile: B's next text does not reach A's chat; A unblocks B and the text after that does.
// B is a second program in its own window, on a HOME and display of its own; A invited B and B
// accepted, both through their windows, and B writes through its composer.
#include "chat_window_fixture.h"

#include <QUrl>

namespace vx::test {
namespace {

class ProfileEndToEnd : public ChatEndToEnd
{
protected:
    static bool hasItem(const ScreenReport &shown, const QString &name)
    {
        return shown.items.contains(name);
    }
    // Waits for a report that passes `test`, whatever the window's route (the picker and the
    // dialogs are routes of their own over the split view).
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
    const ScreenReport &clickAndWait(const ScreenReport &shown, const QString &item,
                                     const std::function<bool(const ScreenReport &)> &test,
                                     const std::string &what)
    {
        click(shown, item);
        return waitForPanel(test, what);
    }

    // A's stored row of B: alias, type and options.
    struct Row
    {
        QString alias;
        QString type;
        Json options;
    };
    Row rowOfB()
    {
        auto db = Database::open(mainDatabaseOf(home.path()), true);
        const auto rows = db->query(
            { QStringLiteral("SELECT alias, type, options FROM contacts WHERE serverId = ?"),
              { kB } });
        if (rows.empty())
            return {};
        const ColumnValue options = rows.front().value(u"options");
        return { rows.front().value(u"alias").text(), rows.front().value(u"type").text(),
                 options.isText() ? Json::parse(options.text().toStdString(), nullptr, false)
                                  : Json::object() };
    }
    int textsFromB()
    {
        auto db = Database::open(mainDatabaseOf(home.path()), true);
        return int(db->query({ QStringLiteral("SELECT id FROM messages WHERE chatId = ? AND "
                                              "sender = ? AND type = 'TEXT'"),
                               { kB, kB } })
                       .size());
    }
    void waitForRow(const std::function<bool(const Row &)> &test, const std::string &what)
    {
        Row last;
        if (!pumpUntil(
                [&] {
                    last = rowOfB();
                    return test(last);
                },
                60s))
            fail("B's row never " + what + "; it is " + last.alias.toStdString() + " "
                 + last.type.toStdString() + " " + last.options.dump());
    }
    // One text from B, typed into B's composer and sent with Enter; B's own row of it leaves
    // the pending state (on its way to the service, whatever A does with it).
    void sendFromB(ProgramWindow &b, const QString &text)
    {
        b.type(waitForComposer(b), text);
        b.keys({ QStringLiteral("Return") });
        const auto sent = [&] {
            for (const Json &row : messagesOf(b))
                if (contentIs(row, text) && row.value("status", std::string()) != "PENDING")
                    return true;
            return false;
        };
        if (!pumpUntil(sent, 60s))
            b.fail("B's text \"" + text.toStdString() + "\" was never sent");
    }
    // Opens B's profile from the chat's header; the chat is open.
    const ScreenReport &openProfile()
    {
        const ScreenReport &chat = waitForPanel(
            [](const ScreenReport &s) {
                return s.panel == QLatin1String("/conversation")
                    && hasItem(s, QStringLiteral("conversationTitle"));
            },
            "with B's chat");
        return clickAndWait(
            chat, QStringLiteral("conversationTitle"),
            [](const ScreenReport &s) {
                return s.panel == QLatin1String("/contactProfile")
                    && hasItem(s, QStringLiteral("headerAlias"));
            },
            "with B's profile");
    }
    const ScreenReport &scrollTo(const QString &item)
    {
        return scrollIntoView(item, QStringLiteral("profileScroll"));
    }
    const ScreenReport &expandSettings(const ScreenReport &profile)
    {
        return clickAndWait(
            profile, QStringLiteral("row_allChatSettings"),
            [](const ScreenReport &s) { return hasItem(s, QStringLiteral("row_block")); },
            "with all chat settings");
    }

    // B's server id, once B registered.
    QString kB;
};

TEST_F(ProfileEndToEnd, RenameLifetimeBlockAndUnblockFromTheContactProfile)
{
    ProgramWindow &b = addPerson(QStringLiteral("B"));
    startDisplay();
    b.startDisplay();
    b.registerByDriver();
    registerByDriver();
    kB = serverIdOf(b);
    const QString a = serverIdOf(*this);
    startProgram();
    b.startProgram();
    waitConnected(*this);
    waitConnected(b);
    inviteAndAccept(b, kB, a);
    openTheChat(b, aliasOf(b, a));
    sendFromB(b, QStringLiteral("Hello from Bea"));
    // The invitation left A on the contacts page; the chats page holds B's chat.
    click(waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("navItem1") }),
          QStringLiteral("navItem1"));
    const QString tile = QStringLiteral("chat_") + kB;
    ScreenReport shown
        = waitForPanel([&](const ScreenReport &s) { return hasItem(s, tile); }, "with B's chat");
    click(shown, tile);

    // The profile from the chat's header: a new name by the name's own editor.
    shown = openProfile();
    shown = clickAndWait(
        shown, QStringLiteral("headerAlias"),
        [](const ScreenReport &s) { return s.focus == QLatin1String("aliasInput"); },
        "with the name being edited");
    keys({ QStringLiteral("ctrl+a") });
    type(shown, QStringLiteral("Bobby"));
    shown = waitForPanel(
        [](const ScreenReport &s) { return hasItem(s, QStringLiteral("aliasField_Bobby")); },
        "with the new name typed");
    shown = clickAndWait(
        shown, QStringLiteral("aliasCheck"),
        [](const ScreenReport &s) { return hasItem(s, QStringLiteral("headerAliasText_Bobby")); },
        "with the name edited");

    // A self-deleting time of one day: the days wheel one step on.
    shown = expandSettings(shown);
    shown = clickAndWait(
        shown, QStringLiteral("row_lifetime"),
        [](const ScreenReport &s) { return hasItem(s, QStringLiteral("wheel0")); },
        "with the lifetime picker");
    click(shown, QStringLiteral("wheel0"));
    pumpFor(300ms);
    readOutput();
    for (int i = 0; i < 10 && report->focus != QLatin1String("wheel0"); ++i) {
        keys({ QStringLiteral("Tab") });
        pumpFor(300ms);
        readOutput();
    }
    if (report->focus != QLatin1String("wheel0"))
        fail("the days wheel never took the focus");
    keys({ QStringLiteral("Down") });
    pumpFor(500ms);
    shown = clickAndWait(
        shown, QStringLiteral("wheelPickerAccept"),
        [](const ScreenReport &s) { return !hasItem(s, QStringLiteral("wheel0")); },
        "with the picker closed");

    // Back: the edits are saved on leaving.
    shown = clickAndWait(
        shown, QStringLiteral("appbarBack"),
        [](const ScreenReport &s) { return s.panel == QLatin1String("/conversation"); },
        "back in the chat");
    waitForRow(
        [](const Row &row) {
            return row.alias == QLatin1String("Bobby")
                && row.options.value("messagesLifetimeDuration", Json()) == 86400;
        },
        "took the name and the one-day time");
    waitForPanel(
        [&](const ScreenReport &s) {
            return hasItem(s, QStringLiteral("chatTitle_") + kB + QStringLiteral("_Bobby"));
        },
        "with the new name in the chats list");

    // Blocked from the profile: B's next text does not come.
    expandSettings(openProfile());
    shown = scrollTo(QStringLiteral("row_block"));
    shown = clickAndWait(
        shown, QStringLiteral("row_block"),
        [](const ScreenReport &s) { return hasItem(s, QStringLiteral("blockUserDialog")); },
        "with the block question");
    shown = clickAndWait(
        shown, QStringLiteral("blockButton"),
        [](const ScreenReport &s) { return !hasItem(s, QStringLiteral("blockUserDialog")); },
        "with the question closed");
    waitForRow([](const Row &row) { return row.type == QLatin1String("BLOCKED"); },
               "turned BLOCKED");
    const int before = textsFromB();
    sendFromB(b, QStringLiteral("While blocked"));
    pumpFor(5s);
    EXPECT_EQ(textsFromB(), before) << "a blocked contact's text reached the chat";

    // Unblocked from the same row (at once, without a question): the next text comes.
    waitForPanel([](const ScreenReport &s) { return hasItem(s, QStringLiteral("row_block")); },
                 "with the block row");
    shown = scrollTo(QStringLiteral("row_block"));
    click(shown, QStringLiteral("row_block"));
    waitForRow([](const Row &row) { return row.type == QLatin1String("PERSON"); },
               "turned PERSON again");
    sendFromB(b, QStringLiteral("After the unblock"));
    if (!pumpUntil([&] { return textsFromB() == before + 1; }, 60s))
        fail("B's text after the unblock did not come");
    endProgram();
}

} // namespace
} // namespace vx::test
