/*
 * Runs the state behind a picture page and a video page. After its own shortcuts, a page's start()
 * joins a running download of its media id, else uses the file, else queues a download; results
 * come back through onDownload(), and changed() makes QML read the properties again. The base
 * keeps the subscription and a timer that repeats start() once a busy id is free. The video page
 * adds a player that lives from initPlayer() to release() or onPlayerFailed(). Views are worked
 * out from files and flags at each read, not stored.
 */
#include "ui/connectors/media_viewer_items.h"

#include "context/media_helpers.h"
#include "services/services.h"
#include "system/harmless_files.h"
#include "system/logger.h"
#include "system/logger_factory.h"

#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMediaPlayer>

namespace vx {

namespace {

QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString clockText(qint64 ms, bool withHours)
{
    // A negative time counts as 0 and part seconds are dropped. Without hours the minutes run on
    // past 59 instead of wrapping: 4,500,000 ms gives "75:00", with hours "01:15:00".
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    const QString minutesAndSeconds = twoDigits(withHours ? seconds / 60 % 60 : seconds / 60)
        + QLatin1Char(':') + twoDigits(seconds % 60);
    return withHours ? twoDigits(seconds / 3600) + QLatin1Char(':') + minutesAndSeconds
                     : minutesAndSeconds;
}

// A picture the program can show: there, and readable (a ".heic" that is not in fact JPEG or PNG
// is not).
bool isShowable(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    QImageReader reader(path);
    return reader.canRead();
}

void logVideoError(const QString &reason)
{
    if (const auto loggers = optionalService<LoggerFactory>())
        loggers->getLogger()->e(QStringLiteral("Video viewer initiation error"),
                                LogError(std::runtime_error(reason.toStdString())));
}

} // namespace

QString videoTimeText(qint64 positionMs, qint64 durationMs)
{
    // The length alone picks the form, so both halves match: 65,000 ms of 3,600,000 gives
    // "00:01:05/01:00:00", of 120,000 "01:05/02:00".
    const bool withHours = durationMs >= 3'600'000;
    return clockText(positionMs, withHours) + QLatin1Char('/') + clockText(durationMs, withHours);
}

MediaPageState::MediaPageState(QObject *parent)
    : QObject(parent)
    , _busyWait(Clock::instance().createTimer(false))
    , _self(std::make_shared<MediaPageState *>(this))
{
    // The task that holds the id may be fetching something else, so its end is polled for and not
    // taken as success. The timer stops before start(), because start() may join again and set it
    // running; stopping afterwards would end that new wait.
    connect(_busyWait.get(), &Timer::timeout, this, [this] {
        if (downloadInProgress())
            return;
        _busyWait->stop();
        // The id is free: the file is there, or the page fetches it now.
        start();
        Q_EMIT downloadStarted(_mediaId);
    });
    // Callbacks handed to the manager hold the shared _self cell and not the page. The destructor
    // sets the cell to null, so a call that comes late does nothing.
    _listener = DownloadCallback([self = _self](DownloadStatus status, int percent) {
        if (*self)
            (*self)->onDownload(status, percent);
    });
}

MediaPageState::~MediaPageState()
{
    *_self = nullptr;
    // Uses the id subscribed under, since _mediaId is a writable property and may have changed.
    if (_manager && !_listenedId.isEmpty())
        _manager->unsubscribe(_listenedId, _listener);
}

void MediaPageState::setDownloadManager(std::shared_ptr<DownloadManager> manager)
{
    _manager = std::move(manager);
}

DownloadManager *MediaPageState::manager()
{
    if (!_manager)
        _manager = optionalService<DownloadManager>();
    return _manager.get();
}

bool MediaPageState::thumbnailExists() const
{
    return QFileInfo(_thumbnailPath).isFile();
}

bool MediaPageState::fileExists() const
{
    return QFileInfo(_filePath).isFile();
}

bool MediaPageState::downloadInProgress()
{
    DownloadManager *downloads = manager();
    return downloads && !_mediaId.isEmpty() && downloads->isDownloadInProgress(_mediaId);
}

bool MediaPageState::joinDownload()
{
    if (!downloadInProgress())
        return false;
    // Subscribed once, however often the page starts.
    manager()->unsubscribe(_mediaId, _listener);
    manager()->subscribe(_mediaId, _listener);
    _listenedId = _mediaId;
    if (!_busyWait->isActive())
        _busyWait->start(kBusyCheck);
    return true;
}

bool MediaPageState::checkMissing(DownloadStatus status)
{
    DownloadManager *downloads = manager();
    if (status != DownloadStatus::failed || !downloads || !downloads->isKnownMissing(_mediaId))
        return false;
    _notFound = true;
    return true;
}

void MediaPageState::queueDownload()
{
    DownloadManager *downloads = manager();
    // The page has to set all three strings first; while one is empty nothing is queued and no
    // signal goes out.
    if (!downloads || _mediaId.isEmpty() || _cacheName.isEmpty() || _directory.isEmpty())
        return;
    if (downloads->isKnownMissing(_mediaId)) {
        _notFound = true;
        Q_EMIT changed();
        return;
    }
    // Noted before the task is made, so the destructor knows which id the listener hangs on. The
    // completion callback and the listener both end in onDownload(), which has to cope with a
    // repeated complete.
    _listenedId = _mediaId;
    downloads->createCachedTask(
        _mediaId, _cacheName,
        [self = _self] {
            if (*self)
                (*self)->onDownload(DownloadStatus::complete, 100);
        },
        _directory, _listener);
    Q_EMIT downloadStarted(_mediaId);
}

ImageItemState::ImageItemState(QObject *parent)
    : MediaPageState(parent)
{
}

bool ImageItemState::animated() const
{
    return !_hasBytes && isAnimated(_thumbnailPath);
}

void ImageItemState::start()
{
    // The order matters: joinDownload() subscribes as a side effect and comes before the file
    // check, so a file that appears while its download runs is not taken as finished. Bytes in
    // memory need neither.
    if (_hasBytes || joinDownload() || fileExists()) {
        Q_EMIT changed();
        return;
    }
    if (animated()) {
        // An animated picture's thumbnail is the whole animation.
        QDir().mkpath(QFileInfo(_filePath).absolutePath());
        // QFile::copy() does not overwrite and returns false when it fails; the ordinary download
        // is then queued.
        if (!_filePath.isEmpty() && QFile::copy(_thumbnailPath, _filePath)) {
            Q_EMIT changed();
            Q_EMIT barsShown();
            return;
        }
    }
    queueDownload();
    Q_EMIT changed();
}

ImageItemState::View ImageItemState::view()
{
    if (_hasBytes)
        return View::Bytes;
    const bool fileThere = fileExists();
    const bool thumbnailThere = thumbnailExists();
    const bool fileShown = fileThere && isShowable(_filePath);
    const bool thumbnailShown = thumbnailThere && isShowable(_thumbnailPath);
    // A file or a thumbnail that is there but cannot be shown.
    if ((fileThere || thumbnailThere) && !fileShown && !thumbnailShown)
        return View::Unsupported;
    // An animated picture stays on its thumbnail even when the file is there. For a still one, a
    // readable file whose download still runs gives Thumbnail if that can be shown, else Empty or
    // NotFound.
    if (!animated() && !downloadInProgress() && fileShown)
        return View::File;
    return thumbnailShown ? View::Thumbnail : _notFound ? View::NotFound : View::Empty;
}

void ImageItemState::onDownload(DownloadStatus status, int)
{
    checkMissing(status);
    Q_EMIT changed();
}

VideoItemState::VideoItemState(QObject *parent)
    : MediaPageState(parent)
    , _hideControls(Clock::instance().createTimer(true))
    , _tapWindow(Clock::instance().createTimer(true))
{
    connect(_hideControls.get(), &Timer::timeout, this, [this] {
        _controlsShown = false;
        Q_EMIT changed();
    });
}

VideoItemState::~VideoItemState()
{
    release();
}

MainWindow *VideoItemState::window()
{
    if (!_window)
        _window = optionalService<MainWindow>();
    return _window.get();
}

void VideoItemState::setVideoOutput(QObject *output)
{
    if (_videoOutput == output)
        return;
    _videoOutput = output;
    if (_player)
        _player->setVideoOutput(output);
    Q_EMIT changed();
}

VideoItemState::View VideoItemState::view() const
{
    if (_openExternal || _unplayable)
        return View::External;
    if (_canceled || !_loaded)
        return View::Thumbnail;
    return View::Player;
}

bool VideoItemState::playing() const
{
    return _player && _player->playbackState() == QMediaPlayer::PlayingState;
}

qint64 VideoItemState::position() const
{
    return _player ? _player->position() : 0;
}

qint64 VideoItemState::duration() const
{
    return _player ? _player->duration() : 0;
}

bool VideoItemState::fullScreen() const
{
    return _window && _window->isFullScreen();
}

bool VideoItemState::harmless() const
{
    return isHarmlessToOpen(_filePath);
}

void VideoItemState::start()
{
    // fullScreen() reads _window without looking it up, so it is fetched here; otherwise full
    // screen would read as false until the first toggle.
    window();
    _muted = !_soundOn;
    _volume = _soundOn ? 1 : 0;
    downloadVideo();
}

void VideoItemState::downloadVideo()
{
    if (joinDownload()) {
        Q_EMIT changed();
        return;
    }
    if (fileExists()) {
        initPlayer();
        return;
    }
    queueDownload();
    Q_EMIT changed();
}

void VideoItemState::onDownload(DownloadStatus status, int)
{
    checkMissing(status);
    _canceled = status == DownloadStatus::canceled;
    if (status == DownloadStatus::complete)
        initPlayer();
    Q_EMIT changed();
}

void VideoItemState::initPlayer()
{
    if (_openExternal || _unplayable)
        return;
    // A repeated complete replaces the player instead of adding a second one.
    release();
    _loaded = false;
    _player = new QMediaPlayer(this);
    applySound();
    if (_videoOutput)
        _player->setVideoOutput(_videoOutput);
    connect(_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::InvalidMedia) {
                    onPlayerFailed(QStringLiteral("The player cannot open the file"));
                    return;
                }
                // LoadedMedia can be reported again later; _loaded keeps that from starting
                // playback by itself.
                if (status == QMediaPlayer::LoadedMedia && !_loaded) {
                    _loaded = true;
                    applySound();
                    _player->play();
                }
                Q_EMIT changed();
            });
    connect(_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString &text) {
                // InvalidMedia and an error can both report one failure. The first call of
                // onPlayerFailed() drops the player and its connections, so the failure counts
                // once.
                if (error != QMediaPlayer::NoError)
                    onPlayerFailed(text);
            });
    connect(_player, &QMediaPlayer::playbackStateChanged, this, &VideoItemState::changed);
    connect(_player, &QMediaPlayer::durationChanged, this, &VideoItemState::changed);
    // Redrawn only while it plays, and at the end.
    connect(_player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        if (playing() || position >= duration())
            Q_EMIT changed();
    });
    // Set last, so that no status or error is sent before the handlers are connected.
    _player->setSource(QUrl::fromLocalFile(_filePath));
    Q_EMIT changed();
}

void VideoItemState::applySound()
{
    if (!_player)
        return;
    // A muted video needs no sound device: the player gets its output when the sound is on.
    if (!_muted && !_audio) {
        // A child of the player and deleted with it, which is why _audio is cleared wherever
        // _player is.
        _audio = new QAudioOutput(_player);
        _player->setAudioOutput(_audio);
    }
    if (_audio) {
        _audio->setMuted(_muted);
        _audio->setVolume(float(_volume));
    }
}

void VideoItemState::onPlayerFailed(const QString &reason)
{
    if (!_player)
        return;
    logVideoError(reason);
    // The player goes after its signal has returned.
    QMediaPlayer *player = _player;
    _player = nullptr;
    _audio = nullptr;
    player->disconnect(this);
    player->deleteLater();
    _loaded = false;
    // The file that failed again stays, to be opened outside or saved.
    if (_redownloads >= kMaxRedownloads) {
        _unplayable = true;
        Q_EMIT changed();
        return;
    }
    ++_redownloads;
    // Deleted first, because downloadVideo() plays a file it finds and would hand the same one to
    // the new player.
    if (QFileInfo::exists(_filePath))
        QFile::remove(_filePath);
    downloadVideo();
}

void VideoItemState::release()
{
    if (!_player)
        return;
    QMediaPlayer *player = _player;
    _player = nullptr;
    _audio = nullptr;
    // Disconnected before the pause, so the pause is not reported to QML. deleteLater() acts only
    // back in the event loop; pausing and detaching the output end playback before that.
    player->disconnect(this);
    player->pause();
    player->setVideoOutput(static_cast<QObject *>(nullptr));
    player->deleteLater();
    _loaded = false;
}

void VideoItemState::playPause(const QVariant &play)
{
    if (!_player)
        return;
    // The default, an invalid QVariant, skips this test and toggles. True while playing, or false
    // while not, does nothing.
    if (play.typeId() == QMetaType::Bool && play.toBool() == playing())
        return;
    if (playing()) {
        _player->pause();
    } else {
        if (duration() > 0 && position() >= duration())
            _player->setPosition(0);
        _player->play();
    }
    Q_EMIT changed();
}

void VideoItemState::toggleMute()
{
    _muted = !_muted;
    _volume = _muted ? 0 : 1;
    applySound();
    Q_EMIT settingChanged(QStringLiteral("_enableVideoSound"), !_muted);
    Q_EMIT changed();
}

void VideoItemState::setVolume(double volume)
{
    _volume = std::clamp(volume, 0.0, 1.0);
    if (_audio)
        _audio->setVolume(float(_volume));
    Q_EMIT changed();
}

void VideoItemState::seek(double positionMs)
{
    // In a video of 60,000 ms, 75,000 lands on 60,000 and a negative value on 0. The inner max
    // keeps the upper bound from falling below the lower one, as std::clamp requires.
    if (_player)
        _player->setPosition(
            std::clamp<qint64>(qint64(positionMs), 0, std::max<qint64>(duration(), 0)));
    Q_EMIT changed();
}

void VideoItemState::pointerMoved()
{
    _controlsShown = true;
    _hideControls->start(kControlsShownFor);
    Q_EMIT changed();
}

void VideoItemState::tapped()
{
    // The first tap acts at once, and its playback change stays when a second tap follows.
    // Stopping the window makes a third tap count as a first.
    if (_tapWindow->isActive()) {
        _tapWindow->stop();
        toggleFullScreen();
        return;
    }
    _tapWindow->start(kDoubleTap);
    playPause();
}

void VideoItemState::toggleFullScreen()
{
    if (MainWindow *main = window())
        main->setFullScreen(!main->isFullScreen());
    Q_EMIT changed();
}

} // namespace vx
