// Targets, over one database of 500 chats and 100,000 messages of which 100 hold the word, with
// the software renderer:
// - from the global search's delay firing (the loader's call it makes) to the first frame that
//   shows the Messages tab's results takes at most 1.5 times a plain `LIKE` query for the word
//   on the same file (medians of one run);
// - the search's own query (the word case-folded on both sides, in any script) takes at most
//   50 ms.

#include "big_profile.h"
#include "database_home.h"
#include "median_reporter.h"
#include "quick_bench.h"
#include "quick_scroll.h"
#include "run_task.h"

#include "actions/messages/message_list_actions.h"
#include "app_context/app_context_holder.h"
#include "db/db_provider.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/store.h"
#include "system/caches_locator.h"
#include "system/logger_factory.h"
#include "system/version.h"
#include "ui/connectors/global_search.h"
#include "ui/elements/theme.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>

#include <benchmark/benchmark.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Vantrelux_ElementsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ConnectorsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_SearchPlugin)

namespace vx {
namespace {

using namespace bench;

const QString kOwn = QStringLiteral("own");
const QString kWord = QStringLiteral("zephyr");
constexpr int kHits = 100;

// The user and every chat of the database, as the program's start loads them.
struct ContactsReducer : StateReducer
{
    std::optional<AppState> reduce() const
    {
        AppState next = state();
        next.user.serverId = kOwn;
        next.user.alias = QStringLiteral("Own");
        ContactList all;
        for (int c = 0; c < big_profile::kChats; ++c) {
            ContactState chat;
            chat.serverId = big_profile::chatId(c);
            chat.alias = QStringLiteral("Person %1").arg(c);
            chat.type = ContactType::PERSON;
            chat.color = 0xff336699u;
            all.append(ContactRef(chat));
        }
        next.contactList = next.contactList.withAllContacts(all);
        return next;
    }
};

struct Env : DatabaseHome
{
    Env()
    {
        context = std::make_shared<AppContextHolder>(
            Version(QStringLiteral("1.0.0")), QStringLiteral("1"), QStringLiteral("vantrelux"),
            QStringLiteral("bench"));
        const QString cache = home.filePath(QStringLiteral("cache"));
        context->setSystemPaths({ .downloadsPath = home.filePath(QStringLiteral("downloads")),
                                  .databasePath = home.path(),
                                  .cachePath = cache,
                                  .avatarsPath = cache + QStringLiteral("/images/avatars") });
        ServiceRegistry::instance().registerSingleton(context);
        path = CachesLocator::findOrCreateAppData() + QStringLiteral("/")
            + QLatin1String(DBProvider::kMainName) + QStringLiteral(".db");
        big_profile::fill(path, kOwn);
        // Every fifth chat has one message with the word, in capitals now and then.
        for (int hit = 0; hit < kHits; ++hit) {
            const int chat = hit * (big_profile::kChats / kHits);
            big_profile::rewrite(path, chat, (hit * 37) % big_profile::kMessagesPerChat,
                                 QStringLiteral("Shall we meet at the %1 station at %2?")
                                     .arg(hit % 3 ? kWord : kWord.toUpper())
                                     .arg(hit));
        }
        store->dispatch(ContactsReducer());
        reader = Database::open(path, true);
    }
    ~Env() { reader.reset(); }
    std::shared_ptr<AppContextHolder> context;
    QString path;
    // A connection of its own for the queries alone.
    std::shared_ptr<Database> reader;
};

Env &env()
{
    static Env instance;
    return instance;
}

// The two parts of each search shown: to the rows in the model, from there to the frame.
std::vector<double> toRows;
std::vector<double> toFrame;

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The baseline: the word in any ASCII case, by SQLite's own LIKE, newest first.
void BM_PlainLikeQuery(benchmark::State &state)
{
    Database &db = *env().reader;
    const SqlStatement plain { QStringLiteral("SELECT * FROM messages WHERE content LIKE ? "
                                              "ORDER BY createDate DESC"),
                               { QLatin1Char('%') + kWord + QLatin1Char('%') } };
    std::size_t rows = 0;
    for (auto _ : state)
        rows = db.query(plain).size();
    if (rows != std::size_t(kHits))
        state.SkipWithError("the plain query missed rows");
}

// The global search's own query: case-folded on both sides, the user's text escaped.
void BM_SearchQuery(benchmark::State &state)
{
    Database &db = *env().reader;
    const SqlStatement query
        = LoadMessagesListAction::statement(SearchFilter { .searchStr = kWord.toUpper() });
    std::size_t rows = 0;
    for (auto _ : state)
        rows = db.query(query).size();
    if (rows != std::size_t(kHits))
        state.SkipWithError("the search's query missed rows");
}

const QByteArray kSearchWindow = "import QtQuick\nimport Vantrelux.Search\n"
                                 "import Vantrelux.Connectors\n"
                                 "Window {\n id: root; width: 600; height: 800\n"
                                 " required property GlobalSearchConnector connector\n"
                                 " GlobalSearch { anchors.fill: parent; connector: root.connector }"
                                 "\n}\n";

// From the delay's firing to the first frame with the Messages tab's rows: the database worker's
// query and conversion, the rows' shaping off the event loop, the model's rows and their frame.
void BM_DelayFiredToResultsShown(benchmark::State &state)
{
    AppStore &store = *env().store;
    QElapsedTimer timer;
    bool fired = false;
    GlobalSearchInputs inputs;
    const GlobalSearchInputs program = GlobalSearchConnector::programInputs(&store, nullptr);
    inputs.loadMessages = [&](SearchFilter filter, MessagesCallback onResult) {
        fired = true;
        timer.start();
        program.loadMessages(std::move(filter), std::move(onResult));
    };
    GlobalSearchConnector connector(&store, inputs, nullptr, 1);
    std::unique_ptr<QQuickWindow> window = makeWindow(
        kSearchWindow,
        { { QStringLiteral("connector"), QVariant::fromValue<QObject *>(&connector) } });
    if (!window) {
        state.SkipWithError("no search window");
        return;
    }
    window->show();
    waitForFrame(window.get());
    const QAbstractItemModel *rows = &connector.search()->page(GlobalSearchState::MessagesTab);
    for (auto _ : state) {
        store.dispatch(SetGlobalSearchString({ .text = QString() }));
        QCoreApplication::processEvents();
        if (rows->rowCount() != 0) {
            state.SkipWithError("an empty text kept the rows");
            break;
        }
        fired = false;
        store.dispatch(SetGlobalSearchString({ .text = kWord }));
        // The delay runs in real time; the frame that follows the rows ends the measure.
        QEventLoop loop;
        double shown = -1;
        const QMetaObject::Connection frames
            = QObject::connect(window.get(), &QQuickWindow::frameSwapped, &loop, [&] {
                  if (fired && rows->rowCount() > 0 && shown < 0) {
                      shown = msSince(timer);
                      loop.quit();
                  }
              });
        double rowsIn = -1;
        const QMetaObject::Connection inserted
            = QObject::connect(rows, &QAbstractItemModel::rowsInserted, &loop, [&] {
                  if (fired && rowsIn < 0)
                      rowsIn = msSince(timer);
                  window->update();
              });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(frames);
        QObject::disconnect(inserted);
        if (shown < 0 || rows->rowCount() != kHits) {
            state.SkipWithError("the results never showed");
            break;
        }
        state.SetIterationTime(shown / 1000.0);
        toRows.push_back(rowsIn);
        toFrame.push_back(shown - rowsIn);
    }
}

BENCHMARK(BM_PlainLikeQuery)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchQuery)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DelayFiredToResultsShown)->Apply(oneTimedRunNineTimes);

} // namespace
} // namespace vx

int main(int argc, char **argv)
{
    return vx::bench::runQuickBenchmarks(
        argc, argv, [] { vx::env(); },
        [](const vx::bench::MedianReporter &reporter) {
            const double plain = reporter.median("BM_PlainLikeQuery");
            const double query = reporter.median("BM_SearchQuery");
            const double shown = reporter.median("BM_DelayFiredToResultsShown");
            if (plain > 0 && query > 0 && shown > 0) {
                const double ratio = shown / plain;
                std::printf(
                    "global search over %d messages in %d chats, %d hits (medians): plain LIKE "
                    "%.1f ms, the search's query %.1f ms%s, delay fired to results shown %.1f ms, "
                    "ratio %.2f%s\n",
                    vx::big_profile::kChats * vx::big_profile::kMessagesPerChat,
                    vx::big_profile::kChats, vx::kHits, plain, query,
                    query <= 50 ? " (target <= 50 met)" : " (target <= 50 MISSED)", shown, ratio,
                    ratio <= 1.5 ? "  target <= 1.50 met" : "  target <= 1.50 MISSED");
                std::printf(
                    "of which (medians): to the rows in the model %.1f ms, from the rows to "
                    "their frame %.1f ms\n",
                    vx::bench::median(vx::toRows), vx::bench::median(vx::toFrame));
            }
        });
}
