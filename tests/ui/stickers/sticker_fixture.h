#pragma once

#include "channel_fixture.h"

#include "system/deployment_config.h"
#include "ui/connectors/sticker_connectors.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

namespace vx::test {

// What the sticker screens asked of their callbacks, and the callbacks that record it; each can
// be handed on to the store's own (`passOn`).
struct RecordedStickerCalls
{
    struct LoadAll
    {
        std::optional<StickerPackMap> packs;
        StickerCallbacks::Done onStickerLoaded;
    };
    struct Added
    {
        QString packId;
        StickerCallbacks::Done done;
        StickerCallbacks::Done failed;
    };
    struct Removed
    {
        QString packId;
        StickerCallbacks::Done done;
    };
    struct Sent
    {
        QString packId;
        QString stickerId;
        bool isQuote = false;
    };

    QList<LoadAll> loadAll;
    QList<std::optional<int>> myLimits;
    QList<StickerCallbacks::Done> myLoaded;
    QList<StickerCallbacks::PacksLoaded> availableLoaded;
    QList<StickerCallbacks::Done> availableFailed;
    QList<Added> added;
    QList<Removed> removed;
    QList<Sent> sent;
    QStringList fetched;
    // The pack fetchPack gives (none: it cannot be had).
    std::function<std::optional<StickerPackState>(const QString &)> servicePack;

    StickerCallbacks callbacks();
};

// The sticker and GIF screens on the action stack: the service's packs and GIFs on the test
// gateway, the GIF service's settings pointing at its stand-in.
class StickerScreensTest : public ChannelActionTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A pack of `count` generated stickers on the service, its first one the lead.
    StickerPackState servicePack(const QString &id, int count);
    void setMyPacks(const StickerPackMap &packs);
    // A picture that decodes (or `bytes`) as the cached file of the sticker.
    void writeSticker(const QString &id, const QByteArray &bytes = {});
    QString stickerFile(const QString &id) const;
    // The GIF service's key ("" leaves the GIFs unset).
    void setGifKey(const QString &key);
    // The gateway's GIF requests of that kind ("trending", "search", "media") so far.
    QList<gateway::GatewayRequest> gifRequests(const QString &kind) const;
    // Pumps until `done` holds (bounded); false when it did not.
    bool pumpUntil(const std::function<bool()> &done, int milliseconds = 3000);
    // The same while the fake clock moves a second at a time: the client's retries of a failed
    // request come after 1, 3 and 5 s.
    bool pumpThroughRetries(const std::function<bool()> &done);

    DeploymentConfig savedConfig;
};

// The sticker ids of the cells, in order.
QStringList cellIds(const QVariantList &cells);

} // namespace vx::test
