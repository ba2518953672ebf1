#pragma once

#include "model/wire/user.h"
#include "redux/reducer.h"
#include "redux/store_ref.h"
#include "utils/rsa_key.h"

#include <QString>

#include <functional>

namespace vx {

// The platform name the service records for a new account: "Linux", "Windows", else "macOS".
QString registrationPlatform();

// Reads the row "config" into the common slice; the default configuration when the row is
// absent or unreadable.
QCoro::Task<> initRemoteConfig(StoreRef store);
// Loads the service's configuration into the common slice and stores it as the row "config";
// a failure is logged and leaves the configuration as it was.
QCoro::Task<> updateRemoteConfig(StoreRef store);

// Creates a new account on the service and brings the program into the signed-in state. The
// attempt makes its own user id and its own 2048-bit key pair (off the event loop, before the
// request). The service gets the private key only encrypted under the user id; the row "user"
// keeps it as plain PEM, in the owner-only database file. A failure calls onFailure and stores
// nothing (the data migrations stay marked done).
struct RegisterAction : Action
{
    // As entered, trimmed by the screen.
    QString alias;
    std::function<void()> onFailure;
    QCoro::Task<std::optional<AppState>> reduce();
};

// The request of a registration (exposed for tests).
QCoro::Task<RegistrationRequest> buildRegistrationRequest(QString alias, QString userId,
                                                          RsaKeyPair keys);

} // namespace vx
