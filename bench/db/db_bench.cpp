// Targets, as ratios to raw SQLite in the same run:
//   DAO insert of 10,000 messages (one insertList) within 2x of one raw prepared INSERT
//   transaction; the newest 50 messages of one chat out of 100,000 rows within 3x of the same
//   raw query.

#include "db/dao/message_dao.h"
#include "db/db_provider.h"
#include "modules/service_registry.h"
#include "system/logger_factory.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace vx {
namespace {

// Times bulk inserts and single-chat reads on one SQLite file, once through MessageDAO and once
// through the C API, with identical generated rows on both sides. Inserts start from an emptied
// table in each iteration, and each read benchmark refills the table once before its loop. DAO
// calls are coroutines, so the helpers here run a nested event loop until the task ends, which
// lets the benchmark loops stay synchronous. The shared environment is built on the first call of
// env() and kept for the whole run.
template<typename T> T awaitTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    auto run = [](QCoro::Task<T> task, std::optional<T> *out, QEventLoop *loop) -> QCoro::Task<> {
        out->emplace(co_await std::move(task));
        loop->quit();
    };
    auto runner = run(std::move(task), &result, &loop);
    // A QCoro task starts running at once and may finish inside the call above. Its quit() then
    // hit a loop that was not running, and exec() would wait forever, so the loop is entered only
    // while the result is absent.
    if (!result) {
        loop.exec();
    }
    return std::move(*result);
}

// The counterpart of awaitTask for tasks without a value: the flag takes the place of the filled
// optional and is set before quit().
void awaitVoid(QCoro::Task<> task)
{
    QEventLoop loop;
    bool done = false;
    auto run = [](QCoro::Task<> task, bool *done, QEventLoop *loop) -> QCoro::Task<> {
        co_await std::move(task);
        *done = true;
        loop->quit();
    };
    auto runner = run(std::move(task), &done, &loop);
    if (!done) {
        loop.exec();
    }
}

constexpr int kInsertRows = 10'000;
// 100,000 rows over 2,000 chats give exactly 50 per chat, which equals kPage. BM_PageDao passes no
// limit and relies on this, so change these three constants together.
constexpr int kReadRows = 100'000;
constexpr int kChats = 2'000;
constexpr int kPage = 50;

// One provider over a temporary HOME for the whole run.
struct Env
{
    Env()
    {
        // HOME must point to the temporary directory before the provider is initialised, since
        // mainPath() looks for the database below it.
        qputenv("HOME", QFile::encodeName(home.path()));
        loggers = LoggerFactory::create(home.path());
        ServiceRegistry::instance().registerSingleton(loggers);
        provider = awaitTask(DBProvider::init());
        ServiceRegistry::instance().registerSingleton(provider);
    }
    QString mainPath() const
    {
        return home.path() + QStringLiteral("/Vantrelux/vantrelux_database.db");
    }
    // Declared first and so destroyed last: the directory is removed after this object's
    // references to the provider and the loggers are released.
    QTemporaryDir home;
    std::shared_ptr<LoggerFactory> loggers;
    std::shared_ptr<DBProvider> provider;
};

Env &env()
{
    // A function-local static waits for the first call, when main has already made the application
    // object that the event loops need.
    static Env instance;
    return instance;
}

// Rows depend only on the index and the chat count, so both sides get the same data. With 100
// chats, row 2,005 goes to chat-5 from sender-3, dated 2,005 ms after the base time. Dates rise by
// one millisecond per row, which leaves no ties when ordering by createDate.
std::vector<MessageDO> makeMessages(int count, int chats)
{
    std::vector<MessageDO> rows;
    rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        MessageDO message(
            QStringLiteral("chat-%1").arg(i % chats),
            QStringLiteral("Message number %1 with some ordinary text").arg(i),
            QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + i),
            QStringLiteral("00000000-0000-1000-8000-%1").arg(i, 12, 10, QLatin1Char('0')),
            QStringLiteral("{\"ttl\":0,\"client-version\":\"1.0.0\"}"), MessageStatus::SENT,
            MessageType::TEXT);
        message.sender = QStringLiteral("sender-%1").arg(i % 7);
        message.receiver = message.chatId;
        message.userTime = message.createDate;
        rows.push_back(std::move(message));
    }
    return rows;
}

void clearMessages()
{
    awaitVoid(MessageDAO().deleteAll());
}

// An absent value is stored as NULL, while a present but empty string is stored as empty text.
void bindText(sqlite3_stmt *stmt, int index, const std::optional<QString> &text)
{
    if (!text) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    const QByteArray utf8 = text->toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is destroyed when this function
    // returns.
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// The baseline: one prepared INSERT, every value bound, one transaction, own connection.
void rawInsert(sqlite3 *db, const std::vector<MessageDO> &rows)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR REPLACE INTO messages (id, chatId, sender, receiver, content, "
                       "createDate, expirationDate, userTime, type, status, isPinned, isEdited, "
                       "metadata) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &stmt, nullptr);
    // IMMEDIATE takes the write lock here, so a wait for the other connection happens before the
    // first row.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const MessageDO &row : rows) {
        bindText(stmt, 1, row.id);
        bindText(stmt, 2, row.chatId);
        bindText(stmt, 3, row.sender);
        bindText(stmt, 4, row.receiver);
        bindText(stmt, 5, row.content);
        sqlite3_bind_int64(stmt, 6, row.createDate.toMSecsSinceEpoch());
        sqlite3_bind_null(stmt, 7);
        // userTime and type are dereferenced unchecked. makeMessages() fills both, and rows from
        // elsewhere must do so too.
        sqlite3_bind_int64(stmt, 8, row.userTime->toMSecsSinceEpoch());
        bindText(stmt, 9, enumText(*row.type));
        bindText(stmt, 10, enumText(row.status));
        sqlite3_bind_int64(stmt, 11, row.isPinned ? 1 : 0);
        sqlite3_bind_int64(stmt, 12, row.isEdited ? 1 : 0);
        bindText(stmt, 13, row.metadata());
        sqlite3_step(stmt);
        // A stepped statement must be reset before it can be bound again. Old bindings survive the
        // reset, but all thirteen are overwritten for the next row.
        sqlite3_reset(stmt);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(stmt);
}

sqlite3 *openRaw()
{
    sqlite3 *db = nullptr;
    // Without SQLITE_OPEN_CREATE the file must already exist; the env() call in the path argument
    // has the provider built first.
    sqlite3_open_v2(QFile::encodeName(env().mainPath()).constData(), &db, SQLITE_OPEN_READWRITE,
                    nullptr);
    sqlite3_busy_timeout(db, 5000);
    return db;
}

void BM_InsertRaw(benchmark::State &state)
{
    const auto rows = makeMessages(kInsertRows, 100);
    sqlite3 *db = openRaw();
    for (auto _ : state) {
        // Clearing is not timed, but it is needed: the ids repeat in each iteration, so rows left
        // behind would be replaced instead of added.
        state.PauseTiming();
        clearMessages();
        state.ResumeTiming();
        rawInsert(db, rows);
    }
    sqlite3_close_v2(db);
    state.SetItemsProcessed(state.iterations() * kInsertRows);
}

void BM_InsertDao(benchmark::State &state)
{
    const auto rows = makeMessages(kInsertRows, 100);
    MessageDAO dao;
    for (auto _ : state) {
        state.PauseTiming();
        clearMessages();
        state.ResumeTiming();
        awaitVoid(dao.insertList(rows));
    }
    state.SetItemsProcessed(state.iterations() * kInsertRows);
}

void fillForReads()
{
    clearMessages();
    awaitVoid(MessageDAO().insertList(makeMessages(kReadRows, kChats)));
}

void BM_PageRaw(benchmark::State &state)
{
    fillForReads();
    sqlite3 *db = openRaw();
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT * FROM messages WHERE chatId = ? ORDER BY createDate DESC LIMIT ?",
                       -1, &stmt, nullptr);
    int chat = 0;
    for (auto _ : state) {
        // The chat changes with each iteration and wraps after chat-1999, so the runs do not keep
        // asking for the same page.
        const QByteArray id = QStringLiteral("chat-%1").arg(chat++ % kChats).toUtf8();
        sqlite3_bind_text(stmt, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 2, kPage);
        int count = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Reading each column as text makes the baseline fetch the values as well as find the
            // rows.
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            }
            ++count;
        }
        sqlite3_reset(stmt);
        if (count != kPage) {
            state.SkipWithError("wrong page size");
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
}

void BM_PageDao(benchmark::State &state)
{
    fillForReads();
    MessageDAO dao;
    int chat = 0;
    for (auto _ : state) {
        ColumnMap conditions;
        conditions.set(QStringLiteral("chatId"), QStringLiteral("chat-%1").arg(chat++ % kChats));
        const auto maps = awaitTask(
            dao.getListMaps({}, std::move(conditions), QStringLiteral("createDate DESC")));
        // Turning the maps into MessageDO objects is part of the measured cost, as a caller
        // wanting messages would pay it too.
        const auto rows = CRUDRepository<MessageDO>::fromMaps(maps);
        if (rows.size() != std::size_t(kPage)) {
            state.SkipWithError("wrong page size");
        }
        benchmark::DoNotOptimize(rows.data());
    }
}

// Only aggregates over the five repetitions are reported. The program prints no ratio, so the DAO
// figure has to be divided by the raw one by hand.
BENCHMARK(BM_InsertRaw)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_InsertDao)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PageRaw)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PageDao)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
} // namespace vx

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
