#pragma once

#include "actions/backup/local_data_deletion.h"
#include "app/stand_ins.h"

namespace vx {

// The settings hooks' screens in the window: the backup creator on the right panel, the backup
// deletion and local deletion dialogs; the theme, notifications and launch at log-in as the
// stand-in does them.
class WindowSettingsShell : public LoggingSettingsShell
{
public:
    void showDeleteLocally() override;
    void showDeleteBackupConfirmation() override;
    void openBackupCreator(BackupCreatorParams params) override;
    void textsChanged() override;
};

// Before the local data goes: the service registry closes its waits (the realtime connection
// stops for good, HTTP requests end), and the preferences file is the account's too.
class AppLocalDataTeardown : public LocalDataTeardown
{
public:
    void stopRunning() override;
    QStringList ownFiles() const override;
};

} // namespace vx
