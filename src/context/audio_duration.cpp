#include "context/audio_duration.h"

#include "utils/async_event.h"
#include "utils/clock.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace vx {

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
    auto settled = std::make_shared<AsyncEvent>();
    const auto check = [settled, raw = player.get()] {
        switch (raw->mediaStatus()) {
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
    QObject::connect(player.get(), &QMediaPlayer::mediaStatusChanged, player.get(), check);
    QObject::connect(player.get(), &QMediaPlayer::errorOccurred, player.get(),
                     [settled] { settled->complete(); });
    QObject::connect(player.get(), &QMediaPlayer::durationChanged, player.get(),
                     [settled](qint64 duration) {
                         if (duration > 0)
                             settled->complete();
                     });
    std::unique_ptr<Timer> timeout = Clock::instance().createTimer(true);
    QObject::connect(timeout.get(), &Timer::timeout, [settled] { settled->complete(); });
    timeout->start(kAudioDurationTimeout);

    player->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    check();
    co_await *settled;

    const qint64 duration = player->duration();
    if (player->mediaStatus() == QMediaPlayer::InvalidMedia
        || player->error() != QMediaPlayer::NoError || duration <= 0)
        co_return std::nullopt;
    co_return duration;
}

} // namespace vx
