#pragma once

#include "utils/exception.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace vx {

// The credential store did not answer in time, or answered with an error. Secrets are then not
// kept anywhere else.
VX_DECLARE_EXCEPTION(SecretStoreException, Exception)

// The platform's credential store: secrets by entry name.
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    // The entry's secret; none when there is no such entry.
    virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
    virtual QCoro::Task<> write(QString name, QString secret) = 0;
    // Deleting a missing entry succeeds.
    virtual QCoro::Task<> remove(QString name) = 0;
};

// SecretStore over QtKeychain (Secret Service, keychain, credential manager). Every call fails
// with SecretStoreException when the store has not answered within the time-out; a headless
// machine may have no store running at all. Never falls back to a plain file.
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Vantrelux"),
                                 std::chrono::milliseconds timeout = std::chrono::seconds(5));

    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<> write(QString name, QString secret) override;
    QCoro::Task<> remove(QString name) override;

private:
    QString _service;
    std::chrono::milliseconds _timeout;
};

} // namespace vx
