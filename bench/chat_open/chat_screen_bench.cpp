// Targets, with the software renderer:
// - the first frame of the conversation of a chat of 100,000 stored messages takes at most 1.2x
//   that of a chat of 1,000 (medians of one run);
// - scrolling 2,000 rows upwards through the page loads: the 99th percentile of the frame times
//   is at most 2x that of a bare ListView of plain Text rows with the same texts, and the event
//   loop is never blocked for more than 50 ms.

#include "chat_env.h"
#include "median_reporter.h"
#include "quick_bench.h"
#include "quick_scroll.h"
#include "ui/connectors/chat_connectors.h"
#include "ui/elements/theme.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStringListModel>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <benchmark/benchmark.h>

#include <cstdio>

// Times a conversation window for a stored chat up to its first frame, then measures scrolling in
// such a window against a plain list. Both go through openScreen, which loads messages into the
// shared store, selects the chat there and ties a connector and a window to it. Page requests made
// during the scroll pass from the connector through NoActions to the store. The timed benchmarks
// run first; the scroll runs once afterwards, in the report callback, while the GUI application
// still exists.
Q_IMPORT_QML_PLUGIN(Vantrelux_ElementsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ConnectorsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_MediaPlugin)

namespace vx {
namespace {

using namespace bench;

using namespace bench;

const QString kOwn = QStringLiteral("own");

// The user and the chat as the chats list selects it.
struct OpenChatReducer : StateReducer
{
    QString chatId;
    std::optional<AppState> reduce() const
    {
        // The changes go into a copy that is returned as the next state, so the user and the
        // selected contact change together in one dispatch.
        AppState next = state();
        next.user.serverId = kOwn;
        next.user.alias = QStringLiteral("Own");
        ContactState chat;
        chat.serverId = chatId;
        chat.alias = chatId;
        chat.type = ContactType::PERSON;
        chat.color = 0xff336699u;
        next.contactList.selectedContact = ContactRef(chat);
        return next;
    }
};

// Forwards only addPage to the dispatching actions, because the scroll needs older pages to
// arrive. The other actions do nothing, so whatever else the window triggers adds no work to the
// timings.
class NoActions : public ConversationActions
{
public:
    explicit NoActions(AppStore *store)
        : _dispatching(dispatchingConversationActions(store))
    {
    }
    void close() override { }
    void addPage(QString chatId) override { _dispatching->addPage(std::move(chatId)); }
    // Finishes without suspending, so an awaiting caller goes on at once with no history loaded.
    QCoro::Task<> loadHistoryToMessage(MessageState) override { co_return; }
    void updateDraft(QString, QString) override { }
    void toggleMute(ContactState) override { }
    void toggleBlock(ContactState, std::function<void()>) override { }
    void clearHistory(QString) override { }
    void deleteChat(ContactState) override { }
    void report(ContactState) override { }
    void deleteGroup(ContactState) override { }
    void askBlockUser(ContactState) override { }
    void askLeaveGroup(ContactState) override { }
    void acceptInvite(ContactState, std::function<void()>) override { }
    void rejectInvite(ContactState, std::function<void()>) override { }
    void startOutgoingCall(QList<ContactState>, CallType, std::optional<QString>) override { }

private:
    std::shared_ptr<ConversationActions> _dispatching;
};

// The connector is a required property: it must be among the initial properties, or the window is
// not created and makeWindow returns null.
const QByteArray kConversationWindow
    = "import QtQuick\nimport Vantrelux.Chat\n"
      "import Vantrelux.Connectors\n"
      "Window {\n id: root; width: 1000; height: 700\n"
      " required property ConversationConnector connector\n"
      " Conversation { anchors.fill: parent; connector: root.connector }\n}\n";

struct OpenScreen
{
    // Declared before the window so that it is destroyed after it: members go in reverse order,
    // and the QML side holds only a raw pointer to the connector.
    std::unique_ptr<ConversationConnector> connector;
    std::unique_ptr<QQuickWindow> window;
};

// From the chat's selection to the first frame of its conversation.
OpenScreen openScreen(const QString &chatId)
{
    AppStore &store = *env().store;
    // Awaited before the chat is selected, so the load is part of the measured time and is
    // finished when the window is built.
    awaitVoid(store.dispatchFuture(LoadContactMessagesAction({ .serverId = chatId })));
    store.dispatch(OpenChatReducer({ .chatId = chatId }));
    OpenScreen screen;
    screen.connector = std::make_unique<ConversationConnector>(
        &store, std::make_shared<NoActions>(&store), nullptr);
    screen.window = makeWindow(kConversationWindow,
                               { { QStringLiteral("connector"),
                                   QVariant::fromValue<QObject *>(screen.connector.get()) } });
    screen.window->show();
    // show() does not wait for drawing; this runs the event loop until the window has swapped a
    // frame, which is where the measured span ends.
    waitForFrame(screen.window.get());
    return screen;
}

void firstFrame(benchmark::State &state, const QString &chatId)
{
    AppStore &store = *env().store;
    for (auto _ : state) {
        state.PauseTiming();
        // Dispatched with the clock stopped, before each opening, so that every iteration starts
        // from the same state and the reset costs nothing in the result.
        store.dispatch(ForgetConversationsReducer());
        state.ResumeTiming();
        OpenScreen screen = openScreen(chatId);
        state.PauseTiming();
        if (screen.connector->messages()->count() < MessageState::kPageSize)
            state.SkipWithError("the conversation did not show its newest page");
        // Teardown stays off the clock. The window goes first because its items still refer to the
        // connector.
        screen.window.reset();
        screen.connector.reset();
        // Delivers events left over from the teardown now, so they do not run inside the next
        // timed opening.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_FirstFrameOf1000(benchmark::State &state)
{
    firstFrame(state, kSmall);
}

void BM_FirstFrameOf100000(benchmark::State &state)
{
    firstFrame(state, kBig);
}

// Repetitions are needed for the ratio: the reporter keeps only the "median" aggregate, which a
// single run would not produce.
BENCHMARK(BM_FirstFrameOf1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FirstFrameOf100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void scrollFigures()
{
    constexpr int kRows = 2000;
    AppStore &store = *env().store;
    store.dispatch(ForgetConversationsReducer());
    OpenScreen screen = openScreen(kBig);
    QQuickItem *list = findByName(screen.window->contentItem(), QStringLiteral("messagesListView"));
    if (!list) {
        std::printf("the message list is missing\n");
        return;
    }
    // Ends when row 2000 reaches the bottom edge. If it never does, the frame limit ends it after
    // about 20,000 steps of 60 pixels, or 1,200,000 pixels.
    const ScrollFigures chat = scrollUpwards(
        screen.window.get(), list, [list] { return lowestVisibleRow(list) >= kRows; }, 20000);
    // This and the loaded count are read now because the list and the model are gone once the
    // screen is reset below.
    const int chatRows = lowestVisibleRow(list);
    const int loaded = screen.connector->messages()->count();

    // The same texts, newest first, in plain rows.
    QStringList texts;
    // Copies the texts out while the connector's model still exists.
    for (int row = 0; row < loaded; ++row)
        texts << screen.connector->messages()
                     ->data(screen.connector->messages()->index(row),
                            MessagesListModel::ContentRole)
                     .toString();
    screen.window.reset();
    screen.connector.reset();
    // Declared before the bare window, which uses it by raw pointer, so it outlives that window.
    // Its display role fills the delegate's required property.
    QStringListModel model(texts);
    std::unique_ptr<QQuickWindow> bare = makeWindow(
        "import QtQuick\nWindow {\n id: root; width: 1000; height: 700\n required property var "
        "rows\n"
        " ListView { objectName: \"bare\"; anchors.fill: parent; model: root.rows\n"
        "  verticalLayoutDirection: ListView.BottomToTop\n"
        "  delegate: Text { required property string display; width: ListView.view.width;"
        " text: display; wrapMode: Text.Wrap; textFormat: Text.PlainText; font.pixelSize: 16 }\n"
        " }\n}\n",
        { { QStringLiteral("rows"), QVariant::fromValue<QObject *>(&model) } });
    bare->show();
    waitForFrame(bare.get());
    QQuickItem *bareList = findByName(bare->contentItem(), QStringLiteral("bare"));
    // Keeps the goal 20 rows short of the oldest loaded text, since this model loads no more. With
    // 2,100 rows loaded the goal is min(2000, 2080) = 2000; with 1,500 it is 1,480.
    const int bareRows = std::min(kRows, loaded - 20);
    const ScrollFigures baseline = scrollUpwards(
        bare.get(), bareList,
        [bareList, bareRows] { return lowestVisibleRow(bareList) >= bareRows; }, 20000);

    std::printf("scroll of the conversation: %d rows in %d frames, median %.2f ms, p99 %.2f ms, "
                "longest block %.1f ms, %d rows loaded\n",
                chatRows, chat.frames, chat.median, chat.p99, chat.longestBlock, loaded);
    std::printf("scroll of a bare list:      %d rows in %d frames, median %.2f ms, p99 %.2f ms, "
                "longest block %.1f ms\n",
                lowestVisibleRow(bareList), baseline.frames, baseline.median, baseline.p99,
                baseline.longestBlock);
    printScrollTargets("conversation", chat, baseline);
}

} // namespace
} // namespace vx

int main(int argc, char **argv)
{
    return vx::bench::runQuickBenchmarks(
        argc, argv, [] { vx::bench::env(); },
        [](const vx::bench::MedianReporter &reporter) {
            const double small = reporter.median("BM_FirstFrameOf1000");
            const double big = reporter.median("BM_FirstFrameOf100000");
            // A median is 0 when its benchmark did not run, for example when filtered out on the
            // command line; the ratio is then skipped, but the scroll still runs.
            if (small > 0 && big > 0) {
                const double ratio = big / small;
                std::printf("BM_FirstFrameOf100000 / BM_FirstFrameOf1000 (median time): %.3f%s\n",
                            ratio,
                            ratio <= 1.2 ? "  target <= 1.20 met" : "  target <= 1.20 MISSED");
            }
            vx::scrollFigures();
        });
}
