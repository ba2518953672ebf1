// The call screen, its member tiles and the call dialogs on screen, in a light and a dark theme:
// dialling, ringing, a one-to-one video call, a group of seven, the call-back requests, the
// device panel and the screen chooser.
#include "qml_root.h"
#include "recording_services.h"
#include "redux_fixture.h"
#include "ui/connectors/audio_devices.h"
#include "ui/connectors/call_member_expanded.h"
#include "ui/connectors/call_screen_connectors.h"
#include "ui/connectors/callback_requests.h"
#include "ui/connectors/screen_share_sources.h"
#include "ui/elements/theme.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace std::chrono_literals;

ContactState person(int i, const char *alias)
{
    ContactState c;
    c.serverId = QStringLiteral("m%1").arg(i);
    c.alias = QString::fromUtf8(alias);
    // Each index gives its own opaque colour. For i = 1 the sum is 0x3A6EA5 + 0x1F3D11 = 0x59ABB6,
    // so the colour is 0xFF59ABB6. Up to i = 6, the highest used here, the sum stays within 24
    // bits (0xF5DD0B).
    c.color = 0xFF000000u | (0x3A6EA5u + 0x1F3D11u * quint32(i));
    return c;
}

// A picture in place of a camera: a gradient with the member's name, handed to the sink once.
QVideoFrame pictureFrame(const QString &text, QColor colour)
{
    // The pixel format is the same as the video frame's below, so the rows can be copied as bytes
    // without converting them.
    QImage image(320, 240, QImage::Format_RGBA8888);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 320, 240);
    gradient.setColorAt(0, colour);
    gradient.setColorAt(1, colour.darker(250));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Noto Sans"), 22));
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    // Painting has to be finished before the pixels are read with constScanLine.
    painter.end();
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_RGBA8888));
    // The frame's memory can be reached through bits() only while it is mapped, and the mapping is
    // given up before the frame goes to a sink.
    frame.map(QVideoFrame::WriteOnly);
    // Copied row by row because the frame may pad its lines: an image row is 320 * 4 = 1280 bytes,
    // while bytesPerLine of the frame can be more.
    for (int y = 0; y < image.height(); ++y)
        memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y),
               size_t(image.bytesPerLine()));
    frame.unmap();
    return frame;
}

// A renderer without any stream behind it. It answers a sink with one finished picture, so a test
// can tell from sinks whether the view really connected its video output.
class PictureRenderer : public VideoRenderer
{
public:
    PictureRenderer(QString text, QColor colour)
        : _text(std::move(text))
        , _colour(colour)
    {
    }
    void initialize() override { }
    void setStream(StreamPtr) override { }
    StreamPtr stream() const override { return nullptr; }
    // Follows the number of sinks, so it is 0 until a view has attached one and above 0 from then
    // on.
    qint64 frameCount() const override { return sinks; }
    void dispose() override { }
    void setVideoSink(QVideoSink *sink) override
    {
        // A null sink takes a picture nowhere and is not counted, so sinks holds real attachments
        // only.
        if (!sink)
            return;
        ++sinks;
        sink->setVideoFrame(pictureFrame(_text, _colour));
    }
    int sinks = 0;

private:
    QString _text;
    QColor _colour;
};

// Hands out the renderers a test has put into videos, keyed by the member's server id: "me" for
// the own camera, "m1" for the first contact.
class VideoCallManager : public test::RecordingCallManager
{
public:
    QHash<QString, RendererPtr> renderers() const override { return videos; }
    QHash<QString, RendererPtr> videos;
};

class CallScreenTest : public test::StoreFixture, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        // Light and dark of the first colour.
        Theme::instance()->start(GetParam());
        // Lets the engine find the Vantrelux modules that the QML text in show imports from the
        // application's resources.
        engine.addImportPath(QStringLiteral("qrc:/"));
    }
    void TearDown() override
    {
        // The window goes before the theme is set back, so it does not redraw for a theme change.
        // The theme is one instance for the whole process, and index 0 is what the next test
        // finds.
        window.reset();
        Theme::instance()->start(0);
    }
    const char *themeName() const { return GetParam() % 2 ? "dark" : "light"; }

    // Starts a call in the given state with one status for all contacts; a test that needs members
    // in different states changes them afterwards with setMemberState. The own contact is always
    // "me" and is also the admin. Without a caller the callerId stays empty, as in the tests where
    // the user is the one calling.
    void initCall(CallType type, CallState state, QList<ContactState> contacts,
                  CallMemberStatus status, std::optional<QString> caller = std::nullopt)
    {
        ContactState own;
        own.serverId = QStringLiteral("me");
        own.alias = QStringLiteral("Me");
        // The manager keeps a type of its own next to the one in the state, so both get the same
        // value.
        calls->type = type;
        calls->state().initCall({ .callType = type,
                                  .callerId = caller,
                                  .contacts = contacts,
                                  .callState = state,
                                  .memberStatus = status,
                                  .ownContact = own,
                                  .adminId = QStringLiteral("me") });
    }
    // Wraps the body in a Window and hands it the object as the required property subject, which
    // the body reaches as root.subject. The caller keeps ownership of the object and has to keep
    // it alive as long as the window. It returns void because the ASSERT macros return from the
    // function without a value.
    void show(const QByteArray &body, QObject *object, int width = 900, int height = 640)
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vantrelux.Calls\nimport Vantrelux.Connectors\n"
                          "import Vantrelux.Elements\n"
                          "Window {\n id: root; visible: true\n color: Theme.scaffoldBackground\n"
                          " required property QtObject subject\n"
                              + body + "\n}\n",
                          QUrl(QStringLiteral("qrc:/test/CallScreen.qml")));
        // A required property must have its value when the object is created, so subject cannot be
        // set afterwards. The size comes the same way, and the first layout already uses it.
        window.reset(test::createRoot<QQuickWindow>(
            component,
            { { QStringLiteral("subject"), QVariant::fromValue(object) },
              { QStringLiteral("width"), width },
              { QStringLiteral("height"), height } }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Lets the event loop run a little longer after the exposure, for layouts and delegates
        // that are finished later than the first frame.
        QTest::qWait(50);
    }
    void showCallScreen()
    {
        connector = std::make_unique<CallDialogConnector>(&store, calls);
        show("CallDialog { anchors.fill: parent; connector: root.subject }", connector.get());
    }
    // Gives the matching visible items depth first, a parent before its children, so tests can
    // compare counts as well as the order of texts.
    QList<QQuickItem *> visible(const QString &name) const
    {
        QList<QQuickItem *> out;
        collect(window->contentItem(), name, out);
        return out;
    }
    static void collect(QQuickItem *from, const QString &name, QList<QQuickItem *> &out)
    {
        // A hidden item ends the search of its whole branch. Nothing is lost by that, because
        // isVisible is also false for the children of a hidden item.
        if (!from->isVisible())
            return;
        if (from->objectName() == name)
            out << from;
        // Walks the visual children, which include the delegates of repeaters; a search over
        // QObject children would miss those.
        for (QQuickItem *child : from->childItems())
            collect(child, name, out);
    }
    // Null means that the item is missing or hidden, so EXPECT_FALSE(item(...)) passes for both.
    QQuickItem *item(const QString &name) const
    {
        const QList<QQuickItem *> found = visible(name);
        return found.isEmpty() ? nullptr : found.first();
    }
    QString textOf(const QString &name) const
    {
        QQuickItem *found = item(name);
        // The marker keeps a missing or hidden item apart from one that is shown with an empty
        // text.
        return found ? found->property("text").toString() : QStringLiteral("<none>");
    }
    // Presses the middle of the item, converted to scene coordinates, so the click passes through
    // the window's normal event delivery and can be caught by anything lying on top.
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        QTest::mouseClick(
            window.get(), Qt::LeftButton, {},
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    // Writes for instance screens/call_video_dark.png below the current directory. A picture of
    // the same name is overwritten, and nothing is compared with it here.
    void grab(const QString &screen) const
    {
        const QString dir = QDir::current().absoluteFilePath(QStringLiteral("screens"));
        QDir().mkpath(dir);
        EXPECT_TRUE(window->grabWindow().save(
            QStringLiteral("%1/%2_%3.png").arg(dir, screen, QLatin1String(themeName()))));
    }

    // Members are destroyed from the last to the first: the window before the connector it is
    // bound to, and the engine after everything made with it.
    QQmlEngine engine;
    std::shared_ptr<VideoCallManager> calls = std::make_shared<VideoCallManager>();
    std::unique_ptr<CallDialogConnector> connector;
    std::unique_ptr<QQuickWindow> window;
};

TEST_P(CallScreenTest, DiallingShowsTheOutgoingTitleAndTheDots)
{
    initCall(CallType::VIDEO, CallState::DIAL, { person(1, "Bea Novak") }, CallMemberStatus::DIAL);
    calls->state().toggleCamera();
    calls->state().toggleCamera();
    showCallScreen();
    EXPECT_EQ(textOf("callTopText"), "Outgoing video call");
    EXPECT_EQ(textOf("callStatusText"), "End-to-end encrypted");
    EXPECT_TRUE(item("animatedDial"));
    EXPECT_FALSE(item("acceptButton"));
    EXPECT_EQ(item("callButtonsBar")->width(), 350);
    grab(QStringLiteral("call_dialling"));
}

TEST_P(CallScreenTest, AnIncomingCallRingsWithTheHandsetAndOffersAccept)
{
    initCall(CallType::AUDIO, CallState::INCOMING_CALL, { person(1, "Bea Novak") },
             CallMemberStatus::INCOMING_DIAL, QStringLiteral("m1"));
    showCallScreen();
    EXPECT_EQ(textOf("callTopText"), "Incoming call");
    EXPECT_EQ(textOf("callStatusText"), "Incoming call");
    EXPECT_TRUE(item("animatedCalling"));
    ASSERT_TRUE(item("acceptButton"));
    // Wider than the 350 of the dialling test, where there is no accept button.
    EXPECT_EQ(item("callButtonsBar")->width(), 410);
    grab(QStringLiteral("call_incoming"));
    click(QStringLiteral("acceptButton"));
    click(QStringLiteral("hangupButton"));
    // Looks at the last recorded call only, so whatever accepting recorded before it does not
    // matter.
    EXPECT_EQ(calls->calls.last(), "hangup");
}

TEST_P(CallScreenTest, AOneToOneVideoCallShowsBothVideosAndTheTimer)
{
    // 247 seconds are 4 minutes and 7 seconds. The check below compares just the start "0:04:0",
    // so the timer may tick on to 0:04:09 while the window opens.
    calls->duration = 247s;
    initCall(CallType::VIDEO, CallState::CALL_IN_PROGRESS, { person(1, "Bea Novak") },
             CallMemberStatus::ACTIVE);
    auto theirs = std::make_shared<PictureRenderer>("Bea's camera", QColor(0x2E7D6B));
    auto own = std::make_shared<PictureRenderer>("My camera", QColor(0x5B5FA8));
    calls->videos.insert("m1", theirs);
    calls->videos.insert("me", own);
    calls->state().addVideoTrack("m1");
    // The camera is toggled only when none is on, as a further toggle would not leave a running
    // one as it is.
    if (calls->state().value().cameraType == CameraType::NONE)
        calls->state().toggleCamera();
    showCallScreen();
    EXPECT_EQ(visible("memberVideo").size(), 2);
    // At least one, not exactly one: a view may attach its sink again while it is being laid out.
    EXPECT_GE(theirs->sinks, 1);
    EXPECT_GE(own->sinks, 1);
    EXPECT_TRUE(textOf("callTimer").startsWith("0:04:0")) << textOf("callTimer").toStdString();
    // The marker comes from textOf: during a running one-to-one call the status line is not there
    // to be read.
    EXPECT_EQ(textOf("callStatusText"), "<none>");
    grab(QStringLiteral("call_video"));
}

TEST_P(CallScreenTest, AGroupOfSevenFillsTheGridAndTheSideList)
{
    const char *names[]
        = { "Bea Novak", "Carl Ito", "Dana Peres", "Emil Hahn", "Fay Okafor", "Gus Lind" };
    QList<ContactState> contacts;
    for (int i = 0; i < 6; ++i)
        contacts << person(i + 1, names[i]);
    // Six contacts and the own user make the "7 members" checked below. They all start as active,
    // then the fifth is made busy and the sixth disconnected.
    initCall(CallType::AUDIO, CallState::CALL_IN_PROGRESS, contacts, CallMemberStatus::ACTIVE);
    auto busy = std::make_shared<CallMemberState>();
    busy->status = CallMemberStatus::BUSY;
    calls->state().setMemberState(contacts[4], busy);
    auto reconnecting = std::make_shared<CallMemberState>();
    reconnecting->status = CallMemberStatus::DISCONNECTED;
    calls->state().setMemberState(contacts[5], reconnecting);
    calls->state().toggleMemberAudio(contacts[2]);
    calls->state().togglePinMember(contacts[1]);
    calls->videos.insert("me", std::make_shared<PictureRenderer>("My camera", QColor(0x5B5FA8)));
    calls->state().toggleCamera();
    showCallScreen();
    EXPECT_EQ(textOf("callStatusText"), "7 members");
    // Covers two things at once: without a grid the value is 0, and with it the tile of m1 must
    // appear exactly once, not in the grid and the side list together.
    EXPECT_EQ(item("membersGrid") ? visible("memberTile_m1").size() : 0, 1);
    ASSERT_TRUE(item("membersList"));
    // The selected tile shows its buttons instead of its name.
    connector->tapMember("m1");
    QTest::qWait(20);
    EXPECT_EQ(visible("memberButtons").size(), 1);
    QStringList statuses;
    for (QQuickItem *text : visible("memberStatusText"))
        statuses << text->property("text").toString();
    // The whole list is compared, so the active members must show no status text at all. A
    // disconnected member reads as "Connecting...".
    EXPECT_EQ(statuses, (QStringList { "Member is busy", "Connecting..." }));
    grab(QStringLiteral("call_group"));
    click(QStringLiteral("memberButton_1")); // pin of the selected member
    // The member is found with an empty alias, so the alias plays no part in the lookup. m1 was
    // not pinned before, as the setup pinned contacts[1], which is m2.
    EXPECT_TRUE(calls->state().value().members.find(person(1, ""))->get()->isPinned);
}

TEST_P(CallScreenTest, TheExpandedViewShowsOneMemberWithTheControls)
{
    initCall(CallType::AUDIO, CallState::CALL_IN_PROGRESS,
             { person(1, "Bea Novak"), person(2, "Carl Ito") }, CallMemberStatus::ACTIVE);
    calls->state().togglePinMember(person(2, ""));
    CallMemberViewExpandedConnector view(&store, calls, nullptr, { .memberId = "m2" });
    show("CallMemberViewExpanded { anchors.fill: parent; connector: root.subject }", &view);
    // The controls stay away until the pointer moves.
    EXPECT_FALSE(item("expandedControls"));
    view.pointerMoved();
    QTest::qWait(30);
    ASSERT_TRUE(item("expandedControls"));
    EXPECT_TRUE(item("minimizeButton"));
    EXPECT_TRUE(item("callButtonsBar"));
    EXPECT_TRUE(item("expandedAvatar"));
    // Pinned before the view opened.
    EXPECT_TRUE(item("expandedPin"));
    grab(QStringLiteral("call_expanded"));
    // The view is a local variable and is gone before TearDown runs, so the window bound to it has
    // to be closed here.
    window.reset();
}

TEST_P(CallScreenTest, ABusyPersonCanBeAskedToCallBack)
{
    initCall(CallType::AUDIO, CallState::BUSY, { person(1, "Bea Novak") }, CallMemberStatus::BUSY);
    showCallScreen();
    EXPECT_EQ(textOf("callbackButton"), "CALL ME BACK");
    EXPECT_EQ(textOf("memberStatusText"), "Member is busy");
}

TEST_P(CallScreenTest, TheCallbackRequestsDialog)
{
    const char *names[] = { "Bea Novak", "Carl Ito", "Dana Peres", "Emil Hahn", "Fay Okafor" };
    // The five requests lie one hour apart, 3'600'000 ms each.
    for (int i = 0; i < 5; ++i)
        calls->state().addCallbackRequest(person(i + 1, names[i]),
                                          1'765'000'000'000 + qint64(i) * 3'600'000);
    CallbackRequestDialogModel model(calls, {}, {});
    show("Rectangle { anchors.fill: parent; color: Theme.dialogShadow\n"
         " CallbackRequestDialog { anchors.centerIn: parent; model: root.subject } }",
         &model, 600, 560);
    // Three of the five requests are listed and the remaining 5 - 3 = 2 are folded into "2
    // more...". A click on that row lists all five and removes it.
    EXPECT_EQ(visible("callbackCall").size(), 3);
    ASSERT_TRUE(item("callbackMore"));
    EXPECT_EQ(item("callbackMore")->property("title").toString(), "2 more...");
    grab(QStringLiteral("callback_requests"));
    click(QStringLiteral("callbackMore"));
    EXPECT_EQ(visible("callbackCall").size(), 5);
    EXPECT_FALSE(item("callbackMore"));
    window.reset();
}

TEST_P(CallScreenTest, TheAudioDevicePanel)
{
    const QList<MediaDeviceInfo> devices = {
        { "in-1", MediaDeviceKind::audioinput, "USB Headset", false },
        { "in-2", MediaDeviceKind::audioinput, "USB Headset", false },
        { "out-1", MediaDeviceKind::audiooutput, "Built-in Speakers", true },
    };
    // Two inputs carry the same label, so the chosen one is known by its id "in-2" and not by its
    // name. No output is chosen, which gives "Select" although one output device is listed.
    AudioDevicesModel model(devices, { .inputPrimary = QStringLiteral("in-2") }, {}, {});
    show("Rectangle { anchors.fill: parent; color: Theme.dialogShadow\n"
         " AudioDevices { anchors.centerIn: parent; model: root.subject } }",
         &model, 560, 300);
    grab(QStringLiteral("audio_devices"));
    EXPECT_EQ(model.inputName(), "USB Headset");
    EXPECT_EQ(model.outputName(), "Select");
    window.reset();
}

// Offers two fixed screens, "screen:0" titled "Screen 1" and "screen:1" titled "Screen 2", each
// with a drawn thumbnail, so the chooser does not depend on the displays of the machine.
class StillCapturer : public DesktopCapturer
{
public:
    StillCapturer()
    {
        const auto thumb = [](QColor colour, const QString &text) {
            QImage image(320, 180, QImage::Format_RGB32);
            image.fill(colour);
            QPainter painter(&image);
            painter.setPen(Qt::white);
            painter.drawText(image.rect(), Qt::AlignCenter, text);
            painter.end();
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            // The thumbnail is passed on as encoded PNG bytes, so the picture is written through a
            // buffer into the byte array.
            image.save(&buffer, "PNG");
            return png;
        };
        for (int i = 0; i < 2; ++i) {
            auto s = std::make_shared<DesktopCaptureSource>(QStringLiteral("screen:%1").arg(i),
                                                            QStringLiteral("Screen %1").arg(i + 1),
                                                            CaptureSourceType::screen);
            s->setThumbnail(thumb(i ? QColor(0x35507A) : QColor(0x4A7A35),
                                  QStringLiteral("Screen %1").arg(i + 1)));
            screens << s;
        }
    }
    QCoro::Task<QList<CaptureSourcePtr>> getSources(CaptureSourceType) override
    {
        QList<CaptureSourcePtr> listed = screens;
        // Nothing is awaited before this, so the list is ready as soon as the task runs.
        co_return listed;
    }
    QCoro::Task<bool> updateSources(CaptureSourceType) override { co_return true; }
    QList<CaptureSourcePtr> screens;
};

TEST_P(CallScreenTest, TheScreenChooser)
{
    // The start value shows whether the callback ran at all: "open" means it did not, "none" that
    // it came without a source, anything else is the id of the chosen one.
    QString result = "open";
    ScreenSelectDialogModel model(std::make_shared<StillCapturer>(), [&](CaptureSourcePtr s) {
        result = s ? s->id() : QStringLiteral("none");
    });
    show("Rectangle { anchors.fill: parent; color: Theme.dialogShadow\n"
         " ScreenSelectDialog { anchors.centerIn: parent; model: root.subject } }",
         &model, 760, 640);
    // The fixture's clock is moved by hand, and the wait after it lets the event loop deliver what
    // that set off before the sources are counted.
    clock.advance(100ms);
    QTest::qWait(50);
    ASSERT_EQ(model.sources().size(), 2);
    click(QStringLiteral("source_screen:1"));
    QTest::qWait(20);
    grab(QStringLiteral("screen_chooser"));
    click(QStringLiteral("screenSelectShare"));
    EXPECT_EQ(result, "screen:1");
    window.reset();
}

// The name function turns the parameter into the end of the test name, such as
// TheScreenChooser/dark for 1.
INSTANTIATE_TEST_SUITE_P(Themes, CallScreenTest, ::testing::Values(0, 1),
                         [](const auto &info) { return info.param ? "dark" : "light"; });

} // namespace
} // namespace vx
