// The group profile of the real program: A owns a group with B; from its profile A renames it
// and leaves by the back arrow: the service has the new name, and A's chats list shows it (a
// save only when another page covers the profile would lose it).
#include "peer_driver.h"

#include "model/dto/contact_do.h"

namespace vx::test {
namespace {

class GroupProfileEndToEnd : public WindowEndToEnd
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
    const ScreenReport &clickAndWait(const ScreenReport &shown, const QString &item,
                                     const std::function<bool(const ScreenReport &)> &test,
                                     const std::string &what)
    {
        click(shown, item);
        return waitForPanel(test, what);
    }
    void insertRow(const ContactDO &row)
    {
        const ColumnMap map = row.toMap();
        QStringList columns;
        QStringList marks;
        std::vector<ColumnValue> values;
        for (const QString &column : map.columns()) {
            columns << column;
            marks << QStringLiteral("?");
            values.push_back(map.value(column));
        }
        auto db = Database::open(mainDatabaseOf(home.path()));
        db->execute({ QStringLiteral("INSERT INTO contacts (%1) VALUES (%2)")
                          .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                      values });
    }
    void addPersonToA(const QString &serverId, const QString &alias)
    {
        ContactDO row;
        row.serverId = serverId;
        row.alias = alias;
        row.type = enumText(ContactType::PERSON);
        row.color = QStringLiteral("4278190080");
        insertRow(row);
    }
    // The group on the service and in A's list: A owns it, B is a member.
    QString addGroup(const QString &a)
    {
        gateway::ChatsModel::Chat &chat = gateway.model().chats().create(a, QStringLiteral("Crew"));
        chat.members.append(kB);
        ContactDO row;
        row.serverId = chat.id;
        row.alias = QStringLiteral("Crew");
        row.type = enumText(ContactType::GROUP);
        row.color = QStringLiteral("4278190335");
        row.setInfo(Json { { "admin", a.toStdString() },
                           { "members", Json::array({ a.toStdString(), kB.toStdString() }) },
                           { "moderators", Json::array() },
                           { "invites", Json::array() } });
        insertRow(row);
        return chat.id;
    }
    const ScreenReport &openGroupProfile()
    {
        const ScreenReport &chat = waitForPanel(
            [](const ScreenReport &s) {
                return s.panel == QLatin1String("/conversation")
                    && hasItem(s, QStringLiteral("conversationTitle"));
            },
            "with the group's chat");
        return clickAndWait(
            chat, QStringLiteral("conversationTitle"),
            [](const ScreenReport &s) {
                return s.panel == QLatin1String("/groupProfile")
                    && hasItem(s, QStringLiteral("headerAlias"))
                    && hasItem(s, QStringLiteral("row_notifications"));
            },
            "with the group's profile");
    }
    const QString kB = QStringLiteral("server-b");
};

TEST_F(GroupProfileEndToEnd, TheOwnersRenameSurvivesTheBackArrow)
{
    startDisplay();
    gateway.model().addAccount(QStringLiteral("user-b"), kB);
    registerByDriver();
    const QString a = storedServerId(home.path());
    ASSERT_FALSE(a.isEmpty());
    addPersonToA(kB, QStringLiteral("Bea"));
    const QString group = addGroup(a);
    startProgram();
    waitForPanel(
        [](const ScreenReport &s) {
            return s.route == QLatin1String("/splitView") && !hasItem(s, "statusChip");
        },
        "connected");

    const QString tile = QStringLiteral("chat_") + group;
    ScreenReport shown = waitForPanel([&](const ScreenReport &s) { return hasItem(s, tile); },
                                      "with the group's chat");
    click(shown, tile);
    shown = openGroupProfile();

    // A new name by the header's editor, then straight back.
    shown = clickAndWait(
        shown, QStringLiteral("headerAlias"),
        [](const ScreenReport &s) { return s.focus == QLatin1String("aliasInput"); },
        "with the name being edited");
    keys({ QStringLiteral("ctrl+a") });
    type(shown, QStringLiteral("Harbour"));
    shown = waitForPanel(
        [](const ScreenReport &s) { return hasItem(s, QStringLiteral("aliasField_Harbour")); },
        "with the new name typed");
    shown = clickAndWait(
        shown, QStringLiteral("aliasCheck"),
        [](const ScreenReport &s) { return hasItem(s, QStringLiteral("headerAliasText_Harbour")); },
        "with the name edited");
    shown = clickAndWait(
        shown, QStringLiteral("appbarBack"),
        [](const ScreenReport &s) { return s.panel == QLatin1String("/conversation"); },
        "back in the chat");
    if (!pumpUntil(
            [&] {
                const gateway::ChatsModel::Chat *chat = gateway.model().chats().chat(group);
                return chat && chat->alias == QLatin1String("Harbour");
            },
            60s))
        fail("the service never got the new name");
    waitForPanel(
        [&](const ScreenReport &s) {
            return hasItem(s, QStringLiteral("chatTitle_") + group + QStringLiteral("_Harbour"));
        },
        "with the new name in the chats list");

    endProgram();
}

} // namespace
} // namespace vx::test
