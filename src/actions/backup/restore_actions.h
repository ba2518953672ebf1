#pragma once

#include "http/base/base_http_client.h"
#include "redux/reducer.h"

#include <QString>

#include <functional>

namespace vx {

// Takes over an account from its backup on the service: downloads it, decrypts it into a new
// file beside the database, checks that file and only then puts it in place of the main
// database (closed for the swap) and starts the app again on it (PostRestoreStart). Any failure
// leaves the old database as it was and calls onFailure exactly once; a refused check string
// hands over to the older format, which then owns onFailure.
struct RestoreFromBackupAction : Action
{
    QString serverId;
    QString password;
    ProgressCallback onProgress;
    std::function<void()> onFailure;
    QCoro::Task<std::optional<AppState>> reduce();
};

// The same for backups of the older format (its own check string, the whole file at once).
struct RestoreFromBackupActionLegacy : Action
{
    QString serverId;
    QString password;
    ProgressCallback onProgress;
    std::function<void()> onFailure;
    QCoro::Task<std::optional<AppState>> reduce();
};

// What a successful restore starts once the restored database is open: the start-up with its
// post-restore steps. The start-up binds it; without one the restore ends with the database
// in place.
class PostRestoreStart
{
public:
    virtual ~PostRestoreStart() = default;
    virtual void startAfterRestore() = 0;
};

} // namespace vx
