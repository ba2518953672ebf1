#pragma once

#include "context/download_manager.h"
#include "services/main_window.h"
#include "utils/clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace vx {

// What both pages of the media viewer share: the file they show, its download through the
// DownloadManager (joined when one runs, else queued as a cached task under the media id into
// the type's cache folder), and the listener that follows it.
class MediaPageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A base")
    Q_PROPERTY(QString mediaId MEMBER _mediaId NOTIFY changed)
    Q_PROPERTY(QString cacheName MEMBER _cacheName NOTIFY changed)
    Q_PROPERTY(QString filePath MEMBER _filePath NOTIFY changed)
    Q_PROPERTY(QString thumbnailPath MEMBER _thumbnailPath NOTIFY changed)
    // Where the download goes.
    Q_PROPERTY(QString directory MEMBER _directory NOTIFY changed)
    Q_PROPERTY(bool thumbnailExists READ thumbnailExists NOTIFY changed)
    Q_PROPERTY(bool fileExists READ fileExists NOTIFY changed)
    // The service no longer has the file.
    Q_PROPERTY(bool notFound READ notFound NOTIFY changed)
public:
    // How often a page looks whether the id another task holds is free.
    static constexpr std::chrono::milliseconds kBusyCheck { 250 };

    explicit MediaPageState(QObject *parent = nullptr);
    ~MediaPageState() override;

    // Null: the registry's.
    void setDownloadManager(std::shared_ptr<DownloadManager> manager);
    bool thumbnailExists() const;
    bool fileExists() const;
    QString mediaId() const { return _mediaId; }
    QString filePath() const { return _filePath; }
    bool notFound() const { return _notFound; }

    // The page is shown: fetches what it needs.
    Q_INVOKABLE virtual void start() = 0;

Q_SIGNALS:
    void changed();
    // The page queued its file's download (the viewer then follows it).
    void downloadStarted(const QString &mediaId);

protected:
    DownloadManager *manager();
    bool downloadInProgress();
    // Joins a running download of the file; false when none runs. Another task may hold the id
    // (the thumbnail's, queued under the media id): once the id is free the page starts again.
    bool joinDownload();
    // Queues the download and tells the viewer; for a file the service is known not to have,
    // marks the page instead.
    void queueDownload();
    // A failed download of a file the service does not have marks the page; true then.
    bool checkMissing(DownloadStatus status);
    virtual void onDownload(DownloadStatus status, int percent) = 0;

    QString _mediaId;
    QString _cacheName;
    QString _filePath;
    QString _thumbnailPath;
    QString _directory;
    bool _notFound = false;

private:
    std::shared_ptr<DownloadManager> _manager;
    std::unique_ptr<Timer> _busyWait;
    DownloadCallback _listener;
    QString _listenedId;
    std::shared_ptr<MediaPageState *> _self;
};

// A picture's page: the bytes given, else the file, else (while it downloads) its thumbnail; an
// animated picture plays from its thumbnail, which becomes the file.
class ImageItemState : public vx::MediaPageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasBytes MEMBER _hasBytes NOTIFY changed)
    Q_PROPERTY(int view READ viewValue NOTIFY changed)
    Q_PROPERTY(bool animated READ animated NOTIFY changed)
public:
    enum class View { Unsupported, Bytes, File, Thumbnail, Empty, NotFound };
    Q_ENUM(View)

    explicit ImageItemState(QObject *parent = nullptr);

    View view();
    int viewValue() { return int(view()); }
    bool animated() const;

    void start() override;

Q_SIGNALS:
    // The animated picture's file is in place: the viewer shows its bars again.
    void barsShown();

protected:
    void onDownload(DownloadStatus status, int percent) override;

private:
    bool _hasBytes = false;
};

// The time of a video's position and length: "mm:ss/mm:ss", or "hh:mm:ss/hh:mm:ss" from an hour
// of length on.
QString videoTimeText(qint64 positionMs, qint64 durationMs);

// A video's page: the file is downloaded when missing and then played; the player's controls
// show while the pointer moves and hide 1.5 s after; a tap toggles playback and a second one
// within 300 ms full screen. A file the player cannot open is deleted and downloaded once more;
// when that fails too the page offers it outside (the system's player for a harmless file, else
// a copy only), without downloading again.
class VideoItemState : public vx::MediaPageState
{
    Q_OBJECT
    QML_ELEMENT
    // "openVideoExternal": no player; the page offers the system's player.
    Q_PROPERTY(bool openExternal MEMBER _openExternal NOTIFY changed)
    // The sound state a new player starts with ("_enableVideoSound").
    Q_PROPERTY(bool soundOn MEMBER _soundOn NOTIFY changed)
    Q_PROPERTY(QObject *videoOutput READ videoOutput WRITE setVideoOutput NOTIFY changed)
    Q_PROPERTY(int view READ viewValue NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(double volume READ volume NOTIFY changed)
    // In milliseconds.
    Q_PROPERTY(double position READ positionValue NOTIFY changed)
    Q_PROPERTY(double duration READ durationValue NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(bool controlsShown READ controlsShown NOTIFY changed)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY changed)
    Q_PROPERTY(bool canceled READ canceled NOTIFY changed)
    Q_PROPERTY(bool unplayable READ unplayable NOTIFY changed)
    // The outside offer of an unplayable or external video: the system's player, else a copy.
    Q_PROPERTY(bool harmless READ harmless NOTIFY changed)
public:
    enum class View { Thumbnail, Player, External };
    Q_ENUM(View)

    static constexpr std::chrono::milliseconds kControlsShownFor { 1500 };
    static constexpr std::chrono::milliseconds kDoubleTap { 300 };
    // Fresh downloads of a file the player could not open.
    static constexpr int kMaxRedownloads = 1;

    explicit VideoItemState(QObject *parent = nullptr);
    ~VideoItemState() override;

    // Null: the registry's.
    void setMainWindow(std::shared_ptr<MainWindow> window) { _window = std::move(window); }

    QObject *videoOutput() const { return _videoOutput; }
    void setVideoOutput(QObject *output);
    View view() const;
    int viewValue() const { return int(view()); }
    bool hasPlayer() const { return _player != nullptr; }
    bool loaded() const { return _loaded; }
    bool playing() const;
    bool muted() const { return _muted; }
    double volume() const { return _volume; }
    qint64 position() const;
    qint64 duration() const;
    double positionValue() const { return double(position()); }
    double durationValue() const { return double(duration()); }
    QString timeText() const { return videoTimeText(position(), duration()); }
    bool controlsShown() const { return _controlsShown; }
    bool fullScreen() const;
    bool canceled() const { return _canceled; }
    bool unplayable() const { return _unplayable; }
    int redownloads() const { return _redownloads; }
    bool harmless() const;

    void start() override;
    // Plays or pauses; with `play` given, only when that changes anything. At the end, plays
    // from the start.
    Q_INVOKABLE void playPause(const QVariant &play = {});
    // Switches the sound and stores it for the next video.
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void seek(double positionMs);
    Q_INVOKABLE void pointerMoved();
    Q_INVOKABLE void tapped();
    Q_INVOKABLE void toggleFullScreen();
    // Pauses and lets the player go.
    Q_INVOKABLE void release();

Q_SIGNALS:
    void settingChanged(const QString &key, const QVariant &value);

protected:
    void onDownload(DownloadStatus status, int percent) override;

private:
    void downloadVideo();
    void initPlayer();
    void onPlayerFailed(const QString &reason);
    void applySound();
    MainWindow *window();

    bool _openExternal = false;
    bool _soundOn = false;
    bool _muted = true;
    double _volume = 0;
    bool _loaded = false;
    bool _canceled = false;
    bool _unplayable = false;
    bool _controlsShown = false;
    int _redownloads = 0;
    QPointer<QObject> _videoOutput;
    QMediaPlayer *_player = nullptr;
    QAudioOutput *_audio = nullptr;
    std::unique_ptr<Timer> _hideControls;
    std::unique_ptr<Timer> _tapWindow;
    std::shared_ptr<MainWindow> _window;
};

} // namespace vx
