// The screen-share sources of an X display: screens and the window manager's windows with their
// thumbnails, and the events of a window that comes, is renamed and goes.
#include "test_util.h"
#include "virtual_display.h"

#include "rtc/gst/gst_desktop_capturer.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vx::test {
namespace {

// Gives each test an X display of its own, points this process at it through the environment and
// records the capturer's events as text. The environment belongs to the whole process, so TearDown
// puts the old values back for the tests that follow.
class DesktopCapturerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty string means success; otherwise it is the reason. A fatal failure here makes
        // GoogleTest skip the test body, while TearDown still runs.
        const QString failed = display.start();
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        QProcessEnvironment env;
        display.addTo(env);
        for (const char *name : { "DISPLAY", "XAUTHORITY" }) {
            // The old value is saved before it is overwritten. The change has to be made in this
            // process, since the capturer runs in it and not in a child.
            previous.append({ name, qgetenv(name) });
            qputenv(name, env.value(QLatin1String(name)).toUtf8());
        }
        // The listeners are in place before the first listing, so the sources it finds are
        // recorded as added.
        capturer.sourceAdded().listen(
            [this](CaptureSourcePtr s) { events << "added " + s->name(); });
        capturer.sourceRemoved().listen(
            [this](CaptureSourcePtr s) { events << "removed " + s->name(); });
    }
    void TearDown() override
    {
        // A test may leave its window open or have closed it already, so only a running process is
        // killed.
        if (window.state() != QProcess::NotRunning) {
            window.kill();
            window.waitForFinished();
        }
        for (const auto &[name, value] : previous)
            qputenv(name, value);
    }

    // The window's id once the window manager lists it.
    QString openWindow(const QString &title)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        display.addTo(env);
        window.setProcessEnvironment(env);
        window.start(QStringLiteral("xmessage"),
                     { QStringLiteral("-title"), title, QStringLiteral("a window to share") });
        // The search may name more than one window of that title (xmessage's own and its
        // shell's): the one is taken that the window manager lists, which the X server knows
        // before the manager does.
        QString id;
        (void)QTest::qWaitFor(
            [&] {
                // xdotool prints one decimal id on each line; empty lines are dropped.
                const QStringList found
                    = QString::fromUtf8(display.run(QStringLiteral("xdotool"),
                                                    { QStringLiteral("search"),
                                                      QStringLiteral("--name"), title }))
                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                const QString listed = QString::fromUtf8(
                    display.run(QStringLiteral("xprop"),
                                { QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST") }));
                // Overwritten on each look, so a failure message shows the last one.
                seen = QStringLiteral("found [%1], listed %2")
                           .arg(found.join(QLatin1Char(',')), listed.trimmed());
                for (const QString &candidate : found) {
                    // The search gives decimal ids and xprop prints hexadecimal ones, so the
                    // number is converted first: 4194314 becomes 0x40000a.
                    const QString hex = QStringLiteral("0x")
                        + QString::number(candidate.trimmed().toULongLong(), 16);
                    // The word boundary keeps a short id from matching the start of a longer one,
                    // as 0x40000 would in 0x40000a.
                    if (listed.contains(QRegularExpression(QRegularExpression::escape(hex)
                                                           + QStringLiteral("\\b")))) {
                        id = candidate.trimmed();
                        return true;
                    }
                }
                return false;
            },
            20000);
        // Still empty when no listed window was found within 20 seconds, so callers have to check
        // it.
        return id;
    }

    // Declared before the display, which is built with its path; members are destroyed in reverse
    // order, so the folder outlasts the display.
    QTemporaryDir folder;
    VirtualDisplay display { folder.path() };
    // What the last look for the window found, for a failure's message.
    QString seen;
    QList<std::pair<const char *, QByteArray>> previous;
    QProcess window;
    GstDesktopCapturer capturer;
    QStringList events;
};

TEST_F(DesktopCapturerTest, ScreensComeWithAThumbnailOfTheirPicture)
{
    const QList<CaptureSourcePtr> screens = await(capturer.getSources(CaptureSourceType::screen));
    ASSERT_EQ(screens.size(), 1);
    EXPECT_EQ(screens[0]->id(), QStringLiteral("screen:0"));
    EXPECT_EQ(screens[0]->name(), QStringLiteral("Screen 1"));
    EXPECT_EQ(screens[0]->type(), CaptureSourceType::screen);
    const QImage thumbnail = QImage::fromData(screens[0]->thumbnail(), "PNG");
    EXPECT_EQ(thumbnail.size(),
              QSize(GstDesktopCapturer::kThumbnailWidth, GstDesktopCapturer::kThumbnailHeight));
    // The same source object from one listing to the next.
    EXPECT_EQ(await(capturer.getSources(CaptureSourceType::screen)).value(0), screens[0]);
    // Two listings but one event: the second found the known source and did not announce it again.
    EXPECT_EQ(events, QStringList { QStringLiteral("added Screen 1") });
}

TEST_F(DesktopCapturerTest, AWindowIsAddedRenamedAndRemoved)
{
    const QString id = openWindow(QStringLiteral("Capture me"));
    ASSERT_FALSE(id.isEmpty()) << seen.toStdString() << "; xmessage "
                               << window.readAllStandardError().toStdString();
    const QList<CaptureSourcePtr> windows = await(capturer.getSources(CaptureSourceType::window));
    CaptureSourcePtr mine;
    for (const CaptureSourcePtr &source : windows) {
        // The source id is the decimal window id behind "window:", the form in which openWindow
        // returns it. Other windows may be listed too, so the right one is searched for by id.
        if (source->id() == QStringLiteral("window:") + id)
            mine = source;
    }
    ASSERT_NE(mine, nullptr) << events.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(mine->name(), QStringLiteral("Capture me"));
    EXPECT_FALSE(QImage::fromData(mine->thumbnail(), "PNG").isNull());

    int renamed = 0;
    // Listening starts before the title changes, so that the one change is counted.
    mine->nameChanged().listen([&renamed] { ++renamed; });
    display.run(
        QStringLiteral("xdotool"),
        { QStringLiteral("set_window"), QStringLiteral("--name"), QStringLiteral("Renamed"), id });
    // The new title is noticed only when the sources are updated. The known object is renamed in
    // place, which is why mine shows the new name without another listing.
    ASSERT_TRUE(await(capturer.updateSources(CaptureSourceType::window)));
    EXPECT_EQ(renamed, 1);
    EXPECT_EQ(mine->name(), QStringLiteral("Renamed"));

    window.kill();
    // Waits for the process to end. The window can stay listed a little longer, so the removal is
    // polled for below, with an update in each round.
    window.waitForFinished();
    (void)QTest::qWaitFor(
        [&] {
            await(capturer.updateSources(CaptureSourceType::window));
            return events.contains(QStringLiteral("removed Renamed"));
        },
        20000);
    // Each event carries the name the source had at that moment: it was added as "Capture me" and
    // removed as "Renamed".
    EXPECT_TRUE(events.contains(QStringLiteral("added Capture me")));
    EXPECT_TRUE(events.contains(QStringLiteral("removed Renamed")));
}

TEST_F(DesktopCapturerTest, WithoutADisplayNothingIsListed)
{
    // Replaces the working display that SetUp has set; TearDown restores the value from before the
    // test. Without a display an update reports false, while a listing gives an empty list.
    qputenv("DISPLAY", ":9999");
    EXPECT_FALSE(await(capturer.updateSources(CaptureSourceType::screen)));
    EXPECT_TRUE(await(capturer.getSources(CaptureSourceType::window)).isEmpty());
}

} // namespace
} // namespace vx::test
