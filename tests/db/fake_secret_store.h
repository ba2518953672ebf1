/*
 * Lets tests run without the platform's credential store: they can fill and inspect the public
 * hash directly, or switch the store off to make its operations throw.
 */
#pragma once

#include "db/secret_store.h"

#include <QHash>

namespace vx::test {

// An in-memory credential store; `available` false behaves like a store that never answers.
class FakeSecretStore : public SecretStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString name) override
    {
        check();
        // An absent name gives nullopt, which stays distinct from a stored empty secret.
        if (!entries.contains(name)) {
            co_return std::nullopt;
        }
        co_return entries.value(name);
    }
    QCoro::Task<> write(QString name, QString secret) override
    {
        check();
        entries.insert(name, secret);
        co_return;
    }
    QCoro::Task<> remove(QString name) override
    {
        check();
        entries.remove(name);
        co_return;
    }

    QHash<QString, QString> entries;
    bool available = true;

private:
    void check() const
    {
        // Thrown inside a coroutine, this reaches the caller through the awaited task.
        if (!available) {
            throw SecretStoreException(QStringLiteral("The credential store did not answer"));
        }
    }
};

} // namespace vx::test
