// The media viewer between two windows: B sends two pictures and a video made at test time; A
// opens a picture from the chat's collage, pages with the side zone and the arrow key (wrapping
// around), and closes the viewer with Escape, the window maximised while it is open and restored
// after; A downloads the video, opens it in the viewer, and it plays: the picture changes.
#include "chat_window_fixture.h"
#include "test_media.h"

#include <QImage>

namespace vx::test {
namespace {

class MediaViewerEndToEnd : public ChatEndToEnd
{
protected:
    bool maximized(const ScreenReport &shown)
    {
        return windowProperty(shown.window, QStringLiteral("_NET_WM_STATE"))
            .contains("_NET_WM_STATE_MAXIMIZED");
    }
    // B pastes the files into the chat and sends them; A stores the MEDIA message.
    void sendFiles(ProgramWindow &b, const QStringList &paths, int mediaMessages)
    {
        pasteAndSend(b, paths);
        waitForMessages(
            *this,
            [mediaMessages](const std::vector<Json> &rows) {
                return std::count_if(rows.begin(), rows.end(),
                                     [](const Json &row) {
                                         return row.value("type", std::string()) == "MEDIA";
                                     })
                    == mediaMessages;
            },
            "brought B's media to A");
    }
};

TEST_F(MediaViewerEndToEnd, APictureIsPagedAndClosedAndAVideoPlays)
{
    const auto [b, idOfA, idOfB, aliasOfA, aliasOfB] = twoContactsInTheChat();

    QStringList pictures;
    const QList<QColor> colors { QColor("#1e88e5"), QColor("#fb8c00") };
    for (int i = 0; i < 2; ++i) {
        QImage picture(QSize(640, 480), QImage::Format_RGB32);
        picture.fill(colors[i]);
        pictures << b.home.filePath(QStringLiteral("picture%1.png").arg(i));
        ASSERT_TRUE(picture.save(pictures.last()));
    }
    sendFiles(b, pictures, 1);

    // A opens the first picture from the collage: the viewer covers the maximised window.
    const ScreenReport &chat
        = waitForItem(*this, QStringLiteral("/splitView"), QStringLiteral("collageItem"));
    EXPECT_FALSE(maximized(chat));
    click(chat, QStringLiteral("collageItem"));
    const ScreenReport &opened
        = waitForScreen(QStringLiteral("/mediaViewer"),
                        { QStringLiteral("viewerPage0"), QStringLiteral("viewerNext"),
                          QStringLiteral("viewerImage") });
    if (!pumpUntil([&] { return maximized(*report); }, kScreenLimit))
        fail("the window was not maximised for the viewer");
    // Clicked where the maximised window shows it: at its right edge.
    const int width = geometry(report->window).width();
    const ScreenReport &laidOut = waitForReport(
        QStringLiteral("/mediaViewer"),
        [width](const ScreenReport &shown) {
            return shown.items.contains(QStringLiteral("viewerNext"))
                && shown.items.value(QStringLiteral("viewerNext")).x() > width - 150;
        },
        "the viewer over the maximised window");
    click(laidOut, QStringLiteral("viewerNext"));
    waitForScreen(QStringLiteral("/mediaViewer"), { QStringLiteral("viewerPage1") });
    activate(opened);
    keys({ QStringLiteral("Right") });
    waitForScreen(QStringLiteral("/mediaViewer"), { QStringLiteral("viewerPage0") });
    keys({ QStringLiteral("Left") });
    waitForScreen(QStringLiteral("/mediaViewer"), { QStringLiteral("viewerPage1") });
    keys({ QStringLiteral("Escape") });
    const ScreenReport &closed = waitForScreen(QStringLiteral("/splitView"));
    if (!pumpUntil([&] { return !maximized(closed); }, kScreenLimit))
        fail("the window stayed maximised after the viewer closed");

    // B sends a video; A downloads it from the collage and opens it in the viewer.
    const QString clip = b.home.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(writeTestVideo(clip, 6, 640, 360));
    sendFiles(b, { clip }, 2);
    waitForItem(*this, QStringLiteral("/splitView"), QStringLiteral("videoButton"));
    // The collage may start the download by itself, and a click on its cross cancels it: the
    // button is clicked only while it offers the download. The download ends with the play mark;
    // a click on it opens the viewer.
    if (!pumpUntil(
            [&] {
                readOutput();
                if (!report || !report->items.contains(QStringLiteral("videoButton")))
                    return false;
                if (report->items.contains(QStringLiteral("icon_play_24")))
                    return true;
                if (report->items.contains(QStringLiteral("icon_download_24"))) {
                    click(*report, QStringLiteral("videoButton"));
                    pumpFor(1s);
                }
                return false;
            },
            kScreenLimit))
        fail("the video was not downloaded");
    click(*report, QStringLiteral("videoButton"));
    const ScreenReport &playing
        = waitForScreen(QStringLiteral("/mediaViewer"), { QStringLiteral("videoFrame") });
    const QPoint centre = playing.items.value(QStringLiteral("videoFrame"));
    QList<QColor> seen;
    const auto changed = [&] {
        seen << pixel(playing.window, centre) << pixel(playing.window, centre + QPoint(40, 20));
        pumpFor(300ms);
        for (int i = 2; i < seen.size(); ++i)
            if (seen[i] != seen[i % 2])
                return true;
        return false;
    };
    if (!pumpUntil(changed, kScreenLimit))
        fail("the video's picture did not change: it does not play");
    activate(playing);
    keys({ QStringLiteral("Escape") });
    waitForScreen(QStringLiteral("/splitView"));
    endProgram();
    b.endProgram();
}

} // namespace
} // namespace vx::test
