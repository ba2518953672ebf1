/*
 * Finds the length of an audio file by loading it into a muted player that is never started.
 * getAudioDuration builds the player, waits in mediaSettled and only then judges what the player
 * reports. Signals and a timer end that wait through one shared event, so the waiter does not
 * learn which of them came.
 */
#include "context/audio_duration.h"

#include "utils/async_event.h"
#include "utils/clock.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace vx {

QCoro::Task<> mediaSettled(QMediaPlayer *player, std::chrono::milliseconds timeout)
{
    auto settled = std::make_shared<AsyncEvent>();
    const auto check = [settled, player] {
        switch (player->mediaStatus()) {
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferedMedia:
        case QMediaPlayer::EndOfMedia:
        case QMediaPlayer::InvalidMedia:
            settled->complete();
            break;
        default:
            break;
        }
    };
    // Receiver of the player's signals: it goes with this coroutine's frame and so disconnects the
    // lambdas, while the player may live on.
    QObject context;
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, &context, check);
    QObject::connect(player, &QMediaPlayer::errorOccurred, &context,
                     [settled] { settled->complete(); });
    QObject::connect(player, &QMediaPlayer::durationChanged, &context, [settled](qint64 duration) {
        if (duration > 0)
            settled->complete();
    });
    std::unique_ptr<Timer> timer = Clock::instance().createTimer(true);
    QObject::connect(timer.get(), &Timer::timeout, [settled] { settled->complete(); });
    timer->start(timeout);
    // A player that settled before the connections were made may send no further signal; without
    // this reading the wait would then last until the timer.
    check();
    co_await *settled;
}

QCoro::Task<std::optional<qint64>> getAudioDuration(QString path)
{
    if (!QFileInfo(path).isFile())
        co_return std::nullopt;
    // Without an output the GStreamer back end leaves the audio stream unlinked and fails; this
    // one never sounds, the file is never played. It outlives the player.
    auto output = std::make_unique<QAudioOutput>();
    output->setMuted(true);
    auto player = std::make_unique<QMediaPlayer>();
    player->setAudioOutput(output.get());
    player->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    co_await mediaSettled(player.get(), kAudioDurationTimeout);

    const qint64 duration = player->duration();
    // A time-out needs no case of its own: a duration still at 0 gives none, while 3500 is
    // returned for 3.5 seconds.
    if (player->mediaStatus() == QMediaPlayer::InvalidMedia
        || player->error() != QMediaPlayer::NoError || duration <= 0)
        co_return std::nullopt;
    co_return duration;
}

} // namespace vx
