/*
 * Loads the group, channel and own profile pages and the profile editor into a window and checks
 * them by object name, key presses and mouse clicks. A test fills the store, builds a connector
 * with stubbed inputs, gives it to the holder and shows the page that takes this connector as a
 * required property. State travels from the store through the connector to the page, and what the
 * user does comes back as entries in the call list or the dialog recorder. The window reads from
 * the connector, so it has to be destroyed first, both at the end of a test and when one page
 * replaces another.
 */
#include "app_context/app_context_holder.h"
#include "modules/service_registry.h"
#include "profile_test_support.h"
#include "qml_root.h"
#include "redux_fixture.h"
#include "screen_helpers.h"
#include "system/version.h"
#include "ui/connectors/channel_profile_connectors.h"
#include "ui/connectors/group_profile_connectors.h"
#include "ui/connectors/own_profile_connectors.h"
#include "ui/dialogs/wheel_picker.h"
#include "ui/elements/theme.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vx {

namespace {

using test::find;

// Avatars are passed around as encoded image bytes, so a plain coloured square is encoded to PNG
// in memory and no image file is needed.
QByteArray picture(QColor colour)
{
    QImage image(160, 160, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

Json idList(const QStringList &ids)
{
    // Starts as an array so that an empty list, such as the moderators of a group without any,
    // becomes [] and not null.
    Json list = Json::array();
    for (const QString &id : ids)
        list.push_back(id.toStdString());
    return list;
}

ContactState contactNamed(const QString &id, const QString &alias,
                          ContactType type = ContactType::PERSON)
{
    ContactState c = test::person(id, alias);
    c.type = type;
    c.onlineStatus = OnlineStatusType::ONLINE;
    return c;
}

// A coroutine's parameter is copied into its frame, so the path stays valid while it is suspended.
// A value captured by a coroutine lambda would live in the lambda object instead and could be gone
// by then.
QCoro::Task<std::optional<QString>> directoryOf(QString path)
{
    co_return path;
}

// One window and one connector at a time. The holder owns the connector as a plain QObject, since
// the pages have connectors of different types.
class OtherProfileScreensTest : public test::StoreFixture
{
protected:
    void SetUp() override
    {
        // The theme is a single object for the whole process, so it is put back to the same start
        // before and after each test and one test's change cannot reach the next.
        Theme::instance()->start(0);
        engine.addImportPath(QStringLiteral("qrc:/"));
    }
    void TearDown() override
    {
        // The page's bindings read the connector, so the window goes before the holder.
        window.reset();
        holder.reset();
        Theme::instance()->start(0);
    }

    // Replaces the whole state. The user is "me", and the roles in the tests follow from comparing
    // that id with a group's or channel's admin, so those ids have to match it exactly.
    void prepare(QList<ContactState> contacts, QList<ChannelState> mine = {},
                 QList<ChannelState> subscribed = {})
    {
        AppState state;
        state.user.serverId = QStringLiteral("me");
        state.user.alias = QStringLiteral("Ann Lee");
        state.user.personalId = QStringLiteral("ann-lee-7");
        ContactList all;
        for (const ContactState &c : contacts)
            all.append(ContactRef(c));
        state.contactList = state.contactList.withAllContacts(all);
        for (const ChannelState &c : mine)
            state.channelList.my.append(ChannelRef(c));
        for (const ChannelState &c : subscribed)
            state.channelList.subscriptions.append(ChannelRef(c));
        state.common.connectionStatus = ConnectionStatus::CONNECTED;
        setState(state);
    }
    // Wraps the page in a small window written as QML text, with the connector's type name and the
    // page's name filled in. The type must be that of the object passed, or it cannot be assigned
    // to the property.
    void showPage(const char *type, const char *page, QObject *connector)
    {
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQuick\nimport Vantrelux.Connectors\n"
                                         "import Vantrelux.Elements\nimport Vantrelux.Profile\n"
                                         "Window { id: root; width: 520; height: 860; "
                                         "visible: true\n color: Theme.scaffoldBackground\n"
                                         " required property %1 connector\n"
                                         " %2 { anchors.fill: parent; connector: root.connector }\n"
                                         "}\n")
                              .arg(QLatin1String(type), QLatin1String(page))
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/test/OtherProfile.qml")));
        // A required property has to be given when the object is created, so the connector is
        // handed over here and not set afterwards. Resetting also destroys a window that was still
        // shown.
        window.reset(test::createRoot<QQuickWindow>(
            component, { { QStringLiteral("connector"), QVariant::fromValue(connector) } }));
        // Clicks and key presses need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Gives null for a name that is not on the page, which the tests use to check that a row is
    // absent.
    QQuickItem *item(const QString &name) const { return find(window->contentItem(), name); }
    void grab(const QString &name) const { test::grabRedrawn(window.get(), name); }
    void grabBoth(const QString &name) { test::grabLightAndDark(window.get(), name); }

    // A group of four: `own` is the user's role.
    static ContactState team(const QString &admin, QStringList moderators)
    {
        ContactState g;
        g.serverId = QStringLiteral("g");
        g.alias = QStringLiteral("Harbour crew");
        g.type = ContactType::GROUP;
        g.avatar = picture(QColor(40, 120, 160));
        // The admin and the moderators are also among the members, so they add no rows of their
        // own. Three members and one invited contact make the four.
        g.info = Shared<Json>(Json { { "admin", admin.toStdString() },
                                     { "moderators", idList(moderators) },
                                     { "members", idList({ "bob", "me", "carol" }) },
                                     { "invites", idList({ "dave" }) } });
        g.options = Shared<Json>(Json::object());
        return g;
    }
    void showGroup(const ContactState &group)
    {
        // Must come before the connector is built, because the updateInfo stub below looks the
        // group up in the store. Dave is a temporary contact, matching his place among the
        // invites.
        prepare({ group, contactNamed("bob", "Bob Stone"), contactNamed("carol", "Carol King"),
                  contactNamed("dave", "Dave", ContactType::TEMPORARY) });
        GroupProfileState::Inputs d;
        d.dialogs = dialogs;
        d.editor.addModerators = [this](QStringList ids) {
            calls.append(QStringLiteral("addModerators(") + ids.join(',') + ')');
        };
        d.editor.deleteInvites = [this](QStringList ids) -> QCoro::Task<> {
            calls.append(QStringLiteral("deleteInvites(") + ids.join(',') + ')');
            co_return;
        };
        d.window.selectMembers = [this](SelectMembersParams params) {
            calls.append(QStringLiteral("selectMembers(") + params.presentIds.join(',') + ')');
        };
        // Answers at once with the group as the store has it, so the page has its data without
        // waiting. The group "g" must be in the list, as the found value is used unchecked.
        d.editor.updateInfo = [this](std::function<void(ContactState)> ok, auto) {
            ok(*store.state().contactList.findById(QStringLiteral("g")).value());
        };
        // No navigator is passed, so these tests stay on one page and check actions through the
        // stubs.
        auto *connector = new GroupProfileConnector(&store, ProfileParams { group, {} }, nullptr, 1,
                                                    std::move(d));
        holder.reset(connector);
        showPage("GroupProfileConnector", "GroupProfile", connector);
    }
    void scrollTo(double y)
    {
        auto *scroll = window->findChild<QObject *>(QStringLiteral("profileScroll"));
        ASSERT_TRUE(scroll);
        const double bottom
            = scroll->property("contentHeight").toDouble() - scroll->property("height").toDouble();
        // Keeps the position within the content. With a content height of 1500 and a view of 860,
        // a request for 1000 ends at 640; content shorter than the view gives a negative bottom,
        // which is raised to 0.
        scroll->setProperty("contentY", std::clamp(y, 0.0, std::max(0.0, bottom)));
        QTest::qWait(20);
    }

    QStringList calls;
    QQmlEngine engine;
    std::shared_ptr<test::RecordingProfileDialogs> dialogs
        = std::make_shared<test::RecordingProfileDialogs>(false);
    std::unique_ptr<QObject> holder;
    std::unique_ptr<QQuickWindow> window;
    QTemporaryDir dir;
};

} // namespace

TEST_F(OtherProfileScreensTest, TheGroupProfileOfItsOwnerAndItsMembersTab)
{
    // The user is the admin and Bob a moderator, which leaves Carol as the one plain member whose
    // menu can offer the promotion.
    showGroup(team(QStringLiteral("me"), { QStringLiteral("bob") }));
    ASSERT_TRUE(item(QStringLiteral("groupProfile")));
    EXPECT_TRUE(item(QStringLiteral("row_notifications")));
    EXPECT_TRUE(item(QStringLiteral("inviteToChatRow")));
    EXPECT_TRUE(item(QStringLiteral("memberRow_me")));
    EXPECT_TRUE(item(QStringLiteral("memberRow_dave")));
    grabBoth(QStringLiteral("group_profile_owner"));
    scrollTo(1000);
    grabBoth(QStringLiteral("group_profile_members"));

    // By keyboard alone: Tab reaches the invite row and the rows with a menu; the menu key opens
    // a row's menu, the arrows and Return choose.
    const auto tabInto = [&](const QString &row) {
        // The limit ends the search when Tab cannot reach the row, so the test fails instead of
        // running on for ever.
        for (int presses = 0; presses < 60; ++presses) {
            QTest::keyClick(window.get(), Qt::Key_Tab);
            // Focus may sit on an item inside the row, so the parents are searched as well.
            for (QQuickItem *at = window->activeFocusItem(); at; at = at->parentItem())
                if (at->objectName() == row)
                    return true;
        }
        return false;
    };
    ASSERT_TRUE(tabInto(QStringLiteral("inviteToChatRow")));
    QTest::keyClick(window.get(), Qt::Key_Return);
    // The ids already in the group are passed along, the invited one included.
    EXPECT_EQ(calls, QStringList { QStringLiteral("selectMembers(me,bob,carol,dave)") });
    ASSERT_TRUE(tabInto(QStringLiteral("memberRow_dave")));
    QTest::keyClick(window.get(), Qt::Key_Menu);
    QTest::qWait(50);
    EXPECT_TRUE(item(QStringLiteral("menuRow_addUser")));
    EXPECT_TRUE(item(QStringLiteral("menuRow_removeInvite")));
    // Two steps down from the freshly opened menu reach the removal, as the logged call confirms.
    QTest::keyClick(window.get(), Qt::Key_Down);
    QTest::keyClick(window.get(), Qt::Key_Down);
    QTest::keyClick(window.get(), Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(calls.last(), QStringLiteral("deleteInvites(dave)"));
    // Empties the list so that the exact comparison after Carol's menu covers that action alone.
    calls.clear();

    // Carol's menu by a secondary click: its second entry makes her a moderator.
    QQuickItem *carol = item(QStringLiteral("memberRow_carol"));
    ASSERT_TRUE(carol);
    // Test clicks are placed in window coordinates, so the centre of the row is mapped from its
    // own coordinates first. The row must be scrolled into view.
    QTest::mouseClick(
        window.get(), Qt::RightButton, {},
        carol->mapToScene(QPointF(carol->width() / 2, carol->height() / 2)).toPoint());
    QTest::qWait(50);
    QList<QQuickItem *> rows;
    // A std::function, because the lambda calls itself by name. Items are gathered in tree order,
    // which makes rows[1] the second entry, and hidden menu rows are skipped.
    const std::function<void(QQuickItem *)> collect = [&](QQuickItem *at) {
        if (at->objectName().startsWith(QLatin1String("menuRow_")) && at->isVisible())
            rows.append(at);
        for (QQuickItem *child : at->childItems())
            collect(child);
    };
    collect(window->contentItem());
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[1]->objectName(), QStringLiteral("menuRow_makeModerator"));
    QTest::mouseClick(
        window.get(), Qt::LeftButton, {},
        rows[1]->mapToScene(QPointF(rows[1]->width() / 2, rows[1]->height() / 2)).toPoint());
    QTest::qWait(50);
    EXPECT_EQ(calls, QStringList { QStringLiteral("addModerators(carol)") });
    scrollTo(0);
    // The cast is unchecked and relies on showGroup() having put this very type into the holder.
    auto *profile = static_cast<GroupProfileConnector *>(holder.get())->profile();
    profile->expandSettings();
    QTest::qWait(20);
    EXPECT_TRUE(item(QStringLiteral("leaveRow")));
    grabBoth(QStringLiteral("group_profile_owner_settings"));
}

TEST_F(OtherProfileScreensTest, TheGroupProfileOfAPlainMember)
{
    // Bob is the admin and there are no moderators, so the user is left with the plain member role
    // and the invite row is missing.
    showGroup(team(QStringLiteral("bob"), {}));
    auto *profile = static_cast<GroupProfileConnector *>(holder.get())->profile();
    EXPECT_EQ(profile->userStatus(), MemberType::MEMBER);
    EXPECT_FALSE(item(QStringLiteral("inviteToChatRow")));
    profile->expandSettings();
    QTest::qWait(20);
    grabBoth(QStringLiteral("group_profile_member"));
}

TEST_F(OtherProfileScreensTest, ChannelProfilesOwnAndOthers)
{
    ChannelState channel;
    channel.id = QStringLiteral("harbour-news");
    channel.alias = QStringLiteral("Harbour news");
    channel.description = QStringLiteral("Ships, tides and the fish market, every morning.");
    channel.category = QStringLiteral("news");
    channel.languageCode = QStringLiteral("en");
    // Long enough to need two separators, 1'234'567, while the posts, 4'321, need one.
    channel.subscribersCount = 1234567;
    channel.postsCount = 4321;
    // The admin id alone turns this channel from someone else's into the user's own later in the
    // test.
    channel.admin = QStringLiteral("bob");
    channel.type = ChannelType::COMMON;
    channel.avatar = picture(QColor(200, 120, 40));
    ChannelProfileState::Inputs d;
    d.dialogs = dialogs;
    d.channelsWebViewUrl = QStringLiteral("https://channels.example/");
    // Maps the ids stored in the channel to titles: the category "news" is shown as "News".
    d.sources.filters = [](QString) -> QCoro::Task<std::optional<ChannelFilterParams>> {
        ChannelFilterParams p;
        p.categories.insert(QStringLiteral("news"), QStringLiteral("News"));
        p.categories.insert(QStringLiteral("sport"), QStringLiteral("Sport"));
        p.languages.insert(QStringLiteral("en"), QStringLiteral("English"));
        co_return p;
    };
    d.sources.userAlias = [](QString) -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("Bob Stone");
    };
    d.callbacks.loadLinks = [](QString, std::function<void(QList<PostState>)> done) {
        PostState post;
        post.id = QStringLiteral("p1");
        post.content = QStringLiteral("Tide tables: https://example.org/tides");
        done({ post });
    };

    // Someone else's channel, subscribed.
    prepare({}, {}, { channel });
    // The inputs are copied and not moved, since the second connector is built from them too.
    auto *others = new ChannelProfileConnector(&store, channel, nullptr, 1, d);
    holder.reset(others);
    showPage("ChannelProfileConnector", "ChannelProfile", others);
    // Gives the author's alias and the filters, both delivered by coroutines, time to arrive.
    QTest::qWait(20);
    EXPECT_TRUE(item(QStringLiteral("leaveChannelButton")));
    EXPECT_EQ(others->profile()->info(), QStringLiteral("Subscribers: 1'234'567, Posts: 4'321"));
    EXPECT_EQ(others->profile()->authorAlias(), QStringLiteral("Bob Stone"));
    EXPECT_FALSE(others->profile()->isEditable());
    grabBoth(QStringLiteral("channel_profile_others"));
    // The id's second button shares the channel's link.
    QQuickItem *share = item(QStringLiteral("titledAction_share_24"));
    ASSERT_TRUE(share);
    QTest::mouseClick(
        window.get(), Qt::LeftButton, {},
        share->mapToScene(QPointF(share->width() / 2, share->height() / 2)).toPoint());
    EXPECT_EQ(dialogs->shared, QStringList { channel.id });

    // One's own.
    channel.admin = QStringLiteral("me");
    prepare({}, { channel });
    auto *own = new ChannelProfileConnector(&store, channel, nullptr, 1, d);
    // The window still shows the old connector, and resetting the holder deletes that one. So the
    // window goes first, although the new connector already exists.
    window.reset();
    holder.reset(own);
    showPage("ChannelProfileConnector", "ChannelProfile", own);
    QTest::qWait(20);
    EXPECT_FALSE(item(QStringLiteral("row_main")));
    EXPECT_TRUE(own->profile()->isEditable());
    EXPECT_EQ(own->profile()->categoryTitle(), QStringLiteral("News"));
    own->profile()->toggleDescriptionEditing(true);
    QTest::qWait(20);
    EXPECT_TRUE(item(QStringLiteral("descriptionInput")));
    grabBoth(QStringLiteral("channel_profile_own"));
}

TEST_F(OtherProfileScreensTest, TheOwnProfileWithThreeAvatarsAndTheEditor)
{
    prepare({});
    AppState state = store.state();
    state.user.avatar = picture(QColor(60, 140, 90));
    setState(state);
    UserProfileState::Inputs d;
    const QString path = dir.path();
    // Captures the path by value and passes it on, so the directory can be asked for at any time
    // while the connector lives.
    d.directory = [path] {
        return directoryOf(path);
    };
    d.avatarsOf = [](QString) {
        return QList<CarouselItemEntity> { { QStringLiteral("a3"), picture(QColor(60, 140, 90)) },
                                           { QStringLiteral("a2"), picture(QColor(160, 60, 90)) },
                                           { QStringLiteral("a1"), picture(QColor(90, 60, 160)) } };
    };
    auto *own = new UserProfileConnector(&store, nullptr, 1, d);
    holder.reset(own);
    showPage("UserProfileConnector", "UserProfile", own);
    QTest::qWait(20);
    EXPECT_TRUE(item(QStringLiteral("carouselPage_0_selected")));
    // Pages count from 0, so three pictures fill 0 to 2 and page 3 lies beyond them.
    EXPECT_TRUE(item(QStringLiteral("carouselPage_3")));
    grabBoth(QStringLiteral("own_profile"));

    ProfileEditorState::Inputs e;
    e.dialogs = dialogs;
    e.directory = [path] {
        return directoryOf(path);
    };
    auto *editor = new ProfileEditorConnector(&store, nullptr, 1, e);
    // Again the old window goes before the connector it shows.
    window.reset();
    holder.reset(editor);
    showPage("ProfileEditorConnector", "ProfileEditor", editor);
    QTest::qWait(20);
    EXPECT_TRUE(item(QStringLiteral("trashButton")));
    grabBoth(QStringLiteral("profile_editor"));
    editor->editor()->copyId();
    // The copied text is the personal id and not the server id "me".
    EXPECT_EQ(dialogs->copied, QStringList { QStringLiteral("ann-lee-7") });
}

} // namespace vx
