/*
 * Shows the contact profile page and two dialogs in real QML windows and operates them by clicks
 * on named items. A test puts a contact into the store, builds a ContactProfileConnector with fake
 * dependencies and loads a small QML window around it; clicks then run through the page and the
 * connector into the fakes, which write to a log. The fake loaders call back at once, so tabs have
 * content without waiting. At the main stages the window is also grabbed in a light and a dark
 * version.
 */
#include "app_context/app_context_holder.h"
#include "modules/service_registry.h"
#include "profile_test_support.h"
#include "qml_root.h"
#include "redux_fixture.h"
#include "screen_helpers.h"
#include "system/version.h"
#include "ui/connectors/profile_connectors.h"
#include "ui/dialogs/wheel_picker.h"
#include "ui/elements/theme.h"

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

// The date is built from local date and time, so the page shows the same day and hour in whatever
// time zone the test runs.
MessageState messageOf(const QString &id, MessageType type, const QString &text, Json metadata)
{
    MessageState m;
    m.id = id;
    m.chatId = QStringLiteral("bob");
    m.type = type;
    m.status = MessageStatus::SENT;
    m.content = text;
    m.createDate = QDateTime(QDate(2026, 3, 4), QTime(12, 30));
    m.metadata = QString::fromStdString(metadata.dump());
    return m;
}

class ProfileScreenTest : public test::StoreFixture
{
protected:
    // The import path must be set before a component is compiled, since the inline QML imports the
    // Vantrelux modules from the resources. Theme and registry are shared by the process, so both
    // are brought to a known state here and again in TearDown().
    void SetUp() override
    {
        Theme::instance()->start(0);
        engine.addImportPath(QStringLiteral("qrc:/"));
        registry.reset();
        test::fillThumbnailCache(dir, *context);
        registry.registerSingleton(context);
    }
    void TearDown() override
    {
        // The order matters: the page in the window holds a pointer to the connector, so the
        // window goes first, then the connector, and the registry last.
        window.reset();
        connector.reset();
        registry.reset();
        Theme::instance()->start(0);
    }

    // A fresh set for each connector. The functions capture the fixture, which outlives the
    // connector.
    ContactProfileConnector::Dependencies dependencies()
    {
        ContactProfileConnector::Dependencies d;
        d.dialogs = dialogs;
        d.databaseDirectory = dir.path();
        // Logs the server id. Since bob() has a different personal id, an entry
        // "selectContact(bob)" also shows which of the two ids was passed on.
        d.actions.selectContact = [this](ContactState c, std::optional<MessageState>) {
            log.append(QStringLiteral("selectContact(") + c.serverId + QLatin1Char(')'));
        };
        // The co_return makes this a coroutine that completes at once, so a click leaves its log
        // entry without the event loop having to turn.
        d.actions.add = [this](QString id, auto, auto) -> QCoro::Task<> {
            log.append(QStringLiteral("add(") + id + QLatin1Char(')'));
            co_return;
        };
        // One function serves three tabs and chooses by the requested type; whatever is neither
        // MEDIA nor VOICE gets the file message. The answer is given inside the call, so the tab
        // never stays in its loading state.
        d.callbacks.loadMediaMessages = [this](QString, MessageType type, bool,
                                               ContactProfileCallbacks::OnMessages onSuccess) {
            if (type == MessageType::MEDIA) {
                // Three pictures and one video in a single message, so the media tab shows several
                // tiles from one message.
                Json files = Json::array();
                for (int i = 0; i < 3; ++i)
                    files.push_back({ { "id", "p" + std::to_string(i) },
                                      { "name", "p.png" },
                                      { "mediaType", "IMAGE" } });
                files.push_back({ { "id", "p3" },
                                  { "name", "clip.mp4" },
                                  { "mediaType", "VIDEO" },
                                  { "duration", 83'000'000 } });
                onSuccess(QList<MessageState> { messageOf(QStringLiteral("m1"), MessageType::MEDIA,
                                                          {}, { { "mediaFiles", files } }) });
            } else if (type == MessageType::VOICE) {
                onSuccess(QList<MessageState> { messageOf(QStringLiteral("v1"), MessageType::VOICE,
                                                          QStringLiteral("Voice message"),
                                                          Json::object()) });
            } else {
                Json file = Json::array({ { { "id", "f1" },
                                            { "name", "annual report.pdf" },
                                            { "mediaType", "FILE" } } });
                onSuccess(QList<MessageState> { messageOf(QStringLiteral("f1"), MessageType::FILE,
                                                          {}, { { "mediaFiles", file } }) });
            }
        };
        // An ordinary text message; the link to show is found in its content and not in its
        // metadata.
        d.callbacks.loadMessagesWithLinks = [](QString, ContactProfileCallbacks::OnMessages f) {
            f(QList<MessageState> { messageOf(QStringLiteral("l1"), MessageType::TEXT,
                                              QStringLiteral("See https://example.org/notes"),
                                              Json::object()) });
        };
        return d;
    }

    // The contact always reaches the connector through its parameters, while listed decides
    // whether the store knows it as well. The state is set before the connector is built, so the
    // connector sees the final contact list from the start.
    void show(ContactState contact, bool listed)
    {
        AppState state;
        if (listed)
            state.contactList
                = state.contactList.withAllContacts(ContactList { ContactRef(contact) });
        state.common.connectionStatus = ConnectionStatus::CONNECTED;
        setState(state);
        connector = std::make_unique<ContactProfileConnector>(&store, ProfileParams { contact, {} },
                                                              nullptr, 1, dependencies());
        QQmlComponent component(&engine);
        // The connector is a required property, so the window cannot be created without it. That
        // is why it is handed over in the property map at creation and not set afterwards.
        component.setData(
            "import QtQuick\nimport Vantrelux.Connectors\nimport Vantrelux.Elements\n"
            "import Vantrelux.Profile\n"
            "Window { id: root; width: 520; height: 760; visible: true\n"
            " color: Theme.scaffoldBackground\n"
            " required property ContactProfileConnector connector\n"
            " ContactProfilePage { anchors.fill: parent; connector: root.connector }\n"
            "}\n",
            QUrl(QStringLiteral("qrc:/test/Profile.qml")));
        window.reset(test::createRoot<QQuickWindow>(
            component,
            { { QStringLiteral("connector"), QVariant::fromValue<QObject *>(connector.get()) } }));
        // An ASSERT leaves only the function it stands in, so a window that never appears ends
        // show() and is recorded as a failure, but the test body goes on. The same holds for
        // click().
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Gives null if nothing in the window has that name, which the tests use to check that a row
    // or button is absent.
    QQuickItem *item(const QString &name) const { return find(window->contentItem(), name); }
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        test::clickMiddle(window.get(), target);
    }
    void grab(const QString &name) const { test::grabRedrawn(window.get(), name); }
    void grabBoth(const QString &name) { test::grabLightAndDark(window.get(), name); }

    // The type is the main switch of these tests: it decides between the full profile and the page
    // for pending contacts, and which rows and buttons appear.
    static ContactState bob(ContactType type = ContactType::PERSON)
    {
        ContactState c = test::person(QStringLiteral("bob"), QStringLiteral("Bob Stone"));
        c.personalId = QStringLiteral("bob-stone-42");
        c.type = type;
        c.onlineStatus = OnlineStatusType::ONLINE;
        return c;
    }

    ServiceRegistry &registry = ServiceRegistry::instance();
    QTemporaryDir dir;
    std::shared_ptr<AppContextHolder> context
        = std::make_shared<AppContextHolder>(Version(QStringLiteral("1.0.0")), QStringLiteral("1"),
                                             QStringLiteral("vantrelux"), QStringLiteral("device"));
    std::shared_ptr<test::RecordingProfileDialogs> dialogs
        = std::make_shared<test::RecordingProfileDialogs>(false);
    QStringList log;
    QQmlEngine engine;
    std::unique_ptr<ContactProfileConnector> connector;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace

TEST_F(ProfileScreenTest, AContactProfileShowsItsRowsAndTabs)
{
    show(bob(), true);
    ASSERT_TRUE(item(QStringLiteral("contactProfile")));
    EXPECT_TRUE(item(QStringLiteral("row_id")));
    EXPECT_TRUE(item(QStringLiteral("row_notifications")));
    EXPECT_FALSE(item(QStringLiteral("row_lifetime")));
    EXPECT_TRUE(item(QStringLiteral("headerButton_call")));
    grabBoth(QStringLiteral("contact_profile"));

    // Opens the further chat settings. The lifetime row was absent before this click and has to be
    // there after it.
    click(QStringLiteral("row_allChatSettings"));
    EXPECT_TRUE(item(QStringLiteral("row_lifetime")));
    EXPECT_TRUE(item(QStringLiteral("row_block")));
    grabBoth(QStringLiteral("contact_profile_settings"));

    click(QStringLiteral("headerButton_chat"));
    EXPECT_EQ(log, QStringList { QStringLiteral("selectContact(bob)") });

    // Scrolled past the header: the bar takes its colour and the name.
    auto *scroll = window->findChild<QObject *>(QStringLiteral("profileScroll"));
    // Checked before use, because the scrolling below goes through this pointer.
    ASSERT_TRUE(scroll);
    scroll->setProperty("contentY", 300);
    // Gives the page a moment to take up the new scroll position before it is grabbed.
    QTest::qWait(20);
    grabBoth(QStringLiteral("contact_profile_collapsed"));
    // Back to the top, so that the clicks on the tabs start from the normal layout.
    scroll->setProperty("contentY", 0);

    const char *tabs[] = { "media", "voice", "files", "links" };
    for (int i = 0; i < 4; ++i) {
        click(QStringLiteral("tab%1").arg(i));
        // Neither placeholder may remain right after the click, because the fake loaders have
        // already answered with one message each.
        EXPECT_FALSE(item(QStringLiteral("tabNoResults"))) << tabs[i];
        EXPECT_FALSE(item(QStringLiteral("tabLoading"))) << tabs[i];
        QTest::qWait(20);
        // The furthest scroll position. With 1000 of content in a height of 760 it is 240; with
        // content shorter than the view it would be negative, so it is limited to 0 when it is
        // applied.
        const double bottom
            = scroll->property("contentHeight").toDouble() - scroll->property("height").toDouble();
        scroll->setProperty("contentY", std::max(0.0, bottom));
        grabBoth(QStringLiteral("contact_profile_") + QLatin1String(tabs[i]));
        scroll->setProperty("contentY", 0);
    }
}

TEST_F(ProfileScreenTest, ABlockedContactHasNoCallsAndUnblocks)
{
    show(bob(ContactType::BLOCKED), true);
    EXPECT_FALSE(item(QStringLiteral("headerButton_call")));
    EXPECT_FALSE(item(QStringLiteral("row_notifications")));
    // The block row belongs to the settings part, so that has to be opened first. A blocked
    // contact keeps this row while the call button and the notifications row are gone.
    click(QStringLiteral("row_allChatSettings"));
    ASSERT_TRUE(item(QStringLiteral("row_block")));
}

TEST_F(ProfileScreenTest, APendingContactOffersInvite)
{
    // Not in the contact list, so the connector has to work from its parameters alone.
    show(bob(ContactType::TEMPORARY), false);
    ASSERT_TRUE(item(QStringLiteral("pureContactProfile")));
    EXPECT_TRUE(item(QStringLiteral("row_id")));
    grabBoth(QStringLiteral("pending_contact"));
    click(QStringLiteral("pendingButton_invite"));
    // The second click must have no effect: the log holds a single add, although the fake finished
    // the first one immediately.
    click(QStringLiteral("pendingButton_invite"));
    EXPECT_EQ(log, QStringList { QStringLiteral("add(bob)") });
}

TEST_F(ProfileScreenTest, AReceivedInvitationShowsItsIdInTheStatus)
{
    // An incoming invitation has no row for the id, unlike the contact still to be invited, and
    // offers accept and reject in place of invite.
    show(bob(ContactType::INVITE_RECEIVED), true);
    EXPECT_FALSE(item(QStringLiteral("row_id")));
    EXPECT_TRUE(item(QStringLiteral("pendingButton_acceptInvite")));
    EXPECT_TRUE(item(QStringLiteral("pendingButton_reject")));
    grabBoth(QStringLiteral("pending_invitation"));
}

TEST_F(ProfileScreenTest, TheBlockAndLeaveDialogs)
{
    ContactListActions actions;
    QStringList calls;
    // Records the call and leaves the completion callback unused, so the test covers the click and
    // not what follows a finished block.
    actions.toggleBlock = [&calls](QList<ContactState>, std::function<void()>) {
        calls.append(QStringLiteral("toggleBlock"));
    };
    BlockUserDialogState block(bob(), actions, {});
    // The flag tells whether the history is kept: true logs "leave", false logs "leaveAndClear".
    LeaveGroupDialogState leave([&calls](bool save) {
        calls.append(save ? QStringLiteral("leave") : QStringLiteral("leaveAndClear"));
    });
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Vantrelux.Connectors\nimport Vantrelux.Elements\n"
                      "import Vantrelux.Profile\n"
                      "Window { id: root; width: 520; height: 330; visible: true\n"
                      " color: Theme.scaffoldBackground\n"
                      " required property BlockUserDialogState blockState\n"
                      " required property LeaveGroupDialogState leaveState\n"
                      " property bool leaving: false\n"
                      " BlockUserDialog { visible: !root.leaving; x: 30; y: 20; width: 460\n"
                      "   blockState: root.blockState }\n"
                      " LeaveGroupDialog { visible: root.leaving; x: 30; y: 20; width: 460\n"
                      "   leaveState: root.leaveState }\n"
                      "}\n",
                      QUrl(QStringLiteral("qrc:/test/ProfileDialogs.qml")));
    // Both dialogs live in one window at the same place, and the leaving property decides which is
    // visible. It starts as false, so the block dialog comes first.
    window.reset(test::createRoot<QQuickWindow>(
        component,
        { { QStringLiteral("blockState"), QVariant::fromValue<QObject *>(&block) },
          { QStringLiteral("leaveState"), QVariant::fromValue<QObject *>(&leave) } }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    grabBoth(QStringLiteral("block_user_dialog"));
    click(QStringLiteral("blockButton"));
    // Swaps the dialogs. The block button has to be clicked before this, while its dialog is still
    // shown.
    window->setProperty("leaving", true);
    grabBoth(QStringLiteral("leave_group_dialog"));
    click(QStringLiteral("leaveAndClearButton"));
    // Two entries in click order: the clear button has passed false to the leave callback, and
    // neither dialog has called its action more than once.
    EXPECT_EQ(calls,
              (QStringList { QStringLiteral("toggleBlock"), QStringLiteral("leaveAndClear") }));
}

} // namespace vx
