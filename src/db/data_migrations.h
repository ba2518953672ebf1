#pragma once

#include "db/dao/service_dao.h"
#include "system/app_directories_paths.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vx {

// One-shot repairs of data written by earlier versions, each under a key of the service row
// "migrations" (key -> true once done, false after a failed run; anything else is pending).
class DataMigrations
{
public:
    DataMigrations(ServiceDAO dao, AppDirectoriesPaths paths);

    // The step keys, in the order they run.
    static QStringList keys();

    // Runs every pending step in order, each followed by its mark. A failing step is logged,
    // marked false and tried again at the next start; it never stops the others.
    QCoro::Task<> processMigrations() const;
    // Marks every step done without running it (a new account).
    QCoro::Task<> skipMigrations() const;

    // On a snap installation (the executable lies below a "snap" directory), moves the database
    // files of the older location (three levels above the application data directory) into the
    // data directory, unless that already holds a main database. Failures reach the caller.
    static QCoro::Task<> moveClassicDBToSnap(QString executablePath);

private:
    struct Step
    {
        QString key;
        QCoro::Task<> (*run)(const DataMigrations &self);
    };
    static const std::vector<Step> &steps();

    static QCoro::Task<> clearPendingMessages(const DataMigrations &self);
    static QCoro::Task<> migrateLegacyMediaMessages(const DataMigrations &self);
    static QCoro::Task<> setCustomAvatarsFakeIds(const DataMigrations &self);
    static QCoro::Task<> updateSyncronizedChatMessagesReceiver(const DataMigrations &self);
    static QCoro::Task<> removeOldAvatarsDirectory(const DataMigrations &self);
    static QCoro::Task<> clearUseInAppCameraSetting(const DataMigrations &self);
    static QCoro::Task<> copyDowloadedImagesToCache(const DataMigrations &self);
    static QCoro::Task<> moveDowloadedVoicesToCache(const DataMigrations &self);

    QCoro::Task<> mark(QString key, bool done) const;

    ServiceDAO _dao;
    AppDirectoriesPaths _paths;
};

} // namespace vx
