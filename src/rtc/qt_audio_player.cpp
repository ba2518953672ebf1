/*
 * Plays and records sound through Qt Multimedia behind the program's own player and recorder
 * interfaces, and unpacks alert sounds into files. The player forwards commands to a QMediaPlayer
 * and turns its signals into completed and failed, with one flag that tells a finished source from
 * a stopped one. The recorder builds a new capture session for each recording, and stop() waits
 * until Qt has really ended it. Loading a source and stopping a recording are coroutines with a
 * time limit, so neither waits forever on the media backend.
 */
#include "rtc/qt_audio_player.h"

#include "context/audio_duration.h"

#include "system/private_files.h"
#include "utils/async_event.h"
#include "utils/clock.h"

#include <QAudioInput>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaFormat>
#include <QMediaRecorder>

namespace vx {

// The output is declared before the player in the class, so it is destroyed after the player that
// uses it.
QtAudioPlayer::QtAudioPlayer(QObject *parent)
    : AudioPlayer(parent)
    , _output(std::make_unique<QAudioOutput>())
    , _player(std::make_unique<QMediaPlayer>())
{
    _player->setAudioOutput(_output.get());
    connect(_player.get(), &QMediaPlayer::positionChanged, this, &AudioPlayer::positionChanged);
    connect(_player.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                // A looping source never completes for the listeners of this player.
                if (status != QMediaPlayer::EndOfMedia || _mode == ReleaseMode::loop)
                    return;
                // Set before the signal, so that a slot that asks for state() already reads
                // completed.
                _ended = true;
                Q_EMIT completed();
            });
    connect(_player.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &text) {
                _player->stop();
                Q_EMIT failed(text);
            });
}

QtAudioPlayer::~QtAudioPlayer()
{
    _player->stop();
}

QCoro::Task<bool> QtAudioPlayer::setSource(QUrl source)
{
    // A missing local file is refused before the player is touched, so the earlier source stays
    // loaded.
    if (source.isLocalFile() && !QFileInfo(source.toLocalFile()).isFile())
        co_return false;
    // The player object may be destroyed during the wait; after it, members may be used only while
    // this pointer is still set.
    QPointer<QtAudioPlayer> self(this);
    _ended = false;
    _player->setSource(source);
    co_await mediaSettled(_player.get(), kLoadTimeout);
    if (!self)
        co_return false;
    // Still loading here means that the time limit ran out, which counts as a failure just like
    // invalid media or a player error.
    co_return _player->mediaStatus() != QMediaPlayer::InvalidMedia
        && _player->mediaStatus() != QMediaPlayer::LoadingMedia
        && _player->error() == QMediaPlayer::NoError;
}

void QtAudioPlayer::play(const QUrl &source)
{
    if (source.isEmpty())
        return;
    // The same source is rewound instead of loaded again, which makes a repeated alert start at
    // once from the beginning.
    if (_player->source() != source)
        _player->setSource(source);
    else
        _player->setPosition(0);
    _ended = false;
    _player->play();
}

void QtAudioPlayer::resume()
{
    _ended = false;
    _player->play();
}

void QtAudioPlayer::pause()
{
    _player->pause();
}

void QtAudioPlayer::stop()
{
    _player->stop();
}

void QtAudioPlayer::seek(qint64 ms)
{
    _player->setPosition(ms);
}

void QtAudioPlayer::setPlaybackRate(double rate)
{
    _player->setPlaybackRate(rate);
}

void QtAudioPlayer::setReleaseMode(ReleaseMode mode)
{
    _mode = mode;
    // Only loop makes a difference to Qt; under any other mode the source plays once.
    _player->setLoops(mode == ReleaseMode::loop ? QMediaPlayer::Infinite : QMediaPlayer::Once);
}

AudioPlayer::State QtAudioPlayer::state() const
{
    switch (_player->playbackState()) {
    case QMediaPlayer::PlayingState:
        return State::playing;
    case QMediaPlayer::PausedState:
        return State::paused;
    case QMediaPlayer::StoppedState:
        break;
    }
    // Qt reports the stopped state both after stop() and at the end of the media, so the flag
    // decides. It is cleared by setSource(), play() and resume().
    return _ended ? State::completed : State::stopped;
}

std::optional<qint64> QtAudioPlayer::duration() const
{
    const qint64 ms = _player->duration();
    // Qt gives no positive duration while the length is unknown, for instance before the source
    // has loaded; callers then get none instead of 0.
    return ms > 0 ? std::optional<qint64>(ms) : std::nullopt;
}

std::optional<qint64> QtAudioPlayer::position() const
{
    return _player->source().isEmpty() ? std::nullopt : std::optional<qint64>(_player->position());
}

// Both arguments are ignored: each call gives a new, parentless player that belongs to the caller.
std::unique_ptr<AudioPlayer> QtAudioPlayerFactory::create(const QString &, bool)
{
    // Qt Multimedia has no low-latency mode of its own: the alerts are short and decoded from
    // local files.
    return std::make_unique<QtAudioPlayer>();
}

// Constructor and destructor are defined here because the header only declares the Qt classes, and
// a unique_ptr needs the complete type to delete its object.
QtAudioRecorder::QtAudioRecorder() = default;
QtAudioRecorder::~QtAudioRecorder() = default;

QCoro::Task<bool> QtAudioRecorder::hasPermission()
{
    co_return true;
}

bool QtAudioRecorder::start(const Settings &settings)
{
    _session = std::make_unique<QMediaCaptureSession>();
    _input = std::make_unique<QAudioInput>();
    _recorder = std::make_unique<QMediaRecorder>();
    _session->setAudioInput(_input.get());
    _session->setRecorder(_recorder.get());
    QMediaFormat format(QMediaFormat::MPEG4);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    _recorder->setMediaFormat(format);
    _recorder->setAudioBitRate(settings.bitRate);
    _recorder->setAudioSampleRate(settings.sampleRate);
    _recorder->setAudioChannelCount(settings.channels);
    _recorder->setOutputLocation(QUrl::fromLocalFile(settings.path));
    _recorder->record();
    // Covers only errors known by the time record() returns; one that comes later shows in the
    // result of stop().
    return _recorder->error() == QMediaRecorder::NoError;
}

bool QtAudioRecorder::isRecording() const
{
    return _recorder && _recorder->recorderState() == QMediaRecorder::RecordingState;
}

QCoro::Task<bool> QtAudioRecorder::stop()
{
    if (!_recorder)
        co_return false;
    // Shared with both callbacks, so that the event exists as long as either of them can still
    // run.
    auto stopped = std::make_shared<AsyncEvent>();
    // Lives in the coroutine's frame; its end removes the connection below, so a later recording
    // does not reach this event.
    QObject context;
    QObject::connect(_recorder.get(), &QMediaRecorder::recorderStateChanged, &context,
                     [stopped](QMediaRecorder::RecorderState state) {
                         if (state == QMediaRecorder::StoppedState)
                             stopped->complete();
                     });
    std::unique_ptr<Timer> timeout = Clock::instance().createTimer(true);
    QObject::connect(timeout.get(), &Timer::timeout, [stopped] { stopped->complete(); });
    timeout->start(QtAudioPlayer::kLoadTimeout);
    _recorder->stop();
    // A recorder that is already stopped sends no state change, and without this check the wait
    // would last until the time limit.
    if (_recorder->recorderState() == QMediaRecorder::StoppedState)
        stopped->complete();
    co_await *stopped;
    co_return _recorder && _recorder->error() == QMediaRecorder::NoError;
}

QUrl alertSoundFile(AudioAsset asset, const QString &cacheDirectory)
{
    // Indexed by the value of AudioAsset, so the order must match the enum, and a new asset needs
    // its name at the same position.
    static const char *const names[] = {
        "sent_message",       "incoming_message",  "voicecall_incoming",
        "voicecall_outgoing", "call_disconnected", "call_failed",
    };
    const QString name
        = QString::fromLatin1(names[static_cast<int>(asset)]) + QStringLiteral(".wav");
    const QString target = QDir(cacheDirectory).filePath(name);
    // A file that is already there is used as it is, without a comparison with the resource.
    if (!QFileInfo::exists(target)) {
        QFile source(QStringLiteral(":/assets/sounds/") + name);
        if (!source.open(QIODevice::ReadOnly)
            || !writePrivateFile(target, source.readAll()).isEmpty())
            return {};
    }
    return QUrl::fromLocalFile(target);
}

} // namespace vx
