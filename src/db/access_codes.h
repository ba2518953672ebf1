#pragma once

#include "db/dao/service_dao.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace vx {

// The access code and the parental-control code ("accessCode", "parentControlCode" of the row
// "settings") are kept as libsodium password hashes (Argon2id with salt and parameters, in the
// crypt-like form crypto_pwhash_str writes). Hashing runs on a pool thread, off the event loop.
namespace access_codes {

inline const QString kAccessCode = QStringLiteral("accessCode");
inline const QString kParentControlCode = QStringLiteral("parentControlCode");

// True for a value in the hash form (by its "$argon2" prefix).
bool isHash(const QString &stored);
// A new salted hash of the code. Fails with StateError when hashing fails (out of memory).
QCoro::Task<QString> hash(QString code);
// Whether the entered code matches the stored value: a hash is verified with its own salt and
// parameters; a legacy plain value is compared in constant time.
QCoro::Task<bool> verify(QString entered, QString stored);
// Checks the entered code against the code stored under `key` in "settings"; false when none is
// stored. A legacy plain value that matches is replaced by its hash at once.
QCoro::Task<bool> checkStored(ServiceDAO dao, QString key, QString entered);
// Stores the code's hash under `key` in "settings".
QCoro::Task<> store(ServiceDAO dao, QString key, QString code);

} // namespace access_codes

} // namespace vx
