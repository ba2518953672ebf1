/*
 * Records what the sticker screens ask of their callbacks and prepares what they run on: packs on
 * the gateway's service and in the store, picture files in the sticker directory, and a deployment
 * config whose GIF address leads to the gateway. SetUp saves the config before changing it, and
 * TearDown puts it back. Asynchronous results are awaited by pumping until a condition holds or a
 * bound is reached.
 */
#include "sticker_fixture.h"

#include "gateway_pictures.h"
#include "redux/reducers/common_reducers.h"
#include "utils/uuid.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace vx::test {

// The lambdas capture this, so the recorder must stay at its address and outlive the callbacks.
// Apart from fetchPack, a request is only stored and completes when a test calls the recorded
// continuation.
StickerCallbacks RecordedStickerCalls::callbacks()
{
    StickerCallbacks c;
    c.loadAllStickerPacks = [this](std::optional<StickerPackMap> packs,
                                   StickerCallbacks::Done onStickerLoaded, StickerCallbacks::Done) {
        loadAll.append({ std::move(packs), std::move(onStickerLoaded) });
    };
    c.loadAvailableStickerPacks = [this](StickerCallbacks::PacksLoaded onLoaded,
                                         StickerCallbacks::Done, StickerCallbacks::Done onFailure) {
        availableLoaded.append(std::move(onLoaded));
        availableFailed.append(std::move(onFailure));
    };
    // Both lists grow together, so the same index belongs to the same request.
    c.loadMyStickerPacks
        = [this](StickerCallbacks::Done onStickerLoaded, std::optional<int> limit) {
              myLoaded.append(std::move(onStickerLoaded));
              myLimits.append(limit);
          };
    c.addStickerPack
        = [this](QString packId, StickerCallbacks::Done done, StickerCallbacks::Done failed) {
              added.append({ std::move(packId), std::move(done), std::move(failed) });
          };
    c.removeStickerPack = [this](QString packId, StickerCallbacks::Done done) {
        removed.append({ std::move(packId), std::move(done) });
    };
    c.sendSticker = [this](QString packId, QString stickerId, std::optional<Json>, bool isQuote) {
        sent.append({ std::move(packId), std::move(stickerId), isQuote });
    };
    c.fetchPack = [this](QString packId) -> QCoro::Task<std::optional<StickerPackState>> {
        fetched.append(packId);
        co_return servicePack ? servicePack(packId) : std::nullopt;
    };
    return c;
}

void StickerScreensTest::SetUp()
{
    ChannelActionTest::SetUp();
    gateway.model().service().setStickerPacks({});
    // Has to come before setGifKey, which copies savedConfig and replaces the current config.
    savedConfig = DeploymentConfig::current();
    setGifKey(QStringLiteral("test-key"));
}

void StickerScreensTest::TearDown()
{
    DeploymentConfig::setCurrent(savedConfig);
    ChannelActionTest::TearDown();
}

StickerPackState StickerScreensTest::servicePack(const QString &id, int count)
{
    // The number of packs already on the service picks the kind: with none it is 0, with one 1,
    // with two 0 again.
    const int kind = int(gateway.model().service().stickerPacks().size() % 2);
    QList<QByteArray> pictures;
    for (int i = 0; i < count; ++i)
        pictures.append(gateway::generatedSticker(kind, i));
    return serviceStickerPack(id, pictures);
}

void StickerScreensTest::setMyPacks(const StickerPackMap &packs)
{
    store->dispatch(UpdateStickersReducer({ .packs = packs }));
}

QString StickerScreensTest::stickerFile(const QString &id) const
{
    return stickersPath() + QLatin1Char('/') + id;
}

void StickerScreensTest::writeSticker(const QString &id, const QByteArray &bytes)
{
    // QFile does not create missing directories when it opens a file for writing.
    QDir().mkpath(stickersPath());
    QFile file(stickerFile(id));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Empty bytes mean the generated picture, so this helper cannot write an empty file.
    file.write(bytes.isEmpty() ? gateway::generatedSticker(0, 0) : bytes);
}

void StickerScreensTest::setGifKey(const QString &key)
{
    // Starts from the saved config, so other changes made to the current one since SetUp are
    // dropped.
    DeploymentConfig config = savedConfig;
    config.gifService = QUrl(gateway.url().toString() + QStringLiteral("/gifs/"));
    config.gifServiceKey = key;
    DeploymentConfig::setCurrent(config);
}

QList<gateway::GatewayRequest> StickerScreensTest::gifRequests(const QString &kind) const
{
    QList<gateway::GatewayRequest> found;
    const QString prefix = kind == QLatin1String("media") ? QStringLiteral("/gifs/media/")
                                                          : QStringLiteral("/gifs/v1/gifs/") + kind;
    for (const gateway::GatewayRequest &request : gateway.requests("GET"))
        if (request.path().startsWith(prefix))
            found.append(request);
    return found;
}

bool StickerScreensTest::pumpUntil(const std::function<bool()> &done, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the time, so one that already holds returns without pumping.
    // The limit is real time, not the fake clock's.
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        pumpFor(std::chrono::milliseconds(10));
    }
    return true;
}

bool StickerScreensTest::pumpThroughRetries(const std::function<bool()> &done)
{
    // Each round waits up to 200 ms of real time, then moves the fake clock by 1 s. Waits of 1, 3
    // and 5 s add up to 9 s, so 12 rounds cover them even one after the other.
    for (int second = 0; second < 12; ++second) {
        if (pumpUntil(done, 200))
            return true;
        advance(std::chrono::seconds(1));
    }
    return done();
}

QStringList cellIds(const QVariantList &cells)
{
    QStringList ids;
    for (const QVariant &cell : cells)
        ids << cell.toMap().value(QStringLiteral("id")).toString();
    return ids;
}

} // namespace vx::test
