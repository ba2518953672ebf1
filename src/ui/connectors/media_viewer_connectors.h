#pragma once

#include "context/download_manager.h"
#include "model/dto/file_data.h"
#include "router/navigator.h"
#include "services/main_window.h"
#include "services/settings_updater.h"
#include "ui/connectors/media_grid_state.h"
#include "ui/connectors/media_viewer_params.h"
#include "ui/connectors/settings_view_model.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <memory>

namespace vx {

// The buttons of the viewer's bar, in their order.
enum class ViewerAction { share, rotate, save, downloadAgain, more };
// What the bar's buttons depend on.
struct ViewerActionInputs
{
    bool loading = false;
    bool dataReady = false;
    bool image = false;
};
// Share, save and the menu while the file is there and nothing downloads; rotate for a picture;
// download-again while the file is missing and nothing downloads.
QList<ViewerAction> viewerActions(const ViewerActionInputs &inputs);
QString viewerActionKey(ViewerAction action);

// The standard actions of a file: open it with the system's program, open its folder, save a
// copy. A peer's file is handed to the system's program only when it is harmless
// (system/harmless_files.h); any other offers the copy only.
enum class FileAction { showInGallery, locateFile, saveAs };
QList<FileAction> fileActions(const QString &path);
QString fileActionKey(FileAction action);

// The full-window gallery of "/mediaViewer": one page per media file, paged with wrap-around by
// the arrows, the keys and swipes (no swipe while a picture is zoomed in); the title, the bar's
// buttons, the current file's download (its progress, cancel, download again), rotation per
// page, save to the downloads folder, share, the file's menu. It maximises the window while it
// is open (unless the window already was) and restores it when its route is popped. The pages'
// own states (media_viewer_items.h) fetch and show the files.
class MediaViewerConnector : public VX_CONNECTOR(SettingsViewModel), public NavigatorObserver
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(int count READ count CONSTANT)
    // Per page: {id, name, video, filePath, thumbnailPath, cacheName, directory}.
    Q_PROPERTY(QVariantList pages READ pages CONSTANT)
    Q_PROPERTY(bool hasBytes READ hasBytes CONSTANT)
    Q_PROPERTY(QByteArray imageBytes READ imageBytes CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(int rotation READ rotation NOTIFY changed)
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    Q_PROPERTY(bool swipeEnabled READ swipeEnabled NOTIFY changed)
    Q_PROPERTY(bool barsHidden READ barsHidden NOTIFY changed)
    Q_PROPERTY(int downloadProgress READ downloadProgress NOTIFY changed)
    Q_PROPERTY(int downloadStatus READ downloadStatusValue NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isDataReady READ isDataReady NOTIFY changed)
    // The keys of the bar's buttons shown (viewerActionKey).
    Q_PROPERTY(QStringList actions READ actionKeys NOTIFY changed)
    // The keys of the current file's menu (fileActionKey).
    Q_PROPERTY(QStringList fileActions READ fileActionKeys NOTIFY changed)
    // The current file may be handed to the system's program.
    Q_PROPERTY(bool canOpenOutside READ canOpenOutside NOTIFY changed)
    Q_PROPERTY(QString filePath READ filePath NOTIFY changed)
    Q_PROPERTY(QString downloadsDirectory READ downloadsDirectory CONSTANT)
    // The sound of the videos ("_enableVideoSound") and whether they open outside.
    Q_PROPERTY(bool videoSound READ videoSound NOTIFY viewModelChanged)
    Q_PROPERTY(bool openVideoExternal READ openVideoExternal NOTIFY viewModelChanged)
public:
    struct Dependencies
    {
        std::shared_ptr<DownloadManager> downloads;
        std::shared_ptr<MainWindow> window;
        // The settings callback (UpdateSettingsAction).
        std::shared_ptr<SettingsUpdater> settings;
        QString cacheDirectory;
        QString downloadsDirectory;
        // Opens the share selector with the file.
        std::function<void(FileData)> share;
        // Hands a file or folder to the system; false when nothing could open it.
        std::function<bool(QUrl)> openUrl;
        // The composer's field takes the focus again.
        std::function<void()> focusComposer;
        std::function<void(QString)> toast;
    };

    MediaViewerConnector(AppStore *store, MediaViewerParams params, Navigator *navigator,
                         quint64 routeId, Dependencies dependencies, QObject *parent = nullptr);
    ~MediaViewerConnector() override;

    // The program's services.
    static Dependencies programDependencies(AppStore *store);

    const MediaViewerParams &params() const { return _params; }
    const QList<MediaItem> &mediaItems() const { return _items; }
    int count() const { return int(_items.size()); }
    QVariantList pages() const;
    bool hasBytes() const { return _params.imageBytes.has_value(); }
    QByteArray imageBytes() const { return _params.imageBytes.value_or(QByteArray()); }
    int currentIndex() const { return _currentIndex; }
    const MediaFile &currentMediaFile() const { return _items[_currentIndex].mediaFile; }
    QString title() const;
    int rotation() const { return rotationOf(_currentIndex); }
    int rotationOf(int index) const { return _rotations.value(index, 0); }
    double scale() const { return _scale; }
    bool swipeEnabled() const { return count() > 1 && _scale <= 1; }
    bool barsHidden() const { return _barsHidden; }
    int downloadProgress() const { return _downloadProgress; }
    DownloadStatus downloadStatus() const { return _downloadStatus; }
    int downloadStatusValue() const { return int(_downloadStatus); }
    bool downloadCanceled() const { return _downloadCanceled; }
    bool isLoading() const;
    bool isDataReady() const;
    QList<ViewerAction> shownActions() const;
    QStringList actionKeys() const;
    QStringList fileActionKeys() const;
    bool canOpenOutside() const
    {
        return fileActions(filePath()).contains(FileAction::showInGallery);
    }
    QString filePath() const { return _items[_currentIndex].filePath; }
    QString downloadsDirectory() const { return _deps.downloadsDirectory; }
    bool videoSound() const;
    bool openVideoExternal() const;
    bool wasMaximized() const { return _wasMaximized; }

    // A page of this viewer: it downloads through the viewer's manager and fills the viewer's
    // window.
    Q_INVOKABLE void attachPage(QObject *page);
    // After the first frame: maximises the window unless it already is.
    Q_INVOKABLE void opened();
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void goTo(int index);
    // Left and Right page; true when the key was taken.
    Q_INVOKABLE bool keyPressed(int key);
    Q_INVOKABLE void rotate();
    Q_INVOKABLE void reportScale(double scale);
    // Hides or shows the bars; toggles them when `hide` is not a bool.
    Q_INVOKABLE void tap(const QVariant &hide = {});
    // A page queued the download of its file: the viewer follows its progress.
    Q_INVOKABLE void pageDownloadStarted(const QString &mediaId);
    Q_INVOKABLE void cancelDownload();
    Q_INVOKABLE void downloadAgain();
    Q_INVOKABLE void saveToDownloads();
    Q_INVOKABLE void openShareDialog();
    Q_INVOKABLE void runFileAction(const QString &key);
    // Opens a file with the system's program when it is harmless; false when it is not (the
    // page then offers to save a copy).
    Q_INVOKABLE bool openExternally(const QString &path);
    // The settings callback of the pages.
    Q_INVOKABLE void changeSetting(const QString &key, const QVariant &value);
    Q_INVOKABLE void close();

    // The route observer.
    void didPush(const Route &, const Route *) override { }
    void didPop(const Route &route, const Route *) override;
    void didRemove(const Route &route, const Route *) override;
    void didReplace(const Route *, const Route *) override { }

    // The copy of saveToDownloads, done; for tests.
    QCoro::Task<bool> saveToDownloadsTask();

Q_SIGNALS:
    void changed();
    // The "Save as..." dialog for the file.
    void saveAsRequested(const QString &path);

protected:
    SettingsViewModel factory(const AppState &state) const override
    {
        return buildSettingsViewModel(state);
    }

private:
    void onDownload(DownloadStatus status, int percent);
    void follow(const QString &mediaId);
    void leave();
    void onPopped();
    // Tells the screen that what it shows may have changed (the file may be there now).
    void refresh();

    MediaViewerParams _params;
    QPointer<Navigator> _navigator;
    quint64 _routeId = 0;
    Dependencies _deps;
    QList<MediaItem> _items;
    int _currentIndex = 0;
    double _scale = 1;
    int _downloadProgress = 0;
    DownloadStatus _downloadStatus = DownloadStatus::undefined;
    bool _downloadCanceled = false;
    bool _wasMaximized = false;
    bool _popped = false;
    QHash<int, int> _rotations;
    bool _barsHidden = false;
    QString _followedId;
    DownloadCallback _listener;
    std::shared_ptr<MediaViewerConnector *> _self;
};

} // namespace vx
