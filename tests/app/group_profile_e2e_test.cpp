// The group profile of the real program with three people: A at the window, B and C as headless
// clients. A makes a group with B, renames it and gives it a picture from its profile and leaves
// by the back arrow: the service and B have the new name and picture. From the members tab A
// makes B a moderator, invites C through the members selector, and removes C by keyboard once C
// joined; B then leaves, and A's members tab loses B. Besides: A's own new avatar, refused by the
// service, leaves the old one in place across a restart.
#include "peer_driver.h"

#include "model/dto/contact_do.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QCryptographicHash>
#include <QImage>

namespace vx::test {
namespace {

class GroupProfileEndToEnd : public WindowEndToEnd
{
protected:
    static bool hasItem(const ScreenReport &shown, const QString &name)
    {
        return shown.items.contains(name);
    }
    const ScreenReport &clickAndWait(const ScreenReport &shown, const QString &item,
                                     const std::function<bool(const ScreenReport &)> &test,
                                     const std::string &what)
    {
        click(shown, item);
        return waitFor(test, what);
    }

    // A person of A's contact list, sharing `key` with A as an accepted invitation leaves it.
    void addPersonToA(const QString &serverId, const QString &alias)
    {
        insertContact(acceptedPerson(serverId, alias, key));
    }
    // A's stored group, once there is one: its id, or empty.
    QString storedGroupOfA()
    {
        auto db = Database::open(mainDatabaseOf(home.path()), true);
        const auto rows = db->query(
            { QStringLiteral("SELECT serverId FROM contacts WHERE type = 'GROUP'"), {} });
        return rows.empty() ? QString() : rows.front().value(u"serverId").text();
    }
    const gateway::ChatsModel::Chat *chatAtService(const QString &id)
    {
        return gateway.model().chats().chat(id);
    }
    void waitAtService(const QString &group,
                       const std::function<bool(const gateway::ChatsModel::Chat &)> &test,
                       const std::string &what)
    {
        if (!pumpUntil(
                [&] {
                    const gateway::ChatsModel::Chat *chat = chatAtService(group);
                    return chat && test(*chat);
                },
                kScreenLimit))
            fail("the service's group never " + what);
    }
    // A picture of one colour, as a file of the test's.
    QString pictureFile(const QString &name, QColor colour)
    {
        QImage image(320, 320, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = home.path() + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!image.save(path))
            fail("no picture file");
        return path;
    }
    // A menu entry chosen: the menu opened on `item` by a secondary click (or a primary one
    // where `primary`), then its row of `command` clicked once it stands still.
    void chooseFromMenu(const QString &item, const QString &command, bool primary = false)
    {
        const ScreenReport &shown = waitForSettled(item);
        if (primary)
            click(shown, item);
        else
            rightClick(shown, item);
        clickSettled(QStringLiteral("menuRow_") + command);
    }
    // The avatar editor over a picked file, accepted as it opens.
    void pickPicture(const QString &file)
    {
        chooseFile(file);
        const ScreenReport &editor = waitForItems({ QStringLiteral("editor_done") });
        click(editor, QStringLiteral("editor_done"));
        waitFor([](const ScreenReport &s) { return !hasItem(s, "avatarEditor"); },
                "without the avatar editor");
    }
    const ScreenReport &openGroupProfile(const QString &group)
    {
        click(waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("navItem1") }),
              QStringLiteral("navItem1"));
        clickSettled(QStringLiteral("chat_") + group);
        waitFor(
            [](const ScreenReport &s) {
                return s.panel == QLatin1String("/conversation")
                    && hasItem(s, QStringLiteral("conversationTitle"));
            },
            "with the group's chat");
        return clickAndWait(
            waitForSettled(QStringLiteral("conversationTitle")),
            QStringLiteral("conversationTitle"),
            [](const ScreenReport &s) {
                return s.panel == QLatin1String("/groupProfile")
                    && hasItem(s, QStringLiteral("headerAlias"))
                    && hasItem(s, QStringLiteral("row_notifications"));
            },
            "with the group's profile");
    }
    void back()
    {
        clickAndWait(
            waitForSettled(QStringLiteral("appbarBack")), QStringLiteral("appbarBack"),
            [](const ScreenReport &s) { return s.panel != QLatin1String("/groupProfile"); },
            "back from the profile");
    }
    // A window tall enough for the group creator and the profile's members. The stored size is
    // not always the one the window comes up with on a fresh display: then the window is resized
    // as a person would.
    void startTallProgram()
    {
        writeLayout(Json { { "windowWidth", 1100 },
                           { "windowHeight", 950 },
                           { "windowLeft", 40 },
                           { "windowTop", 40 },
                           { "windowMaximized", false } });
        startProgram();
        const QString window
            = waitFor([](const ScreenReport &) { return true; }, "showed a window").window;
        const auto tall = [](const QRect &r) {
            return r.width() >= 1000 && r.height() >= 900;
        };
        if (!tall(geometry(window)))
            xdotool({ QStringLiteral("windowsize"), window, QStringLiteral("1100"),
                      QStringLiteral("950") });
        waitForGeometry(window, tall, "grew tall");
    }
    void waitConnected()
    {
        waitFor(
            [](const ScreenReport &s) {
                return s.route == QLatin1String("/splitView") && !hasItem(s, "statusChip");
            },
            "connected");
    }

    // The own profile, through the add-contact dialog given the own id.
    void openOwnProfile(const QString &ownId)
    {
        click(waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("navItem0") }),
              QStringLiteral("navItem0"));
        clickSettled(QStringLiteral("invite"));
        clickSettled(QStringLiteral("addContactField"));
        type(*report, ownId);
        clickSettled(QStringLiteral("dialogMainArea"));
        // The own id is found (the button is off meanwhile): it now opens the own profile.
        pumpFor(1500ms);
        clickSettled(QStringLiteral("dialogMainArea"));
        waitFor(
            [](const ScreenReport &s) {
                return s.panel == QLatin1String("/userProfile")
                    && !hasItem(s, QStringLiteral("addContactDialog"));
            },
            "with the own profile");
    }
    // The own avatar files kept in the data directory, by the SHA-256 of their bytes.
    QStringList ownAvatarFiles()
    {
        QStringList files;
        const QDir data(dataDirectoryOf(home.path()));
        for (const QString &name :
             data.entryList({ QStringLiteral("avatar*") }, QDir::Files, QDir::Name)) {
            QFile file(data.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                files.append(sha256(file.readAll()));
        }
        return files;
    }

    static QString sha256(const QByteArray &bytes)
    {
        return QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

    const QString kScroll = QStringLiteral("profileScroll");
    const QString kB = QStringLiteral("server-b");
    const QString kC = QStringLiteral("server-c");
    const QString key = VantreluxCryptoUtils::generateKey();
    QTemporaryDir homeB;
    QTemporaryDir homeC;
};

TEST_F(GroupProfileEndToEnd, TheOwnerManagesTheGroupFromItsProfile)
{
    startDisplay();
    gateway.model().addAccount(QStringLiteral("user-b"), kB);
    gateway.model().addAccount(QStringLiteral("user-c"), kC);
    registerByDriver();
    const QString a = storedServerId(home.path());
    ASSERT_FALSE(a.isEmpty());
    addPersonToA(kB, QStringLiteral("Bea"));
    addPersonToA(kC, QStringLiteral("Cyd"));
    PeerDriver b(*this, homeB.path(), kB, QStringLiteral("user-b"));
    PeerDriver c(*this, homeC.path(), kC, QStringLiteral("user-c"));
    startTallProgram();
    waitConnected();

    // The group with B, from the contacts page's "New group": Bea is the first person.
    click(waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("navItem0") }),
          QStringLiteral("navItem0"));
    clickSettled(QStringLiteral("groupCreate"));
    clickSettled(QStringLiteral("memberRow"));
    waitForItems({ QStringLiteral("memberPreview") });
    clickSettled(QStringLiteral("dialogMainArea"));
    clickSettled(QStringLiteral("groupName"));
    type(*report, QStringLiteral("Crew"));
    pumpFor(300ms);
    clickSettled(QStringLiteral("dialogMainArea"));
    QString group;
    if (!pumpUntil(
            [&] {
                group = storedGroupOfA();
                return !group.isEmpty();
            },
            kScreenLimit))
        fail("no group was made");
    waitAtService(
        group, [&](const auto &chat) { return chat.invites.contains(kB); }, "invited B");

    // B takes the invitation.
    b.start(QStringLiteral("group-profile-member"), a, key, { QStringLiteral("--target"), group });
    b.waitForLine(QStringLiteral("joined"));
    waitAtService(
        group, [&](const auto &chat) { return chat.members.contains(kB); }, "took B");

    // A new name and picture from the profile, then straight back.
    ScreenReport shown = openGroupProfile(group);
    shown = clickAndWait(
        shown, QStringLiteral("headerAlias"),
        [](const ScreenReport &s) { return s.focus == QLatin1String("aliasInput"); },
        "with the name being edited");
    keys({ QStringLiteral("ctrl+a") });
    type(shown, QStringLiteral("Harbour"));
    shown = waitForItems({ QStringLiteral("aliasField_Harbour") });
    clickAndWait(
        shown, QStringLiteral("aliasCheck"),
        [](const ScreenReport &s) { return hasItem(s, QStringLiteral("headerAliasText_Harbour")); },
        "with the name edited");
    chooseFromMenu(QStringLiteral("avatarMenu"), QStringLiteral("gallery"));
    pickPicture(pictureFile(QStringLiteral("harbour"), QColor(200, 30, 30)));
    waitForItems({ QStringLiteral("headerAvatarImage") });
    back();
    waitAtService(
        group,
        [](const auto &chat) { return chat.alias == QLatin1String("Harbour") && chat.avatarRefId; },
        "took the new name and picture");
    const std::optional<QByteArray> picture
        = gateway.model().avatar(*chatAtService(group)->avatarRefId);
    ASSERT_TRUE(picture);
    EXPECT_EQ(b.waitForLine(QStringLiteral("renamed ")),
              QStringLiteral("renamed Harbour ") + sha256(*picture));
    waitForItems({ QStringLiteral("chatTitle_") + group + QStringLiteral("_Harbour") });

    // The group's picture opens in the viewer from the profile's header.
    openGroupProfile(group);
    clickSettled(QStringLiteral("headerAvatarImage"));
    waitForScreen(QStringLiteral("/mediaViewer"), { QStringLiteral("viewerImage") });
    keys({ QStringLiteral("Escape") });
    waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("headerAvatarImage") });

    // B made a moderator from its row's menu.
    scrollIntoView(QStringLiteral("memberRow_") + kB, kScroll);
    chooseFromMenu(QStringLiteral("memberRow_") + kB, QStringLiteral("makeModerator"));
    waitAtService(
        group, [&](const auto &chat) { return chat.moderators.contains(kB); },
        "made B a moderator");
    b.waitForLine(QStringLiteral("moderator"));

    // C invited through the members selector; the profile closes after the choice.
    click(scrollIntoView(QStringLiteral("inviteToChatRow"), kScroll),
          QStringLiteral("inviteToChatRow"));
    const ScreenReport &selector = waitForSettled(QStringLiteral("selectorRow_") + kC);
    EXPECT_FALSE(hasItem(selector, QStringLiteral("selectorRow_") + kB))
        << "a member was offered again";
    click(selector, QStringLiteral("selectorRow_") + kC);
    waitForItems({ QStringLiteral("selectorCheck") });
    clickAndWait(
        waitForSettled(QStringLiteral("selectorConfirm")), QStringLiteral("selectorConfirm"),
        [](const ScreenReport &s) {
            return !hasItem(s, QStringLiteral("contactSelector"))
                && s.panel != QLatin1String("/groupProfile");
        },
        "with the selector and the profile closed");
    waitAtService(
        group, [&](const auto &chat) { return chat.invites.contains(kC); }, "invited C");
    c.start(QStringLiteral("group-member"), a, key, { QStringLiteral("--target"), group });
    c.waitForLine(QStringLiteral("joined"));
    waitAtService(
        group, [&](const auto &chat) { return chat.members.contains(kC); }, "took C");
    EXPECT_EQ(b.waitForLine(QStringLiteral("added ")), QStringLiteral("added ") + kC);

    // C removed by keyboard alone, once A knows that C joined: Tab to C's row, the menu key,
    // Up to the last entry (Remove) and Return.
    openGroupProfile(group);
    const QString rowOfC = QStringLiteral("memberRow_") + kC;
    activate(waitForSettled(rowOfC));
    tabTo(rowOfC);
    keys({ QStringLiteral("Menu") });
    waitForSettled(QStringLiteral("menuRow_removeMember"));
    keys({ QStringLiteral("Up"), QStringLiteral("Return") });
    waitAtService(
        group, [&](const auto &chat) { return !chat.members.contains(kC); }, "let C go");
    const Json removed = c.finish();
    EXPECT_FALSE(removed.value("members", Json::array()).dump().find(kC.toStdString())
                 != std::string::npos)
        << removed.dump();

    // B leaves on its own; A's members tab loses B's row.
    EXPECT_EQ(b.waitForLine(QStringLiteral("removed ")), QStringLiteral("removed ") + kC);
    b.waitForLine(QStringLiteral("left"));
    const Json left = b.finish();
    EXPECT_EQ(left.value("alias", std::string()), "Harbour") << left.dump();
    waitAtService(
        group, [&](const auto &chat) { return !chat.members.contains(kB); }, "let B go");
    waitFor(
        [&](const ScreenReport &s) {
            return s.panel == QLatin1String("/groupProfile")
                && !hasItem(s, QStringLiteral("memberRow_") + kB)
                && hasItem(s, QStringLiteral("memberRow_") + a);
        },
        "without B among the members");
    endProgram();
}

TEST_F(GroupProfileEndToEnd, ARefusedAvatarUploadKeepsTheOldAvatarAcrossARestart)
{
    startDisplay();
    registerByDriver();
    const QString a = storedServerId(home.path());
    ASSERT_FALSE(a.isEmpty());
    startTallProgram();
    waitConnected();
    const QString upload = QStringLiteral("/api/server/user/avatar");

    // A red avatar, taken by the service.
    openOwnProfile(a);
    chooseFromMenu(QStringLiteral("editMenu"), QStringLiteral("gallery"), true);
    pickPicture(pictureFile(QStringLiteral("red"), QColor(210, 20, 20)));
    waitForItems({ QStringLiteral("carouselPage_0_selected") });
    clickSettled(QStringLiteral("appbarBack"));
    if (!pumpUntil(
            [&] {
                const auto *account = gateway.model().accountByServerId(a);
                return account && !account->avatarRefId.isEmpty() && ownAvatarFiles().size() == 1;
            },
            kScreenLimit))
        fail("the first avatar was never kept");
    const QString firstId = gateway.model().accountByServerId(a)->avatarRefId;
    const QString first = sha256(*gateway.model().avatar(firstId));
    EXPECT_EQ(ownAvatarFiles(), QStringList { first });

    // A blue one, refused.
    const int uploads = gateway.count("POST", upload);
    gateway.fail("POST", upload, gateway::Fault::status(500));
    openOwnProfile(a);
    chooseFromMenu(QStringLiteral("editMenu"), QStringLiteral("gallery"), true);
    pickPicture(pictureFile(QStringLiteral("blue"), QColor(20, 20, 210)));
    waitForItems({ QStringLiteral("carouselPage_0_selected") });
    clickSettled(QStringLiteral("appbarBack"));
    if (!pumpUntil([&] { return gateway.count("POST", upload) > uploads; }, kScreenLimit))
        fail("the second avatar was never sent");
    pumpFor(2s);
    EXPECT_EQ(gateway.model().accountByServerId(a)->avatarRefId, firstId);
    EXPECT_EQ(ownAvatarFiles(), QStringList { first });
    endProgram();

    // After a restart the own profile shows the red one.
    startTallProgram();
    waitConnected();
    openOwnProfile(a);
    const QString page = QStringLiteral("carouselPage_0_selected");
    const ScreenReport &shown = waitForSettled(page);
    const QColor centre = pixel(shown.window, shown.items.value(page));
    EXPECT_GT(centre.red(), 150) << centre.name().toStdString();
    EXPECT_LT(centre.blue(), 100) << centre.name().toStdString();
    EXPECT_EQ(ownAvatarFiles(), QStringList { first });
    endProgram();
}

} // namespace
} // namespace vx::test
