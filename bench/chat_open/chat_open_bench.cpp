// Target: opening a chat of 100,000 stored messages (LoadContactMessagesAction: its newest page and
// its pinned messages into the store) takes at most 1.2x the time of opening a chat of 1,000,
// both chats in one database, by the medians of the same run.

#include "chat_env.h"
#include "median_reporter.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace vx {
namespace {

using namespace bench;

void openChat(benchmark::State &state, const QString &chatId)
{
    AppStore &store = *env().store;
    for (auto _ : state) {
        state.PauseTiming();
        store.dispatch(ForgetConversationsReducer());
        state.ResumeTiming();
        awaitVoid(store.dispatchFuture(LoadContactMessagesAction({ .serverId = chatId })));
        const ConversationState *opened = store.state().conversations.find(chatId);
        if (!opened || opened->messages.size() != MessageState::kPageSize
            || opened->pinnedMessages.size() != 4) {
            state.SkipWithError("the chat did not open with its newest page and pinned messages");
            break;
        }
    }
}

void BM_OpenChatOf1000(benchmark::State &state)
{
    openChat(state, kSmall);
}

void BM_OpenChatOf100000(benchmark::State &state)
{
    openChat(state, kBig);
}

BENCHMARK(BM_OpenChatOf1000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenChatOf100000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace vx

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    vx::bench::env();
    vx::bench::MedianReporter reporter(&vx::bench::MedianReporter::realTime);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double small = reporter.median("BM_OpenChatOf1000");
    const double big = reporter.median("BM_OpenChatOf100000");
    if (small > 0 && big > 0) {
        const double ratio = big / small;
        std::printf("BM_OpenChatOf100000 / BM_OpenChatOf1000 (median time): %.3f%s\n", ratio,
                    ratio <= 1.2 ? "  target <= 1.20 met" : "  target <= 1.20 MISSED");
    }
    return 0;
}
