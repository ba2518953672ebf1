/*
 * Wipes the account's data from this device in a fixed order: what could still write is stopped,
 * the databases are closed, then files and credential entries are deleted. An item that cannot be
 * deleted does not end the run; it joins the list that onDone receives. Services are looked up as
 * optional, and the steps of an absent one are skipped.
 */
#include "actions/backup/local_data_deletion.h"

#include "actions/contacts/presence_actions.h"
#include "actions/messages/history_actions.h"
#include "db/db_provider.h"
#include "db/secret_store.h"
#include "db/service_secrets.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "services/services.h"
#include "system/caches_locator.h"
#include "system/logger.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace vx {

QStringList localDataPaths(const QString &directory)
{
    QStringList files;
    QStringList directories;
    // The iterator does not follow links to directories, so nothing behind such a link is listed.
    // Hidden and System bring in dot files and broken links.
    QDirIterator it(directory,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // A link to a directory is listed as a file, so that the link goes and its target stays.
        if (info.isDir() && !info.isSymLink())
            directories.append(path);
        else
            files.append(path);
    }
    // A directory goes after what it holds.
    std::sort(directories.begin(), directories.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    // Sorting by length is enough, as a path is longer than its parent's: "/d/a/b" goes before
    // "/d/a", which is then empty for rmdir.
    return files + directories;
}

namespace {

QStringList deleteAll(const QString &directory)
{
    QStringList failed;
    if (directory.isEmpty() || !QFileInfo(directory).isDir())
        return failed;
    for (const QString &path : localDataPaths(directory)) {
        const QFileInfo info(path);
        const bool removed
            = info.isDir() && !info.isSymLink() ? QDir().rmdir(path) : QFile::remove(path);
        // A path that vanished in the meantime counts as deleted.
        if (!removed && QFileInfo::exists(path))
            failed.append(path);
    }
    return failed;
}

} // namespace

QCoro::Task<std::optional<AppState>> DeleteLocalDataAction::reduce()
{
    QStringList failed;
    const auto teardown = optionalService<LocalDataTeardown>();
    if (const auto store = optionalService<AppStore>())
        ContactStatusPoller::instance(store)->stop();
    stopMessageExpiryTimers(store());
    if (teardown)
        teardown->stopRunning();

    // Stays empty without a database provider, and then neither the data nor the cache directory
    // is touched.
    QString dataDirectory;
    if (const auto database = optionalService<DBProvider>()) {
        dataDirectory = database->directory();
        try {
            co_await database->closeDb();
        } catch (const std::exception &e) {
            // Only logged: the deletion goes on with the files as they are.
            logger().e(QStringLiteral("The databases could not be closed"), e);
        }
    }
    failed += deleteAll(dataDirectory);
    // Elsewhere than on Linux the cache lies outside the data directory.
    const QString cache = CachesLocator::getCacheDirectory();
    // The slash keeps siblings apart: "/x/app-cache" starts with "/x/app" but does not lie in it,
    // and still needs its own deletion.
    if (!dataDirectory.isEmpty() && !cache.startsWith(dataDirectory + QLatin1Char('/'))) {
        failed += deleteAll(cache);
        // deleteAll empties the directory but leaves it standing; rmdir succeeds only when it is
        // empty.
        QDir().rmdir(cache);
    }
    if (teardown) {
        for (const QString &file : teardown->ownFiles()) {
            if (QFileInfo::exists(file) && !QFile::remove(file))
                failed.append(file);
        }
    }
    if (const auto secrets = optionalService<SecretStore>()) {
        for (const QString &entry :
             { service_secrets::kBackupPasswordEntry, service_secrets::kSipPasswordEntry }) {
            // The try stands inside the loop, so a failure on one entry does not keep the next
            // from being removed.
            try {
                co_await secrets->remove(entry);
            } catch (const std::exception &e) {
                logger().e(QStringLiteral("A credential store entry could not be deleted"), e);
                failed.append(QStringLiteral("credential store: ") + entry);
            }
        }
    }
    if (onDone)
        onDone(failed);
    co_return std::nullopt;
}

} // namespace vx
