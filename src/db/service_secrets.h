#pragma once

#include "db/dao/service_dao.h"
#include "db/secret_store.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace vx {

// The backup password and the telephony password live in the credential store. Earlier
// versions kept them in the service table; these reads move such a value into the store and
// then drop it from the table. When the store fails, the call fails and the table is left as it
// was: the secret is neither lost nor copied elsewhere in the clear.
namespace service_secrets {

// The credential-store entries.
inline const QString kBackupPasswordEntry = QStringLiteral("user");
inline const QString kSipPasswordEntry = QStringLiteral("sipPassword");

// The backup password: from the store, else the "backupPassword" key of the row "user" (moved
// into the store and removed from the row).
QCoro::Task<std::optional<QString>> readBackupPassword(ServiceDAO dao,
                                                       std::shared_ptr<SecretStore> store);
// The telephony password: from the store, else the row "sipPassword" (moved into the store and
// deleted).
QCoro::Task<std::optional<QString>> readSipPassword(ServiceDAO dao,
                                                    std::shared_ptr<SecretStore> store);

} // namespace service_secrets

} // namespace vx
