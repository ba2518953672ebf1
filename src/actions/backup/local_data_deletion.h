#pragma once

#include "redux/reducer.h"

#include <QStringList>

#include <functional>

namespace vx {

// What only the program knows to stop or leaves outside the data directory; the application
// layer binds it.
class LocalDataTeardown
{
public:
    virtual ~LocalDataTeardown() = default;
    // Stops what could still reach the service or the files (the realtime connection, its
    // processors, the HTTP client's requests).
    virtual void stopRunning() = 0;
    // Files of the account outside the data directory (the preferences store).
    virtual QStringList ownFiles() const = 0;
};

// Every file the account left in `directory` (the data directory, with the databases, their
// companions, pictures, caches and logs), deepest first, and the directories below it.
QStringList localDataPaths(const QString &directory);

// Deletes the local data of this device: stops the online poll, the expiry timers and what the
// teardown stops, closes both databases, then deletes, as far as it can, everything in the data
// directory (and the cache directory), the files the teardown names and the credential store's
// entries (backup and telephony passwords). `onDone` gets the paths and entries that could not
// be deleted; the program is to end after it.
struct DeleteLocalDataAction : Action
{
    std::function<void(QStringList failed)> onDone;
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
