/*
 * Tracks one received file through its download and turns a tap into the step that suits its
 * state: start, cancel or open. The base class holds the state and talks to the download manager,
 * while the subclasses supply the file's name and directory. A change of those inputs runs
 * retrieveStatus, which asks the manager first and the disk second. Manager callbacks reach the
 * object through a shared cell that the destructor nulls. Names chosen for downloads live in one
 * table shared by the DownloadingFile objects.
 */
#include "ui/connectors/downloading_file_state.h"

#include "modules/service_registry.h"
#include "system/harmless_files.h"
#include "ui/connectors/save_files_as.h"
#include "utils/received_file_names.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTimer>
#include <QUrl>

namespace vx {

namespace {

// The names chosen for downloads in this run, by directory and file id: a second file of the
// same name from another message gets "name (1).ext" and keeps it while the program runs.
QHash<QString, QString> &chosenNames()
{
    // Built on first use and returned by reference, so that inserts by one object are seen by the
    // others.
    static QHash<QString, QString> names;
    return names;
}

QString chosenKey(const QString &directory, const QString &id)
{
    // The line break ends the directory part: "/a" with id "7" gives "/a\n7", and a search for the
    // prefix "/a\n" does not match keys of "/ab".
    return directory + QLatin1Char('\n') + id;
}

constexpr std::chrono::milliseconds kBusyRetry { 20 };

bool isOwnFile(const QString &path)
{
    // A relative name is refused, since QFileInfo would resolve it against the working directory.
    // A directory is refused too.
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QFileInfo(path).isFile();
}

} // namespace

QString replyFrameDownloadsDirectory(const QString &cachePath)
{
    return QDir(cachePath).filePath(QStringLiteral("reply_files"));
}

AbstractDownloadingFileState::AbstractDownloadingFileState(QObject *parent)
    : QObject(parent)
    , _self(std::make_shared<AbstractDownloadingFileState *>(this))
{
}

AbstractDownloadingFileState::~AbstractDownloadingFileState()
{
    *_self = nullptr;
    // Works from the stored id and callback and calls no virtual method, which in a destructor
    // would no longer reach the subclass.
    unsubscribe();
}

void AbstractDownloadingFileState::setExpired(bool expired)
{
    if (_expired == expired)
        return;
    _expired = expired;
    Q_EMIT changed();
}

void AbstractDownloadingFileState::setDownloadManager(std::shared_ptr<DownloadManager> manager)
{
    // Must precede the swap: the subscription belongs to the old manager and is dropped through
    // _manager.
    unsubscribe();
    _manager = std::move(manager);
    retrieveStatus();
}

DownloadManager *AbstractDownloadingFileState::manager()
{
    // Fetched on demand, because the registry may not have the manager ready when this object is
    // made. Until then the result is null, which callers check.
    if (!_manager && ServiceRegistry::instance().isReady<DownloadManager>())
        _manager = ServiceRegistry::instance().get<DownloadManager>();
    return _manager.get();
}

QString AbstractDownloadingFileState::localPath() const
{
    if (_status != DownloadStatus::complete)
        return {};
    // An own file is used where it lies. For other names only the last part counts: "x/b.txt"
    // becomes "b.txt" in the downloads directory.
    const QString name = fileName();
    if (isOwnFile(name))
        return QFileInfo(name).absoluteFilePath();
    return QDir(downloadsDirectoryPath()).filePath(QFileInfo(name).fileName());
}

void AbstractDownloadingFileState::retrieveStatus()
{
    // The file id may have changed since the last call, so the old subscription goes before the
    // new id is read.
    unsubscribe();
    const QString id = fileId();
    DownloadManager *downloads = manager();
    const DownloadStatus before = _status;
    const int progressBefore = _progress;
    const DownloadCallback callback(
        [self = _self](DownloadStatus status, int percent, const QString &reason) {
            if (*self)
                (*self)->onProgress(status, percent, reason);
        });
    // Running only while a download of the file tells of its end: the id may be held by a
    // custom task (the chat's thumbnail of the same file) or by a cancelled download stopping.
    if (!id.isEmpty() && downloads && downloads->isDownloadInProgress(id)
        && downloads->subscribe(id, callback)) {
        // The id and callback are stored only after subscribing succeeded, so a stored pair stands
        // for a real subscription that unsubscribe can hand back.
        _status = DownloadStatus::running;
        _subscribedId = id;
        _callback = callback;
        _progress = downloads->getDownloadProgress(id);
    } else {
        const QString name = fileName();
        // Repeats the path rule of localPath, which cannot be called here because it returns an
        // empty path until the status is complete.
        const bool inPlace = isOwnFile(name)
            || (!name.isEmpty()
                && QFileInfo(QDir(downloadsDirectoryPath()).filePath(QFileInfo(name).fileName()))
                       .isFile());
        // A failure or a cancellation stays shown until the next tap; a file in place wins.
        if (inPlace)
            _status = DownloadStatus::complete;
        else if (_status != DownloadStatus::failed && _status != DownloadStatus::canceled)
            _status = DownloadStatus::undefined;
        if (_status != DownloadStatus::failed)
            _failure.clear();
    }
    if (_status != before || _progress != progressBefore)
        Q_EMIT changed();
}

void AbstractDownloadingFileState::build()
{
    if (_status != DownloadStatus::complete)
        return;
    // The file may have been removed since the status was set. Going back to undefined makes the
    // next tap download it again.
    const QString path = localPath();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        _status = DownloadStatus::undefined;
        Q_EMIT changed();
    }
}

void AbstractDownloadingFileState::tap()
{
    if (_expired)
        return;
    switch (_status) {
    case DownloadStatus::undefined:
    case DownloadStatus::canceled:
    case DownloadStatus::failed:
        startDownload();
        break;
    case DownloadStatus::running:
        if (_waiting) {
            // Not queued yet: nothing to cancel at the manager.
            _waiting = false;
            // Also clears _subscribedId, so a retry timer still pending finds a different id in
            // queueDownload and stops.
            unsubscribe();
            _status = DownloadStatus::canceled;
            _progress = 0;
            Q_EMIT changed();
            break;
        }
        // The status is left as it is here; it changes when the manager reports through the
        // callback.
        if (DownloadManager *downloads = manager())
            downloads->cancelTask(fileId());
        break;
    case DownloadStatus::complete: {
        // Checks the disk again right before opening. If the file is gone the status is no longer
        // complete, localPath is empty and the tap ends there.
        build();
        const QString path = localPath();
        if (path.isEmpty())
            break;
        // A file that does not pass this check is not opened; the user is offered to save it
        // elsewhere instead.
        if (!isHarmlessToOpen(path)) {
            Q_EMIT saveAsOffered(path);
            showSaveAsDialog(path, QFileInfo(path).fileName(), downloadsDirectoryPath());
            break;
        }
        if (_opener)
            _opener(path);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        break;
    }
    case DownloadStatus::downloaded:
        break;
    }
}

void AbstractDownloadingFileState::startDownload()
{
    DownloadManager *downloads = manager();
    const QString id = fileId();
    if (!downloads || id.isEmpty())
        return;
    unsubscribe();
    // Set before queueing, because queueDownload compares the file id with this one and passes the
    // stored callback to the manager.
    _subscribedId = id;
    _callback = DownloadCallback(
        [self = _self](DownloadStatus status, int percent, const QString &reason) {
            if (*self)
                (*self)->onProgress(status, percent, reason);
        });
    _status = DownloadStatus::running;
    _progress = 0;
    _failure.clear();
    Q_EMIT changed();
    queueDownload();
}

void AbstractDownloadingFileState::queueDownload()
{
    DownloadManager *downloads = manager();
    const QString id = fileId();
    // A retry may fire after the file was changed or the wait cancelled; the ids then differ and
    // nothing is queued.
    if (!downloads || id != _subscribedId)
        return;
    // A cancelled transfer keeps its id until it has stopped, and the manager ignores a new
    // task of a busy id: the new download is queued once the id is free.
    _waiting = downloads->isDownloadInProgress(id);
    if (_waiting) {
        // Tries again every 20 ms. With this object as the timer's context, the retry is dropped
        // when the object is destroyed.
        QTimer::singleShot(kBusyRetry, this, [this] { queueDownload(); });
        return;
    }
    // Chosen only now that the task is really created, since DownloadingFile records the name it
    // returns and fileName then reports it.
    const QString target = downloadTargetName();
    downloads->createCachedTask(
        id, target,
        [self = _self] {
            if (*self)
                (*self)->onProgress(DownloadStatus::complete, 100, {});
        },
        downloadsDirectoryPath(), _callback);
}

void AbstractDownloadingFileState::onProgress(DownloadStatus status, int percent,
                                              const QString &reason)
{
    _status = status;
    _progress = percent;
    // The reason is kept for a failure only, so a later progress report clears an old one.
    _failure = status == DownloadStatus::failed ? reason : QString();
    if (status == DownloadStatus::complete || status == DownloadStatus::failed
        || status == DownloadStatus::canceled) {
        // The manager drops its subscribers when a download ends.
        _subscribedId.clear();
        _callback = {};
    }
    Q_EMIT changed();
}

void AbstractDownloadingFileState::unsubscribe()
{
    // Uses _manager rather than manager(): without a manager already held there is no subscription
    // to drop, and none should be fetched for it.
    if (!_subscribedId.isEmpty() && _manager)
        _manager->unsubscribe(_subscribedId, _callback);
    _subscribedId.clear();
    _callback = {};
}

DownloadingFile::DownloadingFile(QObject *parent)
    : AbstractDownloadingFileState(parent)
{
}

QString DownloadingFile::fileName() const
{
    // The order matters: an existing own file wins, then the name chosen for this id in this run,
    // and only then the name derived from the message.
    if (isOwnFile(_ownPath))
        return _ownPath;
    const auto chosen = chosenNames().constFind(chosenKey(_directory, _fileId));
    if (chosen != chosenNames().constEnd())
        return *chosen;
    if (_name.isEmpty())
        return {};
    const QString stored = receivedFileName(_name);
    // A name another message's download took in this run is not this file's.
    const QString prefix = _directory + QLatin1Char('\n');
    for (auto it = chosenNames().constBegin(); it != chosenNames().constEnd(); ++it) {
        // If another message's download took "a.txt" in this directory, returning "a.txt" here
        // would show that file as this one's. A free name is returned instead, and it is not
        // recorded until a download starts.
        if (it.value() == stored && it.key().startsWith(prefix))
            return uniqueFileName(_directory, stored);
    }
    return stored;
}

QString DownloadingFile::downloadTargetName()
{
    // Recorded under directory and id before the download is created, so fileName points to the
    // same file while it runs and after it ends.
    const QString name = uniqueFileName(_directory, receivedFileName(_name));
    chosenNames().insert(chosenKey(_directory, _fileId), name);
    return name;
}

void DownloadingFile::setFileId(const QString &id)
{
    if (_fileId == id)
        return;
    _fileId = id;
    update();
}

void DownloadingFile::setName(const QString &name)
{
    if (_name == name)
        return;
    _name = name;
    update();
}

void DownloadingFile::setDirectory(const QString &directory)
{
    if (_directory == directory)
        return;
    _directory = directory;
    update();
}

void DownloadingFile::setOwnPath(const QString &path)
{
    if (_ownPath == path)
        return;
    _ownPath = path;
    update();
}

void DownloadingFile::update()
{
    // Sent on its own because retrieveStatus signals only when status or progress differs, and a
    // new name can leave both as they were.
    Q_EMIT fileChanged();
    retrieveStatus();
}

DownloadingMediaFile::DownloadingMediaFile(QObject *parent)
    : AbstractDownloadingFileState(parent)
{
}

QString DownloadingMediaFile::fileName() const
{
    // The own path counts only while a file exists there; otherwise the cached copy's name is
    // used.
    return isOwnFile(_ownPath) ? _ownPath : _cacheName;
}

QString DownloadingMediaFile::downloadsDirectoryPath() const
{
    // Without this check an empty cache directory would yield a "video" path relative to the
    // working directory.
    return _cacheDirectory.isEmpty() ? QString()
                                     : QDir(_cacheDirectory).filePath(QStringLiteral("video"));
}

void DownloadingMediaFile::setFileId(const QString &id)
{
    // Setting the same value again must not drop and renew a running subscription; the other
    // setters return early for the same reason.
    if (_fileId == id)
        return;
    _fileId = id;
    update();
}

void DownloadingMediaFile::setCacheName(const QString &name)
{
    if (_cacheName == name)
        return;
    _cacheName = name;
    update();
}

void DownloadingMediaFile::setCacheDirectory(const QString &directory)
{
    if (_cacheDirectory == directory)
        return;
    _cacheDirectory = directory;
    update();
}

void DownloadingMediaFile::setOwnPath(const QString &path)
{
    if (_ownPath == path)
        return;
    _ownPath = path;
    update();
}

void DownloadingMediaFile::update()
{
    Q_EMIT fileChanged();
    retrieveStatus();
}

} // namespace vx
