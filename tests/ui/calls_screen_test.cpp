// The call status bar, the counters, the dial pad and the phone input on screen, in a light and
// a dark theme.
#include "qml_root.h"
#include "recording_services.h"
#include "redux_fixture.h"
#include "ui/calls/call_elements.h"
#include "ui/calls/phone_number_input.h"
#include "ui/connectors/call_connectors.h"
#include "ui/elements/theme.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace vx {
namespace {

// Puts the status bar of a running call, a row of counters, a file name, time bubbles, a phone
// input and a dial pad into one window and tests them together. SetUp fills the call state before
// it creates the connector, the pad model and the phone model, and hands these to the QML as
// required properties. Clicks travel from the items to the models: a pad key is appended to the
// phone number, while the bar's buttons act on the call manager. The single test then changes the
// theme and the call state under the same window, so it also shows that the items follow later
// changes.
class CallsScreenTest : public test::StoreFixture
{
protected:
    void SetUp() override
    {
        Theme::instance()->start(0);
        // 754 seconds are 12 minutes and 34 seconds, which the test expects as "00:12:34".
        calls->duration = std::chrono::seconds(754);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QList<ContactState> members;
        for (const char *alias : { "Ann Lee", "Bob", "Cy" }) {
            ContactState c;
            // The alias doubles as the server id, which keeps the three members distinct.
            c.serverId = QString::fromLatin1(alias);
            c.alias = c.serverId;
            members << c;
        }
        ContactState own;
        own.serverId = QStringLiteral("me");
        calls->state().initCall({ .callType = CallType::AUDIO,
                                  .contacts = members,
                                  .callState = CallState::CALL_IN_PROGRESS,
                                  .memberStatus = CallMemberStatus::ACTIVE,
                                  .ownContact = own });
        bar = std::make_unique<CallStatusBarConnector>(&store, calls);
        // Each key of the pad reports back through this function, so the pad knows nothing of the
        // phone input. It captures the fixture, which therefore has to outlive the pad.
        pad = std::make_unique<DialPadModel>(
            CallDialPad::getEntities([this](QString key) { phone.appendKey(key); }));
        // The region decides how a number without a country code is read, so it is set before the
        // number is entered.
        phone.setRegion(QStringLiteral("DE"));
        phone.setInput(QStringLiteral("030123"));
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport Vantrelux.Calls\nimport Vantrelux.Connectors\n"
            "import Vantrelux.Elements\n"
            "Window {\n id: root; width: 380; height: 560; visible: true\n"
            " color: Theme.scaffoldBackground\n"
            " required property CallStatusBarConnector bar\n required property DialPadModel pad\n"
            " required property PhoneNumberInput phone\n"
            " Column {\n  width: parent.width; spacing: 12\n"
            "  CallStatusBar { connector: root.bar; width: root.width }\n"
            "  Row { x: 12; spacing: 10\n"
            "   NotificationCounter { objectName: \"count150\"; count: 150 }\n"
            "   NotificationCounter { objectName: \"count3\"; count: 3 }\n"
            "   NotificationCounter { objectName: \"countMuted\"; count: 7; active: false }\n"
            "   NotificationCounter { objectName: \"countInvite\"; count: -2 }\n"
            "   NotificationCounter { objectName: \"countMarked\"; count: -1 }\n"
            "   NotificationCounter { objectName: \"countZero\"; count: 0 }\n"
            "  }\n"
            "  Row { x: 12; spacing: 12\n"
            "   FileName { width: 140; name: \"a rather long report of the year.final.pdf\" }\n"
            "   TimeBubble { text: \"12:04\"; Icon { name: \"check_20\"; color: \"white\" } }\n"
            "   TimeBubble { objectName: \"emptyBubble\" }\n"
            "  }\n"
            "  PhoneInput { x: 12; width: root.width - 24; input: root.phone }\n"
            "  DialPad { x: (root.width - width) / 2; model: root.pad }\n"
            " }\n}\n",
            QUrl(QStringLiteral("qrc:/test/Calls.qml")));
        // The three required properties need their values at creation. They are passed as plain
        // QObject pointers, and the fixture keeps ownership of the objects.
        window.reset(test::createRoot<QQuickWindow>(
            component,
            { { QStringLiteral("bar"), QVariant::fromValue<QObject *>(bar.get()) },
              { QStringLiteral("pad"), QVariant::fromValue<QObject *>(pad.get()) },
              { QStringLiteral("phone"), QVariant::fromValue<QObject *>(&phone) } }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The test ends on another theme index, and the theme instance is shared by the whole process.
    void TearDown() override { Theme::instance()->start(0); }

    // Also the items of repeaters, which are no QObject children of the window.
    QQuickItem *item(const QString &name) const { return find(window->contentItem(), name); }
    // Searches depth first and returns the first match, or null. Hidden items are found too, which
    // the end of the test relies on when it asks for isVisible.
    static QQuickItem *find(QQuickItem *from, const QString &name)
    {
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = find(child, name))
                return found;
        }
        return nullptr;
    }
    // Here the caller gives the whole file name with its ending, because one test saves several
    // themes.
    void grab(const QString &name) const
    {
        const QString dir = QDir::current().absoluteFilePath(QStringLiteral("screens"));
        QDir().mkpath(dir);
        EXPECT_TRUE(window->grabWindow().save(dir + QLatin1Char('/') + name));
    }
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        QTest::mouseClick(
            window.get(), Qt::LeftButton, {},
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }

    // The window is declared last and so is destroyed first, before the models its items are bound
    // to and before the engine.
    QQmlEngine engine;
    std::shared_ptr<test::RecordingCallManager> calls
        = std::make_shared<test::RecordingCallManager>();
    std::unique_ptr<CallStatusBarConnector> bar;
    std::unique_ptr<DialPadModel> pad;
    PhoneNumberInput phone;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(CallsScreenTest, StatusBarCountersAndDialPad)
{
    EXPECT_EQ(item(QStringLiteral("callStatusBar"))->height(), 50);
    // Of the three contacts the first is named and the other two are counted. The own user is not
    // part of the number.
    EXPECT_EQ(item(QStringLiteral("callMembers"))->property("text").toString(),
              QStringLiteral("Ann Lee + 2 members"));
    EXPECT_EQ(item(QStringLiteral("callTimer"))->property("text").toString(),
              QStringLiteral("00:12:34"));
    EXPECT_TRUE(item(QStringLiteral("microphoneButton"))->isVisible());
    // A count of zero takes no room in the row, while the negative count -2 still gets a badge of
    // normal width.
    EXPECT_EQ(item(QStringLiteral("countZero"))->width(), 0);
    EXPECT_EQ(item(QStringLiteral("countInvite"))->width(), 20);
    EXPECT_GT(item(QStringLiteral("count150"))->width(), 20) << "the number in full";
    EXPECT_EQ(item(QStringLiteral("emptyBubble"))->width(), 0);
    // Only the part after the last dot counts as the ending: "year.final.pdf" gives ".pdf". The
    // ending keeps its place within the 140 of the whole name, so the base gets less than that.
    EXPECT_EQ(item(QStringLiteral("fileNameExtension"))->property("text").toString(),
              QStringLiteral(".pdf"));
    EXPECT_LT(item(QStringLiteral("fileNameBase"))->width(), 140) << "the base name is cut";
    grab(QStringLiteral("calls_light.png"));

    // The microphone, the keys and the end button.
    click(QStringLiteral("microphoneButton"));
    EXPECT_TRUE(calls->state().value().isMicrophoneMuted);
    click(QStringLiteral("dialButton_4"));
    click(QStringLiteral("dialButton_5"));
    // The two keys turn 030123 into 03012345. In the international form the leading zero gives way
    // to +49, and the display form sets the area code 030 apart.
    EXPECT_EQ(phone.e164(), QStringLiteral("+493012345"));
    EXPECT_EQ(phone.text(), QStringLiteral("030 12345"));
    click(QStringLiteral("endCallButton"));
    EXPECT_EQ(calls->count(QStringLiteral("hangup")), 1);

    Theme::instance()->setThemeIndex(1);
    // Gives the window time to repaint in the new theme before the picture is taken.
    QTest::qWait(50);
    grab(QStringLiteral("calls_dark.png"));
    // A gradient theme: the active counters take its gradient.
    Theme::instance()->setThemeIndex(31);
    QTest::qWait(50);
    grab(QStringLiteral("calls_dark_gradient.png"));

    // While dialling only the end button shows.
    calls->state().setCallState(CallState::DIAL);
    // The item still exists and is merely hidden, so this call on it is valid. The same window is
    // used as before, which shows that the bar follows the state.
    EXPECT_FALSE(item(QStringLiteral("microphoneButton"))->isVisible());
    EXPECT_FALSE(item(QStringLiteral("callTimer"))->isVisible());
}

} // namespace
} // namespace vx
