/*
 * Runs an ordered list of one-time data changes and stores the outcome of each in one document.
 * processMigrations reads the marks, runs each step whose mark is not true and writes its mark
 * before the next one starts; skipMigrations writes all the marks in one merge. Changes to table
 * rows run as jobs on the main database, while file changes are made directly in the coroutine.
 * moveClassicDBToSnap stands outside the list: it moves the database files themselves, so it has
 * to run before a main database is created in the new place.
 */
#include "db/data_migrations.h"

#include "db/db_provider.h"
#include "model/model_enums.h"
#include "system/caches_locator.h"
#include "utils/uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vx {

namespace {

const QString kMigrations = QStringLiteral("migrations");

// The ".." parts are resolved on the text alone, without looking at the disk: "/a/b/c/d" with
// "..", "..", ".." and "X" gives "/a/X".
QString joined(const QString &base, std::initializer_list<const char *> parts)
{
    QString path = base;
    for (const char *part : parts) {
        path += QLatin1Char('/') + QString::fromLatin1(part);
    }
    return QDir::cleanPath(path);
}

// The plain files directly inside a directory; fails when it is missing.
QFileInfoList filesOf(const QString &directory)
{
    // QDir lists a missing directory as an empty one, so without this check a step would count as
    // done with no files handled.
    if (!QFileInfo(directory).isDir()) {
        throw StateError(QStringLiteral("Directory %1 does not exist").arg(directory));
    }
    // The list is complete before the caller renames or deletes anything, so those changes cannot
    // disturb its loop. Subdirectories are left out.
    return QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                         QDir::Name);
}

// QFile::copy refuses to overwrite, so an existing target is removed first. This also lets a step
// run again over the files of an earlier, incomplete run.
void copyReplacing(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).path());
    QFile::remove(to);
    if (!QFile::copy(from, to)) {
        throw StateError(QStringLiteral("Cannot copy %1 to %2").arg(from, to));
    }
}

} // namespace

DataMigrations::DataMigrations(ServiceDAO dao, AppDirectoriesPaths paths)
    : _dao(std::move(dao))
    , _paths(std::move(paths))
{
}

// The order here is the order of execution. The keys are what gets stored: renaming one makes its
// step pending again for existing data, and a new step needs a key not used before.
const std::vector<DataMigrations::Step> &DataMigrations::steps()
{
    static const std::vector<Step> list = {
        { QStringLiteral("6"), &clearPendingMessages },
        { QStringLiteral("legacyMedia"), &migrateLegacyMediaMessages },
        { QStringLiteral("cachingCustomAvatars"), &setCustomAvatarsFakeIds },
        { QStringLiteral("7d"), &updateSyncronizedChatMessagesReceiver },
        { QStringLiteral("8d"), &removeOldAvatarsDirectory },
        { QStringLiteral("9d"), &clearUseInAppCameraSetting },
        { QStringLiteral("10d"), &copyDowloadedImagesToCache },
        { QStringLiteral("11d"), &moveDowloadedVoicesToCache },
    };
    return list;
}

QStringList DataMigrations::keys()
{
    QStringList result;
    for (const Step &step : steps()) {
        result << step.key;
    }
    return result;
}

// updateFields merges, so setting one key leaves the marks of the other steps as they are.
QCoro::Task<> DataMigrations::mark(QString key, bool done) const
{
    Json fields = Json::object();
    fields[key.toStdString()] = done;
    co_await _dao.updateFields(kMigrations, fields);
}

QCoro::Task<> DataMigrations::processMigrations() const
{
    // `this` is the caller's object, alive until the returned task completes.
    const auto &logger = _dao.context().logger;
    Json done = Json::object();
    try {
        // A missing row counts as an empty object, which leaves every step pending.
        done = (co_await _dao.retrieveEntityMapById(kMigrations)).value_or(Json::object());
    } catch (const std::exception &) {
        logger->e(QStringLiteral("The migrations row cannot be read; every step runs"),
                  LogError(std::current_exception()));
    }
    for (const Step &step : steps()) {
        const auto found = done.find(step.key.toStdString());
        // Just a boolean true skips a step; the number 1 or the text "true" does not. The type is
        // tested first because get<bool>() throws on other types.
        if (found != done.end() && found->is_boolean() && found->get<bool>()) {
            continue;
        }
        bool ok = true;
        try {
            // A step reports failure by throwing; returning normally counts as success.
            co_await step.run(*this);
        } catch (const std::exception &) {
            ok = false;
            logger->e(QStringLiteral("Data migration %1 failed").arg(step.key),
                      LogError(std::current_exception()));
        }
        // The mark is written here for both outcomes because co_await is not allowed inside a
        // catch block; the flag carries the result out of it.
        co_await mark(step.key, ok);
    }
}

QCoro::Task<> DataMigrations::skipMigrations() const
{
    Json fields = Json::object();
    for (const Step &step : steps()) {
        fields[step.key.toStdString()] = true;
    }
    co_await _dao.updateFields(kMigrations, fields);
}

QCoro::Task<> DataMigrations::clearPendingMessages(const DataMigrations &)
{
    co_return;
}

// Folds the separate image and video types into the media type, then gives the thumbnails of both
// kinds the extension .jpg. A second run finds no such rows left and passes over the files already
// named that way.
QCoro::Task<> DataMigrations::migrateLegacyMediaMessages(const DataMigrations &self)
{
    std::function<void(Database &)> job = [](Database &db) {
        db.execute({ QStringLiteral("UPDATE messages SET type = ? WHERE type = ? OR type = ?"),
                     { enumText(MessageType::MEDIA), enumText(MessageType::IMAGE),
                       enumText(MessageType::VIDEO) } });
    };
    co_await self._dao.context().provider->run<void>(DbKind::Main, std::move(job));
    for (const QString &directory : { joined(self._paths.cachePath, { "images", "thumb" }),
                                      joined(self._paths.cachePath, { "video", "thumb" }) }) {
        // No thumbnails of this kind is a normal state, so the directory is skipped before filesOf
        // can throw.
        if (!QFileInfo(directory).isDir()) {
            continue;
        }
        for (const QFileInfo &file : filesOf(directory)) {
            // completeBaseName drops just the last extension: "a.b.png" becomes "a.b.jpg", and
            // "abc" becomes "abc.jpg".
            const QString target
                = file.dir().filePath(file.completeBaseName() + QStringLiteral(".jpg"));
            if (target == file.filePath()) {
                continue;
            }
            // A thumbnail already named as the target wins; the other copy goes.
            if (QFileInfo(target).isFile()) {
                if (!QFile::remove(file.filePath())) {
                    throw StateError(QStringLiteral("Cannot delete %1").arg(file.filePath()));
                }
            } else if (!QFile::rename(file.filePath(), target)) {
                throw StateError(QStringLiteral("Cannot rename %1").arg(file.filePath()));
            }
        }
    }
}

// Gives contacts that have an avatar but no avatar id a generated id inside their info document.
// Contacts that already have one are left alone, so the step can be repeated without changing ids
// given earlier.
QCoro::Task<> DataMigrations::setCustomAvatarsFakeIds(const DataMigrations &self)
{
    // The file may well be absent, so the result is not looked at.
    QFile::remove(self._paths.avatarsPath + QStringLiteral("/null.jpg"));
    std::function<void(Database &)> job = [](Database &db) {
        // The LIKE patterns are a coarse filter on the raw text, with and without a space after
        // the colon; the parsed document decides below.
        const auto rows = db.query(
            { QStringLiteral("SELECT serverId, info FROM contacts WHERE serverId != ? AND avatar "
                             "IS NOT NULL AND (info NOT LIKE ? OR info LIKE ? OR info LIKE ?)"),
              { QStringLiteral("vantrelux"), QStringLiteral("%avatarId%"),
                QStringLiteral("%\"avatarId\":null%"), QStringLiteral("%\"avatarId\": null%") } });
        std::vector<SqlStatement> updates;
        for (const ColumnMap &row : rows) {
            Json info = json::objectOfText(row.value(u"info").textForm());
            const auto found = info.find("avatarId");
            // The text filter also matches an "avatarId":null nested deeper in the document; a
            // contact whose top-level id is set must keep it.
            if (found != info.end() && !found->is_null()) {
                continue;
            }
            info["avatarId"] = uuidV1().toStdString();
            updates.push_back(
                { QStringLiteral("UPDATE contacts SET info = ? WHERE serverId = ?"),
                  { json::text(info, JsonTextForm::Compact), row.value(u"serverId") } });
        }
        // The updates go in one transaction, so the new ids are stored together or not at all.
        db.batch(updates);
    };
    co_await self._dao.context().provider->run<void>(DbKind::Main, std::move(job));
}

// Repairs messages whose sender and receiver are the same by taking the receiver from the chat:
// sender 5, receiver 5, chatId 9 becomes receiver 9. Where chatId equals the sender the row keeps
// its values, so running it again does no further change.
QCoro::Task<> DataMigrations::updateSyncronizedChatMessagesReceiver(const DataMigrations &self)
{
    std::function<void(Database &)> job = [](Database &db) {
        db.execute({ QStringLiteral("UPDATE messages SET receiver=chatId WHERE sender = receiver "
                                    "AND chatId IS NOT NULL"),
                     {} });
    };
    co_await self._dao.context().provider->run<void>(DbKind::Main, std::move(job));
}

QCoro::Task<> DataMigrations::removeOldAvatarsDirectory(const DataMigrations &self)
{
    const QString directory = joined(self._paths.downloadsPath, { "images", "avatars" });
    // A directory that is already gone counts as success.
    if (QFileInfo(directory).isDir() && !QDir(directory).removeRecursively()) {
        throw StateError(QStringLiteral("Cannot delete %1").arg(directory));
    }
    co_return;
}

// The setting is a key inside the "settings" document, not a column, so it is removed through the
// DAO's read-change-write.
QCoro::Task<> DataMigrations::clearUseInAppCameraSetting(const DataMigrations &self)
{
    QStringList keys;
    keys << QStringLiteral("useInAppCamera");
    co_await self._dao.removeFields(QStringLiteral("settings"), keys);
}

// The originals stay in the downloads directory, and a cached file of the same name is replaced. A
// missing source directory fails the step through filesOf.
QCoro::Task<> DataMigrations::copyDowloadedImagesToCache(const DataMigrations &self)
{
    const QString target = joined(self._paths.cachePath, { "images" });
    for (const QFileInfo &file : filesOf(joined(self._paths.downloadsPath, { "images" }))) {
        copyReplacing(file.filePath(), target + QLatin1Char('/') + file.fileName());
    }
    co_return;
}

QCoro::Task<> DataMigrations::moveDowloadedVoicesToCache(const DataMigrations &self)
{
    const QString target = joined(self._paths.cachePath, { "audio" });
    for (const QFileInfo &file : filesOf(joined(self._paths.downloadsPath, { "audio" }))) {
        copyReplacing(file.filePath(), target + QLatin1Char('/') + file.fileName());
        // The original goes just after its own copy succeeded, one file at a time, so a run that
        // stops halfway can continue with the files that remain.
        if (!QFile::remove(file.filePath())) {
            throw StateError(QStringLiteral("Cannot delete %1").arg(file.filePath()));
        }
    }
    co_return;
}

QCoro::Task<> DataMigrations::moveClassicDBToSnap(QString executablePath)
{
    // A directory named "snap", not any path that merely contains the letters.
    if (!QDir::cleanPath(executablePath).split(QLatin1Char('/')).contains(u"snap")) {
        co_return;
    }
    const QString directory = co_await DBProvider::retrieveDirectory();
    const QString mainName = QString::fromLatin1(DBProvider::kMainName) + QStringLiteral(".db");
    if (QFileInfo::exists(QDir(directory).filePath(mainName))) {
        co_return;
    }
    QDir().mkpath(directory);
    const QString old = joined(CachesLocator::getAppDataPath(), { "..", "..", "..", "Vantrelux" });
    if (!QFileInfo(old).isDir()) {
        co_return;
    }
    const QString temp = QString::fromLatin1(DBProvider::kTempName) + QStringLiteral(".db");
    // Each database moves together with its -wal and -shm files: the -wal file can hold committed
    // changes that are not yet in the .db file, and these would be lost without it.
    for (const QString &name :
         { mainName, mainName + QStringLiteral("-shm"), mainName + QStringLiteral("-wal"), temp,
           temp + QStringLiteral("-shm"), temp + QStringLiteral("-wal"),
           QString::fromLatin1(DBProvider::kVersionFile) }) {
        const QString from = QDir(old).filePath(name);
        // Files absent from the old place are passed over. QFile::rename does not overwrite, so a
        // file of that name already in the new directory also ends in the error.
        if (QFileInfo::exists(from) && !QFile::rename(from, QDir(directory).filePath(name))) {
            throw StateError(QStringLiteral("Cannot move %1 into %2").arg(from, directory));
        }
    }
}

} // namespace vx
