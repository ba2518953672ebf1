// Target: one new message into the chats list of 500 chats, from its dispatch to the list
// model's signal, at most 2 times the store's dispatch of the same message alone, by the medians
// over 1,000 arrivals each in the same run. An arrival is what the message processor dispatches
// for a text from a person: the chat's last message, its unread count one up, the chat lifted to
// the top. Each arrival goes to the chat at the bottom of the list, so that every one moves a
// row over the whole list.

#include "median_reporter.h"

#include "redux/reducers/contact_list_reducers.h"
#include "redux/store.h"
#include "system/logger_factory.h"
#include "ui/connectors/lists_connectors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace vx {
namespace {

constexpr int kChats = 500;
constexpr int kArrivals = 1000;

AppState chatsState()
{
    AppState state = AppState::initialState();
    state.user.serverId = QStringLiteral("own");
    state.user.alias = QStringLiteral("Own");
    QList<ContactRef> refs;
    for (int i = 0; i < kChats; ++i) {
        ContactState c;
        c.serverId = QStringLiteral("chat-%1").arg(i, 3, 10, QLatin1Char('0'));
        c.alias = QStringLiteral("Person %1").arg(i);
        c.type = ContactType::PERSON;
        c.lastActivityTime = 1'700'000'000'000 + qint64(i) * 1000;
        LastMessageState last;
        last.id = c.serverId + QStringLiteral("-m");
        last.sender = c.serverId;
        last.content = QStringLiteral("An earlier message of an ordinary length");
        last.createDate = QDateTime::fromMSecsSinceEpoch(*c.lastActivityTime);
        last.status = MessageStatus::READ;
        last.type = MessageType::TEXT;
        c.lastMsg = last;
        refs << ContactRef(c);
    }
    state.contactList = state.contactList.withAllContacts(ContactList::fromRange(refs));
    return state;
}

struct Env
{
    Env() { loggers = LoggerFactory::create(home.path()); }
    QTemporaryDir home;
    std::shared_ptr<LoggerFactory> loggers;
    std::vector<double> alone;
    std::vector<double> withList;
    qint64 sequence = 0;
    QString lastChat;
};

Env &env()
{
    static Env instance;
    return instance;
}

// One arrival at the chat at the bottom of the chats list.
void arrive(AppStore &store)
{
    const ContactRef &bottom = store.state().contactList.chats.last();
    const QString chat = bottom->serverId;
    const qint64 n = ++env().sequence;
    env().lastChat = chat;
    LastMessageState last;
    last.id = QStringLiteral("arrival-%1").arg(n);
    last.sender = chat;
    last.content = QStringLiteral("A new message number %1").arg(n);
    last.createDate = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000 + n * 1000);
    last.status = MessageStatus::RECEIVED;
    last.type = MessageType::TEXT;
    store.dispatch(UpdateLastMsgReducer({ .chatId = chat, .lastMsg = last }));
    store.dispatch(IncrementUnreadCountReducer({ .id = chat }));
    store.dispatch(LiftUpContactReducer({ .id = chat }));
}

void BM_StoreDispatchAlone(benchmark::State &state)
{
    AppStore store(env().loggers->getLogger(Module::STATE), chatsState());
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        arrive(store);
        const double us = double(clock.nsecsElapsed()) / 1e3;
        env().alone.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
}

void BM_ArrivalToChatsListSignal(benchmark::State &state)
{
    AppStore store(env().loggers->getLogger(Module::STATE), chatsState());
    Navigator nested;
    ChatsConnector chats(&store, connectContactListActions(ActionDispatch<AppStore>(&store)),
                         &nested, nullptr, nullptr);
    bool signalled = false;
    const auto seen = [&signalled] {
        signalled = true;
    };
    QAbstractItemModel *model = chats.chats();
    QObject::connect(model, &QAbstractItemModel::rowsMoved, model, seen);
    QObject::connect(model, &QAbstractItemModel::dataChanged, model, seen);
    for (auto _ : state) {
        signalled = false;
        QElapsedTimer clock;
        clock.start();
        arrive(store);
        while (!signalled)
            QCoreApplication::processEvents();
        const double us = double(clock.nsecsElapsed()) / 1e3;
        env().withList.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    const ChatTile &top = chats.chatsModel().rows().front();
    if (top.serverId != env().lastChat || top.counter < 1)
        state.SkipWithError("the arrived chat is not on top with its count");
}

BENCHMARK(BM_StoreDispatchAlone)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kArrivals)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ArrivalToChatsListSignal)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kArrivals)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace vx

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    vx::bench::MedianReporter reporter(&vx::bench::MedianReporter::realTime);
    if (!vx::bench::runInterleaved(argc, argv, reporter))
        return 1;
    const double alone = vx::bench::median(vx::env().alone);
    const double withList = vx::bench::median(vx::env().withList);
    if (alone > 0 && withList > 0) {
        const double ratio = withList / alone;
        std::printf("one arrival into %d chats: to the list's signal %.1f us, the store's dispatch "
                    "alone %.1f us (medians of %zu and %zu arrivals), ratio %.2f%s\n",
                    vx::kChats, withList, alone, vx::env().withList.size(), vx::env().alone.size(),
                    ratio, ratio <= 2.0 ? "  target <= 2.00 met" : "  target <= 2.00 MISSED");
    }
    return 0;
}
