// One incoming message as the store sees it: the chat is lifted to the top (a new activity time,
// the chats list reordered) and gets its new last message; two dispatches against a state of
// 1,000 or 10,000 contacts with 100 loaded conversations of 1,000 messages.
//
// Target: under 100 µs per dispatch at 10,000 contacts, and a per-dispatch time at 10,000
// contacts close to the one at 1,000 (ratio well below 10: nothing is copied per contact).
// "copies/dispatch" counts ContactState copies: one per dispatch.

#include "redux/reducers/contact_list_reducers.h"
#include "redux/store.h"
#include "system/logger_factory.h"
#include "utils/uuid.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace vx {
namespace {

AppState makeState(int contacts, std::vector<QString> &ids)
{
    std::vector<ContactRef> all;
    all.reserve(std::size_t(contacts));
    for (int i = 0; i < contacts; ++i) {
        ContactState contact;
        contact.serverId = uuidV1();
        contact.alias = QStringLiteral("Contact %1").arg(i);
        contact.type = ContactType::PERSON;
        contact.color = 0xff336699u;
        contact.lastActivityTime = 1'700'000'000'000 - i;
        contact.options = Shared<Json>(Json { { "isPined", i < 3 }, { "key", "k" } });
        contact.info = Shared<Json>(Json { { "avatarId", "a" } });
        LastMessageState last;
        last.id = uuidV1();
        last.content = QStringLiteral("hello");
        contact.lastMsg = last;
        ids.push_back(contact.serverId);
        all.emplace_back(std::move(contact));
    }
    AppState state = AppState::initialState();
    state.contactList = state.contactList.withAllContacts(ContactList::fromRange(all));
    for (int c = 0; c < 100; ++c) {
        ConversationState conversation;
        std::vector<MessageRef> messages;
        for (int m = 0; m < 1000; ++m) {
            MessageState message;
            message.id = uuidV1();
            message.chatId = ids[std::size_t(c)];
            message.content = QStringLiteral("message %1").arg(m);
            message.status = MessageStatus::READ;
            messages.emplace_back(std::move(message));
        }
        conversation.messages = MessageList::fromRange(messages);
        state.conversations.insert(ids[std::size_t(c)], std::move(conversation));
    }
    return state;
}

void BM_IncomingMessage(benchmark::State &bench)
{
    QTemporaryDir dir;
    auto factory = std::make_shared<LoggerFactory>(dir.path());
    std::vector<QString> ids;
    AppStore store(factory->getLogger(Module::STATE), makeState(int(bench.range(0)), ids));
    LastMessageState last;
    last.content = QStringLiteral("new");
    last.status = MessageStatus::RECEIVED;
    std::size_t next = 0;
    const long long copiesBefore = CopyCounter<ContactState>::count();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : bench) {
        // Spread over the list so the chat moves from anywhere to the top.
        const QString &id = ids[(next * 7919) % ids.size()];
        ++next;
        last.id = id;
        store.dispatch(LiftUpContactReducer({ .id = id }));
        store.dispatch(UpdateLastMsgReducer({ .chatId = id, .lastMsg = last }));
    }
    const double elapsedUs = double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now() - start)
                                        .count())
        / 1000.0;
    const double dispatches = double(bench.iterations()) * 2;
    bench.counters["us/dispatch"] = elapsedUs / dispatches;
    bench.counters["copies/dispatch"]
        = double(CopyCounter<ContactState>::count() - copiesBefore) / dispatches;
    bench.SetItemsProcessed(int64_t(dispatches));
}

// 10,000 dispatches at each size.
BENCHMARK(BM_IncomingMessage)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(5000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vx

BENCHMARK_MAIN();
