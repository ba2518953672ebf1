#include "actions/messages/message_resend_queue.h"
#include "http_fixture.h"
#include "utils/async_event.h"

#include <gtest/gtest.h>

namespace vx::test {
namespace {

// A task that logs its start and ends when the test completes its gate.
struct Gated
{
    QString name;
    QStringList *log;
    std::shared_ptr<AsyncEvent> gate = std::make_shared<AsyncEvent>();

    static QCoro::Task<> run(QString name, QStringList *log, std::shared_ptr<AsyncEvent> gate)
    {
        log->append(name + QStringLiteral(" starts"));
        co_await *gate;
        log->append(name + QStringLiteral(" ends"));
    }
    ResendTask task(QStringList ids = {}) const
    {
        return { ids, [name = name, log = log, gate = gate] {
                    return run(name, log, gate);
                } };
    }
};

TEST(MessageResendQueue, RunsOneTaskAtATimeFirstToLast)
{
    QStringList log;
    bool connected = true;
    MessageResendQueue queue([&connected] { return connected; });
    Gated a { QStringLiteral("a"), &log };
    Gated b { QStringLiteral("b"), &log };
    Gated retry { QStringLiteral("retry"), &log };
    queue.add(a.task());
    queue.add(b.task());
    EXPECT_EQ(log, QStringList { QStringLiteral("a starts") });
    // A retry put at the front while a runs goes next, not beside a.
    queue.add(retry.task(), true);
    EXPECT_EQ(log, QStringList { QStringLiteral("a starts") });
    a.gate->complete();
    pumpUntil([&] { return log.size() >= 3; });
    EXPECT_EQ(log, (QStringList { "a starts", "a ends", "retry starts" }));
    retry.gate->complete();
    b.gate->complete();
    pumpUntil([&] { return !queue.isDraining(); });
    EXPECT_EQ(
        log,
        (QStringList { "a starts", "a ends", "retry starts", "retry ends", "b starts", "b ends" }));
    EXPECT_EQ(queue.size(), 0);
}

TEST(MessageResendQueue, TasksWaitWhileDisconnected)
{
    QStringList log;
    bool connected = false;
    MessageResendQueue queue([&connected] { return connected; });
    Gated a { QStringLiteral("a"), &log };
    a.gate->complete();
    queue.add(a.task());
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(queue.size(), 1);
    connected = true;
    Pending<void> drained(queue.drain());
    ASSERT_TRUE(drained.wait());
    EXPECT_EQ(log, (QStringList { "a starts", "a ends" }));
}

TEST(MessageResendQueue, CancelDropsEveryTaskOfTheMessage)
{
    QStringList log;
    MessageResendQueue queue([] { return false; });
    const struct
    {
        const char *name;
        QStringList ids;
    } tasks[] = { { "one", { "m1" } }, { "both", { "m2", "m1" } }, { "other", { "m3" } } };
    for (const auto &t : tasks)
        queue.add(Gated { QString::fromUtf8(t.name), &log }.task(t.ids));
    queue.cancel(QStringLiteral("m1"));
    EXPECT_EQ(queue.size(), 1);
    queue.cancel(QStringLiteral("unknown"));
    EXPECT_EQ(queue.size(), 1);
}

} // namespace
} // namespace vx::test
