/*
 * Keeps secrets in the platform's credential store by running QtKeychain jobs inside coroutines.
 * Each operation builds a job for the service and entry name, and one shared helper races the
 * job's finished signal against a timer. A job's error comes back as a value, so each operation
 * decides which errors count; a time-out leaves the await as an exception instead.
 */
#include "db/secret_store.h"

#include "utils/async_event.h"
#include "utils/clock.h"

#include <qt6keychain/keychain.h>

namespace vx {

namespace {

struct JobOutcome
{
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString secret;
};

// Starts the job and waits for it or the time-out, whichever comes first. The job deletes
// itself when it finishes, also after a time-out.
QCoro::Task<JobOutcome> runJob(QKeychain::Job *job, QString what, std::chrono::milliseconds timeout)
{
    // Shared with the callbacks: after a time-out this coroutine has ended, yet the job may still
    // finish and write its outcome.
    auto done = std::make_shared<AsyncEvent>();
    auto outcome = std::make_shared<JobOutcome>();
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, [done, outcome](QKeychain::Job *finished) {
        // The job deletes itself once finished, so everything needed is copied out before the
        // waiter is released.
        outcome->error = finished->error();
        outcome->errorText = finished->errorString();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished)) {
            outcome->secret = read->textData();
        }
        done->complete();
    });
    Clock::instance().singleShot(timeout, job, [done, what] {
        done->fail(std::make_exception_ptr(SecretStoreException(
            QStringLiteral("The credential store did not answer (%1)").arg(what))));
    });
    // Started last, so the signal and the time-out are both in place before the job can finish.
    job->start();
    co_await *done;
    co_return *outcome;
}

[[noreturn]] void fail(const QString &what, const JobOutcome &outcome)
{
    throw SecretStoreException(
        QStringLiteral("The credential store failed to %1: %2").arg(what, outcome.errorText));
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, std::chrono::milliseconds timeout)
    : _service(std::move(service))
    , _timeout(timeout)
{
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString name)
{
    auto *job = new QKeychain::ReadPasswordJob(_service);
    job->setKey(name);
    const JobOutcome outcome = co_await runJob(job, QStringLiteral("read"), _timeout);
    // A missing entry is an ordinary answer here, not a failure.
    if (outcome.error == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (outcome.error != QKeychain::NoError) {
        fail(QStringLiteral("read"), outcome);
    }
    co_return outcome.secret;
}

QCoro::Task<> KeychainSecretStore::write(QString name, QString secret)
{
    auto *job = new QKeychain::WritePasswordJob(_service);
    job->setKey(name);
    job->setTextData(secret);
    const JobOutcome outcome = co_await runJob(job, QStringLiteral("write"), _timeout);
    if (outcome.error != QKeychain::NoError) {
        fail(QStringLiteral("write"), outcome);
    }
}

QCoro::Task<> KeychainSecretStore::remove(QString name)
{
    auto *job = new QKeychain::DeletePasswordJob(_service);
    job->setKey(name);
    const JobOutcome outcome = co_await runJob(job, QStringLiteral("delete"), _timeout);
    // A missing entry is already the wanted end state, so removing twice succeeds.
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound) {
        fail(QStringLiteral("delete"), outcome);
    }
}

} // namespace vx
