/*
 * Hashes access codes with libsodium and checks entered ones, keeping the costly Argon2 work on a
 * pool thread. checkStored reads the settings row, lets verify choose between the hash and the
 * plain comparison, and passes a matching plain value on to store, which hashes and writes it. The
 * coroutines take their arguments by value because these must outlive each suspension.
 */
#include "db/access_codes.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <sodium.h>

namespace vx::access_codes {

namespace {

struct HashResult
{
    bool ok = false;
    QString hash;
};

HashResult hashNow(const QByteArray &code)
{
    // sodium_init may be called repeatedly and from several threads; it returns 1 when already
    // initialised, so only a negative result is a failure.
    if (sodium_init() < 0) {
        return {};
    }
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, code.constData(), quint64(code.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0) {
        return {};
    }
    // libsodium writes zero-terminated ASCII, so the string ends at the terminator and not at the
    // buffer's full size.
    return { true, QString::fromLatin1(out) };
}

bool verifyNow(const QByteArray &entered, const QByteArray &hash)
{
    if (sodium_init() < 0) {
        return false;
    }
    return crypto_pwhash_str_verify(hash.constData(), entered.constData(), quint64(entered.size()))
        == 0;
}

bool plainEquals(const QByteArray &a, const QByteArray &b)
{
    // The sizes must agree first, since sodium_memcmp reads the same number of bytes from both
    // sides.
    return a.size() == b.size()
        && sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"))
        || stored.startsWith(QLatin1String("$argon2i$"));
}

QCoro::Task<QString> hash(QString code)
{
    const HashResult result = co_await QtConcurrent::run(&hashNow, code.toUtf8());
    // hashNow reports failure as a value; it becomes an exception only here, back in the
    // coroutine.
    if (!result.ok) {
        throw StateError(QStringLiteral("The code could not be hashed"));
    }
    co_return result.hash;
}

QCoro::Task<bool> verify(QString entered, QString stored)
{
    if (!isHash(stored)) {
        co_return plainEquals(entered.toUtf8(), stored.toUtf8());
    }
    co_return co_await QtConcurrent::run(&verifyNow, entered.toUtf8(), stored.toUtf8());
}

QCoro::Task<bool> checkStored(ServiceDAO dao, QString key, QString entered)
{
    const std::optional<Json> settings
        = co_await dao.retrieveEntityMapById(QStringLiteral("settings"));
    if (!settings) {
        co_return false;
    }
    const auto found = settings->find(key.toStdString());
    if (found == settings->end() || !found->is_string()) {
        co_return false;
    }
    const QString stored = QString::fromStdString(found->get<std::string>());
    const bool matches = co_await verify(entered, stored);
    if (matches && !isHash(stored)) {
        co_await store(dao, key, entered);
    }
    co_return matches;
}

QCoro::Task<> store(ServiceDAO dao, QString key, QString code)
{
    // Hashing comes first, so a failure there leaves the stored value untouched.
    const QString hashed = co_await hash(code);
    Json fields = Json::object();
    fields[key.toStdString()] = hashed.toStdString();
    const auto updated = co_await dao.updateFields(QStringLiteral("settings"), fields);
    if (updated == 0) {
        throw StateError(QStringLiteral("The code could not be stored"));
    }
}

} // namespace vx::access_codes
