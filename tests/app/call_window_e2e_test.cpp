// A video call between two windows: two real programs with the test media (a tone and a camera
// stand-in whose picture inverts every second), each with its own HOME and virtual display,
// against the test gateway and its media server, relayed only through coturn, driven only by
// clicks. A calls B from the chat header; B's window rings and B takes the call with a click;
// each window shows the other's live video and its own; A shares a window of its display (a green
// one) and B sees it; A hangs up and both chats hold the call record.
#include "chat_window_fixture.h"
#include "relay_config.h"

namespace vx::test {
namespace {

// The part of a member's video the test looks at: a box around its middle, clear of the name
// plate and the status line.
QRect videoBox(const ScreenReport &shown, const QString &memberId)
{
    const QPoint centre = shown.items.value(QStringLiteral("memberVideo_") + memberId);
    return { centre - QPoint(20, 20), QSize(41, 41) };
}

// The share of the box's pixels for which `test` holds.
double shareOf(const QRect &box, const std::function<bool(QPoint)> &test)
{
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            count += test(QPoint(x, y)) ? 1 : 0;
    return double(count) / double(box.width() * box.height());
}

// The share of the box's pixels that differ between two pictures by more than a little.
double changed(const QImage &before, const QImage &after, const QRect &box)
{
    return shareOf(box, [&](QPoint at) {
        const QColor a = before.pixelColor(at);
        const QColor b = after.pixelColor(at);
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
            + std::abs(a.blue() - b.blue())
            > 60;
    });
}

const QColor kShared(0, 0xC0, 0);

bool isShared(const QColor &colour)
{
    return colour.green() > 140 && colour.red() < 90 && colour.blue() < 90;
}

class CallWindowEndToEnd : public ChatEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(relay.start()) << relay.error().toStdString();
        gateway.model().service().setConfig(relayOnlyConfig(relay));
        // The programs' call media: the test sources on loopback.
        qputenv("VANTRELUX_TEST_MEDIA", "1");
    }
    void TearDown() override { qunsetenv("VANTRELUX_TEST_MEDIA"); }

    // Waits until the person's window shows the member's video with changing pictures.
    static void waitForLiveVideo(ProgramWindow &person, const QString &memberId)
    {
        const ScreenReport &shown
            = person.waitForItems({ QStringLiteral("memberVideo_") + memberId });
        const QRect box = videoBox(shown, memberId);
        const QString window = shown.window;
        const QImage first = person.grab(window);
        double share = 0;
        const bool live = pumpUntil(
            [&] {
                pumpFor(250ms);
                share = changed(first, person.grab(window), box);
                return share > 0.5;
            },
            45s);
        if (!live)
            person.fail("the video of " + memberId.toStdString() + " does not change (only "
                        + std::to_string(int(share * 100)) + " % of its middle did)");
    }

    // A plain window of one colour on the person's display, clear of the program's window;
    // its X window id.
    QString openColouredWindow(ProgramWindow &person)
    {
        const QRect program = person.geometry(person.report->window);
        const int x = program.left() > 260 ? 10 : program.right() + 20;
        colouredWindow.reset(new QProcess);
        colouredWindow->setProcessEnvironment(person.environment());
        const QString colour = kShared.name();
        colouredWindow->start(QStringLiteral("xlogo"),
                              { QStringLiteral("-bg"), colour, QStringLiteral("-fg"), colour,
                                QStringLiteral("-geometry"),
                                QStringLiteral("240x180+%1+10").arg(x) });
        if (!colouredWindow->waitForStarted(10000))
            person.fail("xlogo did not start");
        QString id;
        if (!pumpUntil(
                [&] {
                    QString error;
                    id = QString::fromLatin1(
                             person.display
                                 .run(QStringLiteral("xdotool"),
                                      { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--class"), QStringLiteral("xlogo") },
                                      &error)
                                 .trimmed())
                             .section(QLatin1Char('\n'), 0, 0);
                    return !id.isEmpty();
                },
                20s))
            person.fail("the xlogo window never showed");
        return id;
    }

    static std::vector<Json> callRecordsOf(ProgramWindow &person)
    {
        std::vector<Json> out;
        for (const Json &row : messagesOf(person)) {
            if (row.value("type", std::string()) == "CALL")
                out.push_back(row);
        }
        return out;
    }

    TurnRelay relay;
    std::unique_ptr<QProcess, EndedProcess> colouredWindow;
};

TEST_F(CallWindowEndToEnd, AVideoCallFromTheChatHeaderWithAScreenShare)
{
    const auto [b, idOfA, idOfB, aliasOfA, aliasOfB] = twoContacts();

    // A calls B with video from the chat's header.
    openTheChat(*this, aliasOfB);
    click(waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("videoCallButton") }),
          QStringLiteral("videoCallButton"));
    waitForScreen(QStringLiteral("/callDialog"), { QStringLiteral("hangupButton") });

    // B's window rings; B takes the call.
    b.click(b.waitForScreen(QStringLiteral("/callDialog"),
                            { QStringLiteral("acceptButton"), QStringLiteral("callTopText") }),
            QStringLiteral("acceptButton"));
    waitForLiveVideo(b, idOfA);
    waitForLiveVideo(*this, idOfB);
    // Each one's own tile shows their camera too.
    waitForLiveVideo(*this, idOfA);
    waitForLiveVideo(b, idOfB);
    b.waitForReport(
        QStringLiteral("/callDialog"),
        [](const ScreenReport &shown) {
            return !shown.items.contains(QStringLiteral("acceptButton"))
                && shown.items.contains(QStringLiteral("callTimer"));
        },
        "with the call running");

    // A shares a window of its display: the chooser's windows, the green one, Share.
    const QString shared = openColouredWindow(*this);
    click(waitForScreen(QStringLiteral("/callDialog"), { QStringLiteral("screenShareButton") }),
          QStringLiteral("screenShareButton"));
    click(waitForItems(*this, { QStringLiteral("screenSelectTab1") }),
          QStringLiteral("screenSelectTab1"));
    const QString source = QStringLiteral("source_window:") + shared;
    click(waitForItems(*this, { source }), source);
    click(waitForItems(*this, { QStringLiteral("screenSelectShare") }),
          QStringLiteral("screenSelectShare"));
    // B sees it in A's tile.
    double green = 0;
    const bool seen = pumpUntil(
        [&] {
            pumpFor(250ms);
            b.readOutput();
            if (!b.report || !b.report->items.contains(QStringLiteral("memberVideo_") + idOfA))
                return false;
            const QImage picture = b.grab(b.report->window);
            green = shareOf(videoBox(*b.report, idOfA),
                            [&](QPoint at) { return isShared(picture.pixelColor(at)); });
            return green > 0.8;
        },
        60s);
    if (!seen)
        b.fail("A's shared window never showed in A's tile (" + std::to_string(int(green * 100))
               + " % of its middle green, its centre "
               + b.grab(b.report->window)
                     .pixelColor(videoBox(*b.report, idOfA).center())
                     .name()
                     .toStdString()
               + ")");

    // A hangs up; both windows leave the call and both chats hold it.
    click(waitForScreen(QStringLiteral("/callDialog"), { QStringLiteral("hangupButton") }),
          QStringLiteral("hangupButton"));
    waitForReport(
        QStringLiteral("/splitView"),
        [](const ScreenReport &shown) {
            return shown.items.contains(QStringLiteral("callRecord"));
        },
        "with the call's record in the chat");
    b.waitForScreen(QStringLiteral("/splitView"));
    openTheChat(b, aliasOfA);
    b.waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("callRecord") });
    const std::vector<Json> outgoing = callRecordsOf(*this);
    const std::vector<Json> incoming = callRecordsOf(b);
    ASSERT_EQ(outgoing.size(), 1u) << dump(outgoing);
    ASSERT_EQ(incoming.size(), 1u) << dump(incoming);
    EXPECT_EQ(outgoing.front().value("content", std::string()), "Outgoing video call");
    EXPECT_EQ(incoming.front().value("content", std::string()), "Incoming video call");
    EXPECT_EQ(incoming.front().value("sender", std::string()), idOfA.toStdString());
}

} // namespace
} // namespace vx::test
