// From Enter in A's composer to the message drawn in B's window, against the same text sent by
// the headless sender (the realtime driver as a third person, C) to B's window. Both senders
// send one text at a time, the next once the one before is drawn (A) or read (C), so that no
// queue builds up. The clock is the monotonic one every process on the machine shares. Prints
// the medians over 50 texts (after 3 to warm up) and their ratio (goal ≤ 1.2).
#include "chat_window_fixture.h"
#include "peer_driver.h"

#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace vx::test {
namespace {

constexpr int kWarmUp = 3;
constexpr int kTexts = 50;

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString bubbleOf(const QString &text)
{
    return QStringLiteral("bubbleText_") + QString::fromUtf8(QUrl::toPercentEncoding(text));
}

double median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? double(values[n / 2]) : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

class EnterToDrawn : public ChatEndToEnd
{
protected:
    // Waits until `person`'s window shows the bubble of `text`; the time it was first seen.
    static qint64 waitForBubble(ProgramWindow &person, const QString &text)
    {
        const QString name = bubbleOf(text);
        if (!pumpUntil(
                [&] {
                    person.readOutput();
                    return person.report && person.report->items.contains(name);
                },
                kScreenLimit))
            person.fail("no bubble of \"" + text.toStdString() + "\"");
        return nowMs();
    }
};

TEST_F(EnterToDrawn, FromEnterToTheOtherWindow)
{
    ProgramWindow &b = addPerson(QStringLiteral("B"));
    startDisplay();
    b.startDisplay();
    b.registerByDriver();
    registerByDriver();
    const QString idOfA = serverIdOf(*this);
    const QString idOfB = serverIdOf(b);
    startProgram();
    b.startProgram();
    waitConnected(*this);
    waitConnected(b);
    inviteAndAccept(b, idOfB, idOfA);
    openTheChat(b, aliasOf(b, idOfA));
    openTheChat(*this, aliasOf(*this, idOfB));

    std::vector<qint64> window;
    for (int i = 0; i < kWarmUp + kTexts; ++i) {
        const QString text = QStringLiteral("window %1").arg(i);
        type(waitForComposer(*this), text);
        pumpFor(200ms);
        const qint64 enter = nowMs();
        // One key without the person's pace between keys: xdotool returns once it is sent.
        xdotool({ QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0"),
                  QStringLiteral("Return") });
        const qint64 drawn = waitForBubble(b, text);
        if (i >= kWarmUp)
            window.push_back(drawn - enter);
    }

    // C, headless, invites B; B accepts in its window and keeps C's chat open.
    QTemporaryDir homeC;
    gateway.model().addAccount(QStringLiteral("user-c"), QStringLiteral("server-c"));
    PeerDriver c(b, homeC.path(), QStringLiteral("server-c"), QStringLiteral("user-c"));
    c.start(QStringLiteral("invite-paced"), idOfB, {},
            { QStringLiteral("--count"), QString::number(kWarmUp + kTexts) });
    c.waitForLine(QStringLiteral("invited"));
    openTheTile(b);
    b.click(waitForItems(b, { QStringLiteral("pendingButton_acceptInvite") }),
            QStringLiteral("pendingButton_acceptInvite"));
    openTheChat(b, aliasOf(b, QStringLiteral("server-c")));

    std::vector<qint64> headless;
    for (int i = 0; i < kWarmUp + kTexts; ++i) {
        const QString line = c.waitForLine(QStringLiteral("send %1 ").arg(i));
        const qint64 sent = line.section(QLatin1Char(' '), 2, 2).toLongLong();
        const qint64 drawn = waitForBubble(b, QStringLiteral("paced %1").arg(i));
        if (i >= kWarmUp)
            headless.push_back(drawn - sent);
    }
    c.finish();

    const double fromWindow = median(window);
    const double fromDriver = median(headless);
    std::printf("Enter to drawn, median of %d: window %.0f ms, headless sender %.0f ms, "
                "ratio %.2f (goal <= 1.2)\n",
                kTexts, fromWindow, fromDriver, fromDriver > 0 ? fromWindow / fromDriver : 0.0);
    std::fflush(stdout);
}

} // namespace
} // namespace vx::test
