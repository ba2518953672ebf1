#pragma once

#include "actions/backup/restore_actions.h"
#include "model/wire/user.h"
#include "redux/reducer.h"

#include <QString>

namespace vx {

class AppContextHolder;

// The first action of every run, and again after a restore (`postRestore`). Without the row
// "user" it loads the settings and highlights and leads to "/startupChoise". With one it
// migrates, loads the account, settings and highlights, and goes on in the background: the
// processors, the configuration, the contact list, the lock step and "/splitView", the online
// poll and the authorization; once authorized, every duty of a signed-in run (account data,
// configuration, the realtime connection, resends, blocked and muted lists, a due scheduled
// backup, the log upload, after a restore the own avatar, the badges). `reduce` ends after the
// row "layout" is in the store; what is under way goes on.
struct InitAppAction : Action
{
    bool postRestore = false;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Computes and creates the application directories and keeps them in the context.
void initAppDirectories(AppContextHolder &context);
// Keeps the asset paths of the manifest in the context (none when it is unreadable).
void initLoadedAssetsPaths(AppContextHolder &context);

// Runs the start-up again, with its post-restore steps, once a restored database is open.
class InitAppPostRestoreStart : public PostRestoreStart
{
public:
    void startAfterRestore() override;
};

} // namespace vx
