// One file of 100 MB sent to a person through the whole client (SendFileMessageAction: the row
// stored and shown, the multipart upload through BaseHttpClient, the answer applied), against
// the same upload as a bare multipart POST through QNetworkAccessManager to the same test
// gateway on loopback, in the same run. Target: the client's throughput is at least 0.8 of the
// bare one (bare median time / client median time >= 0.8; printed after the table).

#include "median_reporter.h"
#include "test_gateway.h"

#include "actions/messages/file_message_actions.h"
#include "app_context/app_context_holder.h"
#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "db/db_provider.h"
#include "http/base/base_http_client.h"
#include "model/dto/contact_do.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/store.h"
#include "system/logger.h"
#include "system/logger_factory.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QEventLoop>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vx;
using Json = nlohmann::ordered_json;

// Two benchmarks share one Setup, built on first use, which holds the gateway, an authorized
// client, the database, the store and the file to send. The bare one posts the file with its own
// network manager and the client's token; the other dispatches the action to the store and then
// checks the stored message row. After each upload the gateway log and the message table are
// emptied with the timer paused, so that iterations start alike. main runs both interleaved,
// compares their medians and destroys Setup while the application object still exists.
constexpr qint64 kFileSize = 100LL * 1024 * 1024;
// The gateway account, the contact row and the receivers of the bare request all use this id, so
// they name the same person.
const QString kPerson = QStringLiteral("person");

// Runs a task to its end from synchronous code. The Task returned by the lambda is dropped, which
// QCoro allows: the coroutine runs on, and its arguments live in its own frame.
void runTask(QCoro::Task<> task)
{
    bool done = false;
    QEventLoop loop;
    auto body = [](QCoro::Task<> task, bool *done, QEventLoop *loop) -> QCoro::Task<> {
        co_await std::move(task);
        *done = true;
        loop->quit();
    };
    body(std::move(task), &done, &loop);
    // The task may already have finished without suspending; entering the loop then would block,
    // since its quit() has passed.
    if (!done)
        loop.exec();
}

// Works as runTask does, with the filled optional as the sign of completion, so T needs no default
// constructor.
template<typename T> T runValue(QCoro::Task<T> task)
{
    std::optional<T> result;
    QEventLoop loop;
    auto body
        = [](QCoro::Task<T> task, std::optional<T> *result, QEventLoop *loop) -> QCoro::Task<> {
        result->emplace(co_await std::move(task));
        loop->quit();
    };
    body(std::move(task), &result, &loop);
    if (!result)
        loop.exec();
    return std::move(*result);
}

// The client stack of the program on one gateway, with one person to send to and the file.
struct Setup
{
    // The order matters: HOME is set before loggers and database are made, the gateway listens
    // before its URL is used, and the logger factory is registered before the store asks for a
    // logger.
    Setup()
    {
        qputenv("HOME", home.path().toUtf8());
        gateway.listen();
        gateway.model().addAccount(QStringLiteral("user"), QStringLiteral("server"));
        gateway.model().addAccount(QStringLiteral("user-2"), kPerson);
        auto &registry = ServiceRegistry::instance();
        registry.registerSingleton(LoggerFactory::create(home.path()));
        context = std::make_shared<AppContextHolder>(
            Version(QStringLiteral("3.2.1")), QStringLiteral("1"), QStringLiteral("vantrelux"),
            QStringLiteral("device"));
        registry.registerSingleton(context);
        auto logger
            = std::make_shared<Logger>(Module::HTTP, home.path() + QStringLiteral("/http.log"), 0);
        client = std::make_shared<BaseHttpClient>(logger, context, gateway.url());
        // Names the account added to the gateway above, with the two values in the other order.
        client->auth({}, QStringLiteral("server"), QStringLiteral("user"));
        // A refusal throws out of the constructor, so instance stays empty and no upload is timed
        // without authorization.
        if (runValue(client->authorization()) != AuthResultType::AUTH)
            throw std::runtime_error("no authorization");
        registry.registerSingleton(client);
        registry.registerSingleton(runValue(DBProvider::init()));
        store = std::make_shared<AppStore>(registry.get<LoggerFactory>()->getLogger(Module::STATE));
        registry.registerSingleton(store);
        UserState own;
        own.serverId = QStringLiteral("server");
        store->dispatch(SetUserReducer({ .user = own }));

        ContactDO row;
        row.serverId = kPerson;
        row.alias = QStringLiteral("Person");
        row.type = QStringLiteral("PERSON");
        row.color = QStringLiteral("4278190080");
        row.setOption(QStringLiteral("key"), VantreluxCryptoUtils::generateKey().toStdString());
        runValue(ContactDAO().insert(row));
        // The state is made from the row just inserted, so the database, the store and the
        // action's receiver agree on the contact, its key included.
        person = ContactState::fromModel(row);
        store->dispatch(AddContactReducer({ .contact = person }));

        path = home.path() + QStringLiteral("/big.jpg");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the file");
        const QByteArray chunk(1024 * 1024, 'x');
        // One hundred chunks of 1 MiB give exactly kFileSize. A size that is not a multiple of the
        // chunk would leave the file larger than the byte count reported.
        for (qint64 written = 0; written < kFileSize; written += chunk.size())
            file.write(chunk);
        file.close();

        url = gateway.url();
        // Used by the bare upload alone; the client was given the gateway's base URL.
        url.setPath(QStringLiteral("/api/server/file/message"));
    }
    ~Setup()
    {
        // The registry is a singleton with its own references to the client, the store and the
        // database provider. It is reset here so that they do not outlive the gateway and the
        // temporary directory.
        store.reset();
        ServiceRegistry::instance().reset();
    }

    // What the gateway keeps of a sending: the request log and the message rows.
    void forget()
    {
        gateway.clearLog();
        // BM_SendFileMessageAction expects exactly one row after a sending, so a row left from the
        // previous iteration would fail its check.
        runTask(MessageDAO().deleteAll());
    }

    // Declared first, so the directory is removed after the other members are gone.
    QTemporaryDir home;
    gateway::TestGateway gateway;
    std::shared_ptr<AppContextHolder> context;
    std::shared_ptr<BaseHttpClient> client;
    std::shared_ptr<AppStore> store;
    ContactState person;
    // Shared by all bare uploads, which lets Qt reuse an open connection between them.
    QNetworkAccessManager manager;
    QString path;
    QUrl url;
};

// A pointer rather than a function-local static, so that main can choose when the setup is
// destroyed.
std::unique_ptr<Setup> instance;

Setup &setup()
{
    if (!instance)
        instance = std::make_unique<Setup>();
    return *instance;
}

// The URL, token and path are taken by value because the coroutine frame has to keep them across
// the suspension.
QCoro::Task<bool> bareUpload(QNetworkAccessManager *manager, QUrl url, QByteArray token,
                             QString path)
{
    // Nested pairs that begin with a string become JSON objects, so receivers is an object keyed
    // by the person's id, not an array.
    const Json request
        = { { "receivers",
              { { kPerson.toStdString(), { { "text", nullptr }, { "pendingId", "p1" } } } } },
            { "fileId", "big" },
            { "countFiles", nullptr },
            { "ttl", nullptr },
            { "mediaType", "IMAGE" },
            { "metadata", { { "ttl", nullptr }, { "client-version", "3.2.1" } } } };
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart field;
    field.setHeader(QNetworkRequest::ContentDispositionHeader, R"(form-data; name="request")");
    field.setBody(QByteArray::fromStdString(request.dump()));
    multipart->append(field);
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       R"(form-data; name="file"; filename="big.jpg")");
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    auto *file = new QFile(path, multipart);
    file->open(QIODevice::ReadOnly);
    // The part reads from the device as the upload proceeds, so the file is not loaded into memory
    // first.
    filePart.setBodyDevice(file);
    multipart->append(filePart);

    QNetworkRequest http(url);
    http.setRawHeader("authorization", token);
    http.setRawHeader("accept", "application/json");
    QNetworkReply *reply = manager->post(http, multipart);
    // The reply now owns the multipart, which owns the file. Both must live until the upload ends,
    // and deleting the reply frees all three.
    multipart->setParent(reply);
    co_await reply;
    const QByteArray body = reply->readAll();
    // An answer that arrives without a network error but lacks "OK" in its body still counts as a
    // failure.
    const bool ok = reply->error() == QNetworkReply::NoError && body.contains("\"OK\"");
    // Comes after the body and the error have been read; deletion waits for the event loop.
    reply->deleteLater();
    co_return ok;
}

void BM_BareMultipartUpload(benchmark::State &state)
{
    auto &s = setup();
    for (auto _ : state) {
        if (!runValue(bareUpload(&s.manager, s.url, s.client->accessToken().toUtf8(), s.path)))
            state.SkipWithError("the upload failed");
        state.PauseTiming();
        s.forget();
        state.ResumeTiming();
    }
    // Counts file bytes only, without the JSON part and the multipart headers: three iterations
    // make 314,572,800 bytes.
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_SendFileMessageAction(benchmark::State &state)
{
    auto &s = setup();
    for (auto _ : state) {
        // Built anew in each iteration because the dispatch below moves from it.
        SendFileMessageAction send { .receivers = QList<ContactState> { s.person },
                                     .files = QList<FileData> { FileData(
                                         QStringLiteral("big.jpg"), s.path, MediaType::IMAGE) } };
        runTask(s.store->dispatchFuture(std::move(send)));
        state.PauseTiming();
        // Completion of the dispatch alone does not prove success, so the stored row is checked
        // too, outside the timed stretch.
        const std::vector<MessageDO> rows = runValue(MessageDAO().getList());
        if (rows.size() != 1 || rows[0].status != MessageStatus::SENT)
            state.SkipWithError("the message was not sent");
        s.forget();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

// Wall-clock time is used because much of an upload is waiting, which CPU time would miss. Both
// benchmarks need the same iteration count for their medians to be comparable.
BENCHMARK(BM_BareMultipartUpload)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(7)
    ->UseRealTime();
BENCHMARK(BM_SendFileMessageAction)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(7)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    vx::bench::MedianReporter reporter(&vx::bench::MedianReporter::realTime);
    if (!vx::bench::runInterleaved(argc, argv, reporter)) {
        // The early return also has to destroy the setup before app goes out of scope.
        instance.reset();
        return 1;
    }
    // These strings must match the registered function names.
    const double bare = reporter.median("BM_BareMultipartUpload");
    const double client = reporter.median("BM_SendFileMessageAction");
    if (bare > 0 && client > 0) {
        // Both sides send the same file, so the throughput ratio is the inverse of the time ratio:
        // 400 ms bare against 500 ms gives 0.800 and meets the target, while 520 ms gives 0.769
        // and misses it.
        const double ratio = bare / client;
        std::printf("throughput of BM_SendFileMessageAction / BM_BareMultipartUpload (median "
                    "times, bare / client): %.3f%s\n",
                    ratio, ratio >= 0.8 ? "  target >= 0.80 met" : "  target >= 0.80 MISSED");
    }
    benchmark::Shutdown();
    // Before the application object goes.
    instance.reset();
    // A missed target shows only in the printed line; the exit status stays zero.
    return 0;
}
