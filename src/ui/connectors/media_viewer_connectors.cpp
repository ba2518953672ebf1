/*
 * Holds the state behind the media gallery: the page shown, its download, zoom, rotation and bars,
 * and the actions on its file. Paging goes through goTo, which unsubscribes from the old media id,
 * resets the download and zoom state and subscribes to the new id; progress then arrives in
 * onDownload. State changes are announced by changed(), after which the screen reads the derived
 * values again: buttons and readiness are worked out from the flags and the disk at each read, not
 * stored. opened() maximises the window, and onPopped() undoes that once the viewer's route has
 * left the navigator.
 */
#include "ui/connectors/media_viewer_connectors.h"

#include "app_context/app_context_holder.h"
#include "l10n/s.h"
#include "services/services.h"
#include "system/harmless_files.h"
#include "system/private_files.h"
#include "ui/connectors/contact_selector_connectors.h"
#include "ui/connectors/media_viewer_items.h"
#include "utils/uuid.h"

#include <QCoro/QCoroFuture>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

namespace vx {

namespace {

// Replaces `target` with a copy of `source`; off the event loop.
bool replaceWithCopy(const QString &source, const QString &target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy does not overwrite, so an existing target has to go first.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return false;
    return QFile::copy(source, target);
}

} // namespace

// A picture on disk with no download running gives share, rotate, save, more; one whose file is
// missing gives rotate, downloadAgain; one still loading gives rotate alone.
QList<ViewerAction> viewerActions(const ViewerActionInputs &inputs)
{
    QList<ViewerAction> actions;
    const bool shown = !inputs.loading && inputs.dataReady;
    if (shown)
        actions << ViewerAction::share;
    if (inputs.image)
        actions << ViewerAction::rotate;
    if (shown)
        actions << ViewerAction::save;
    if (!inputs.loading && !inputs.dataReady)
        actions << ViewerAction::downloadAgain;
    if (shown)
        actions << ViewerAction::more;
    return actions;
}

QString viewerActionKey(ViewerAction action)
{
    // There is no default label, so a compiler can warn when a new action has no key.
    switch (action) {
    case ViewerAction::share:
        return QStringLiteral("share");
    case ViewerAction::rotate:
        return QStringLiteral("rotate");
    case ViewerAction::save:
        return QStringLiteral("save");
    case ViewerAction::downloadAgain:
        return QStringLiteral("downloadAgain");
    case ViewerAction::more:
        return QStringLiteral("more");
    }
    return {};
}

QList<FileAction> fileActions(const QString &path)
{
    // A folder or a missing file gets no actions, which also makes canOpenOutside false and lets
    // runFileAction refuse every key.
    if (!QFileInfo(path).isFile())
        return {};
    QList<FileAction> actions;
    // canOpenOutside looks for this entry, so this test decides that property too.
    if (isHarmlessToOpen(path))
        actions << FileAction::showInGallery;
    actions << FileAction::locateFile << FileAction::saveAs;
    return actions;
}

QString fileActionKey(FileAction action)
{
    switch (action) {
    case FileAction::showInGallery:
        return QStringLiteral("showInGallery");
    case FileAction::locateFile:
        return QStringLiteral("locateFile");
    case FileAction::saveAs:
        return QStringLiteral("saveAs");
    }
    return {};
}

MediaViewerConnector::MediaViewerConnector(AppStore *store, MediaViewerParams params,
                                           Navigator *navigator, quint64 routeId,
                                           Dependencies dependencies, QObject *parent)
    : VX_CONNECTOR(SettingsViewModel)(store, parent)
    , _params(std::move(params))
    , _navigator(navigator)
    , _routeId(routeId)
    , _deps(std::move(dependencies))
    , _self(std::make_shared<MediaViewerConnector *>(this))
{
    // A gallery has a page at least: an empty one shows a picture that is not there.
    if (_params.mediaFiles.isEmpty())
        _params.mediaFiles << MediaFile {};
    // Pages are added only in this constructor, so count() stays fixed, as the CONSTANT properties
    // require. The picture in memory, if there is one, goes to every page.
    for (const MediaFile &file : std::as_const(_params.mediaFiles)) {
        _items << MediaItem { .mediaFile = file,
                              .filePath
                              = mediaFilePath(_deps.cacheDirectory, file, _params.subFolder),
                              .thumbnailPath
                              = mediaThumbnailPath(_deps.cacheDirectory, file, _params.subFolder),
                              .message = {},
                              .imageBytes = _params.imageBytes };
    }
    // An id that matches no page leaves the first page current; among duplicates the first match
    // wins.
    if (_params.initialMediaId) {
        for (int i = 0; i < _items.size(); ++i) {
            if (_items[i].mediaFile.id == *_params.initialMediaId) {
                _currentIndex = i;
                break;
            }
        }
    }
    // The callback reaches the viewer through the shared cell, so one that arrives after the
    // destructor finds null and does nothing. It is kept as a member because leave() must pass the
    // same listener to unsubscribe.
    _listener = DownloadCallback([self = _self](DownloadStatus status, int percent) {
        if (*self)
            (*self)->onDownload(status, percent);
    });
    // This needs the items, the current index and the listener, so it comes after all three are
    // set.
    follow(currentMediaFile().id);
    if (_navigator)
        _navigator->addObserver(this);
    refresh();
    connectToStore();
}

MediaViewerConnector::~MediaViewerConnector()
{
    *_self = nullptr;
    // The navigator was given a plain pointer to this object and must drop it before the object is
    // gone.
    if (_navigator)
        _navigator->removeObserver(this);
    leave();
}

MediaViewerConnector::Dependencies MediaViewerConnector::programDependencies(AppStore *store)
{
    Dependencies deps;
    deps.downloads = optionalService<DownloadManager>();
    deps.window = optionalService<MainWindow>();
    deps.settings = dispatchingSettingsUpdater(store);
    // Without system paths both directories stay empty: pages() then gives an empty download
    // folder and saving returns false.
    if (const auto context = optionalService<AppContextHolder>();
        context && context->hasSystemPaths()) {
        deps.cacheDirectory = context->systemPaths().cachePath;
        deps.downloadsDirectory = context->systemPaths().downloadsPath;
    }
    // The pointer turns null when the store is destroyed, so a late share or toast does nothing.
    const QPointer<AppStore> shareStore = store;
    deps.share = [shareStore](FileData file) {
        if (!shareStore)
            return;
        ContactSelectorConnector::Params params;
        params.kind = ContactSelectorConnector::Kind::Share;
        params.files = QList<FileData> { std::move(file) };
        openContactSelector(shareStore, std::move(params));
    };
    deps.openUrl = [](QUrl url) {
        return QDesktopServices::openUrl(url);
    };
    deps.focusComposer = [] {
        // The context is looked up at the call, so the focus goes to the field that exists when
        // the viewer closes.
        const auto context = optionalService<AppContextHolder>();
        if (!context || !context->messageInputContext())
            return;
        if (QObject *node = context->messageInputContext()->focusNode)
            QMetaObject::invokeMethod(node, "forceActiveFocus");
    };
    deps.toast = [shareStore](QString text) {
        if (shareStore)
            shareStore->showToast(text);
    };
    return deps;
}

QVariantList MediaViewerConnector::pages() const
{
    QVariantList list;
    for (const MediaItem &item : _items) {
        list << QVariantMap {
            { QStringLiteral("id"), item.mediaFile.id },
            { QStringLiteral("name"), item.mediaFile.name },
            { QStringLiteral("video"), item.mediaFile.mediaType == MediaType::VIDEO },
            { QStringLiteral("filePath"), item.filePath },
            { QStringLiteral("thumbnailPath"), item.thumbnailPath },
            { QStringLiteral("cacheName"), item.mediaFile.cacheName() },
            // Where its download goes: the type's cache folder.
            { QStringLiteral("directory"),
              _deps.cacheDirectory.isEmpty()
                  ? QString()
                  : QDir(_deps.cacheDirectory)
                        .filePath(mediaTypeFolder(item.mediaFile.mediaType)) },
        };
    }
    return list;
}

QString MediaViewerConnector::title() const
{
    // On the second of three pages the arguments are "2" and "3". A lone page shows its file name
    // without folders.
    if (count() > 1)
        return S::indexOfAmount(QString::number(_currentIndex + 1), QString::number(count()));
    return QFileInfo(_items.first().mediaFile.name).fileName();
}

bool MediaViewerConnector::isLoading() const
{
    // `downloaded` still counts as loading: the share and save buttons stay away until another
    // status arrives or follow() finds the manager idle.
    return _downloadStatus == DownloadStatus::running
        || _downloadStatus == DownloadStatus::downloaded;
}

bool MediaViewerConnector::isDataReady() const
{
    // A cancel outweighs a file on disk: the page stays not ready until downloadAgain or a move to
    // another page clears the flag.
    if (_downloadCanceled)
        return false;
    return _params.imageBytes.has_value() || QFileInfo(filePath()).isFile();
}

QList<ViewerAction> MediaViewerConnector::shownActions() const
{
    return viewerActions({ .loading = isLoading(),
                           .dataReady = isDataReady(),
                           .image = currentMediaFile().mediaType == MediaType::IMAGE });
}

QStringList MediaViewerConnector::actionKeys() const
{
    QStringList keys;
    for (const ViewerAction action : shownActions())
        keys << viewerActionKey(action);
    return keys;
}

QStringList MediaViewerConnector::fileActionKeys() const
{
    QStringList keys;
    for (const FileAction action : fileActions(filePath()))
        keys << fileActionKey(action);
    return keys;
}

bool MediaViewerConnector::videoSound() const
{
    return viewModel().settings.getValue<bool>(QStringLiteral("_enableVideoSound")).value_or(false);
}

bool MediaViewerConnector::openVideoExternal() const
{
    return viewModel().settings.getValue<bool>(QStringLiteral("openVideoExternal")).value_or(false);
}

void MediaViewerConnector::attachPage(QObject *page)
{
    // qobject_cast gives null for another type, so a page receives only the services its own type
    // takes.
    if (auto *media = qobject_cast<MediaPageState *>(page); media && _deps.downloads)
        media->setDownloadManager(_deps.downloads);
    if (auto *video = qobject_cast<VideoItemState *>(page); video && _deps.window)
        video->setMainWindow(_deps.window);
}

void MediaViewerConnector::opened()
{
    if (!_deps.window)
        return;
    // An already maximised window is remembered here, or onPopped would shrink it on closing.
    if (_deps.window->isMaximized())
        _wasMaximized = true;
    else
        _deps.window->maximize();
}

void MediaViewerConnector::next()
{
    // With three pages, index 2 gives (2 + 1) % 3 = 0. A lone page maps to itself, and goTo then
    // returns at once.
    goTo((_currentIndex + 1) % count());
}

void MediaViewerConnector::previous()
{
    // Adding count() keeps the left side from going negative, where % would give a negative index:
    // with three pages, index 0 gives (0 + 3 - 1) % 3 = 2.
    goTo((_currentIndex + count() - 1) % count());
}

void MediaViewerConnector::goTo(int index)
{
    if (index < 0 || index >= count() || index == _currentIndex)
        return;
    // The order matters: the old id is left first, and the status is reset before follow(), which
    // takes over the progress of a running download only while isLoading() is false. Rotation is
    // not reset, as it is kept per page.
    leave();
    _downloadStatus = DownloadStatus::undefined;
    _downloadProgress = 0;
    _downloadCanceled = false;
    _scale = 1;
    _currentIndex = index;
    follow(currentMediaFile().id);
    refresh();
}

bool MediaViewerConnector::keyPressed(int key)
{
    // False leaves the key to the caller; a single page has nowhere to go.
    if (count() < 2)
        return false;
    if (key == Qt::Key_Left) {
        previous();
        return true;
    }
    if (key == Qt::Key_Right) {
        next();
        return true;
    }
    return false;
}

void MediaViewerConnector::rotate()
{
    // The value cycles through 0 to 3: from 3 the next is (3 + 1) % 4 = 0. A page never rotated
    // counts as 0.
    _rotations[_currentIndex] = (rotationOf(_currentIndex) + 1) % 4;
    Q_EMIT changed();
}

void MediaViewerConnector::reportScale(double scale)
{
    // From 1 to 1.5 crosses; from 1.5 to 3 does not, and the new scale is then stored without a
    // signal.
    const bool crosses = (_scale > 1) != (scale > 1);
    _scale = scale;
    // Only a change across 1 switches swiping.
    if (crosses)
        Q_EMIT changed();
}

void MediaViewerConnector::tap(const QVariant &hide)
{
    // The type is tested, not converted: tap(false) shows the bars, while an empty variant or a
    // number toggles them.
    _barsHidden = hide.typeId() == QMetaType::Bool ? hide.toBool() : !_barsHidden;
    refresh();
}

void MediaViewerConnector::pageDownloadStarted(const QString &mediaId)
{
    // Only the current page is followed; another page's running download is picked up by goTo once
    // that page is shown.
    if (mediaId != currentMediaFile().id)
        return;
    follow(mediaId);
    refresh();
}

void MediaViewerConnector::cancelDownload()
{
    if (!isLoading())
        return;
    // The flag is set before cancelTask, so a status that arrives during that call already finds
    // the page cancelled.
    _downloadCanceled = true;
    if (_deps.downloads)
        _deps.downloads->cancelTask(currentMediaFile().id);
    refresh();
}

void MediaViewerConnector::downloadAgain()
{
    // With the flag still set, isDataReady would stay false even after the file has arrived.
    _downloadCanceled = false;
    const QString id = currentMediaFile().id;
    if (_deps.downloads) {
        _deps.downloads->callCachedTask(id);
        // This follows the call above, so that the progress check in follow() sees a download it
        // has started.
        follow(id);
    }
    refresh();
}

void MediaViewerConnector::saveToDownloads()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // being awaited.
    saveToDownloadsTask();
}

QCoro::Task<bool> MediaViewerConnector::saveToDownloadsTask()
{
    const QString source = filePath();
    const QString directory = _deps.downloadsDirectory;
    if (source.isEmpty() || directory.isEmpty() || !QFileInfo(source).isFile())
        co_return false;
    // The file keeps its cache name: "images/a.jpg" is saved as "a.jpg" and replaces a file of
    // that name in the downloads folder.
    const QString target = QDir(directory).filePath(QFileInfo(source).fileName());
    // The future is made before the wait: g++ 12 frees a temporary of a co_await twice.
    QFuture<bool> copying = QtConcurrent::run(&replaceWithCopy, source, target);
    // The copy runs on a pool thread, which keeps the window responsive; the toast waits for its
    // result and shows only on success.
    const bool copied = co_await copying;
    if (copied && _deps.toast)
        _deps.toast(S::savedToDownloads() + QDir::separator() + S::appTitle());
    co_return copied;
}

void MediaViewerConnector::openShareDialog()
{
    if (!_deps.share || !isDataReady())
        return;
    const MediaFile &media = currentMediaFile();
    QString path = filePath();
    // Only a file that is there is shared: the picture in memory is written out first.
    if (!QFileInfo(path).isFile()) {
        if (!_params.imageBytes || _deps.cacheDirectory.isEmpty())
            return;
        // The written picture takes the suffix of the cache name, so a name ending in ".png" gives
        // ".png" and one without a suffix gives ".jpg". The new UUID keeps it apart from pictures
        // shared before.
        const QString suffix = QFileInfo(media.cacheName()).suffix();
        path = QDir(_deps.cacheDirectory)
                   .filePath(
                       QStringLiteral("images/") + uuidV1()
                       + (suffix.isEmpty() ? QStringLiteral(".jpg") : QLatin1Char('.') + suffix));
        // A non-empty result is taken as a failure, and nothing is shared.
        if (!writePrivateFile(path, *_params.imageBytes).isEmpty())
            return;
    }
    _deps.share(FileData(QFileInfo(media.name).fileName(), path, media.mediaType));
}

void MediaViewerConnector::runFileAction(const QString &key)
{
    const QString path = filePath();
    // The key is checked against the menu as it is now, since the page may have changed or the
    // file gone after the menu was shown. Unknown keys end here too.
    if (!fileActionKeys().contains(key))
        return;
    if (key == fileActionKey(FileAction::showInGallery)) {
        openExternally(path);
    } else if (key == fileActionKey(FileAction::locateFile)) {
        if (_deps.openUrl)
            _deps.openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    } else if (key == fileActionKey(FileAction::saveAs)) {
        Q_EMIT saveAsRequested(path);
    }
}

bool MediaViewerConnector::openExternally(const QString &path)
{
    // False means only that this test turned the file down. When the system finds no program for
    // it, the toast and the file's folder stand in, and the result is still true.
    if (!isHarmlessToOpen(path))
        return false;
    if (_deps.openUrl && !_deps.openUrl(QUrl::fromLocalFile(path))) {
        if (_deps.toast)
            _deps.toast(S::noAppForFileType());
        _deps.openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    }
    return true;
}

void MediaViewerConnector::changeSetting(const QString &key, const QVariant &value)
{
    const std::optional<nlohmann::ordered_json> json = variantToSetting(value);
    // A value that has no JSON form is dropped, and the setting keeps what it had.
    if (_deps.settings && json)
        _deps.settings->updateSetting(key, *json);
}

void MediaViewerConnector::close()
{
    // The route may have left the navigator already, and then there is nothing to remove.
    if (_navigator && _navigator->find(_routeId))
        _navigator->removeRoute(_routeId);
}

void MediaViewerConnector::didPop(const Route &route, const Route *)
{
    // The observer hears of other routes too, so the id is compared. Popping and removing both end
    // in onPopped, whichever way the viewer closes.
    if (route.id == _routeId)
        onPopped();
}

void MediaViewerConnector::didRemove(const Route &route, const Route *)
{
    if (route.id == _routeId)
        onPopped();
}

void MediaViewerConnector::onPopped()
{
    // The closing work runs once: a second run could restore a window maximised again since, or
    // pull the focus back to the composer.
    if (_popped)
        return;
    _popped = true;
    // The window is asked again because it may have been restored by hand while the viewer was
    // open.
    if (_deps.window && !_wasMaximized && _deps.window->isMaximized())
        _deps.window->restore();
    if (_deps.focusComposer)
        _deps.focusComposer();
}

void MediaViewerConnector::onDownload(DownloadStatus status, int percent)
{
    _downloadStatus = status;
    _downloadProgress = percent;
    // The signal makes the screen read isDataReady again, which is how a file that has just landed
    // on disk gets noticed.
    refresh();
}

void MediaViewerConnector::follow(const QString &mediaId)
{
    // A file without an id has no download to listen to.
    if (!_deps.downloads || mediaId.isEmpty())
        return;
    // One id is followed at a time. leave() reads _followedId, so it has to run before the new id
    // overwrites it.
    if (_followedId != mediaId)
        leave();
    _followedId = mediaId;
    _deps.downloads->subscribe(mediaId, _listener);
    // A download started elsewhere (in the chat) shows its progress at once; one that has ended
    // unheard (another task held the id) shows no more.
    const bool busy = _deps.downloads->isDownloadInProgress(mediaId);
    if (!isLoading() && busy) {
        _downloadProgress = _deps.downloads->getDownloadProgress(mediaId);
        _downloadStatus = DownloadStatus::running;
    } else if (isLoading() && !busy) {
        _downloadStatus = DownloadStatus::undefined;
    }
}

void MediaViewerConnector::leave()
{
    if (_deps.downloads && !_followedId.isEmpty())
        _deps.downloads->unsubscribe(_followedId, _listener);
    // An empty id marks that nothing is subscribed, so a second call does nothing.
    _followedId.clear();
}

void MediaViewerConnector::refresh()
{
    Q_EMIT changed();
}

} // namespace vx
