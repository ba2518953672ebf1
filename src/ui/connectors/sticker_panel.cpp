/*
 * Feeds a list of the user's sticker packs, newest first and with all their stickers, and a strip
 * of one lead sticker per pack. Both are rebuilt together when the view model changes or a sticker
 * has loaded. start() requests the files once, and a chosen sticker goes out through the
 * sendSticker callback.
 */
#include "ui/connectors/sticker_panel.h"

#include "format/text_utils.h"

namespace vx {

StickersListConnector::StickersListConnector(AppStore *store, StickerCallbacks callbacks,
                                             std::function<void()> openManager, QObject *parent)
    : Connector(store, parent)
    , _callbacks(std::move(callbacks))
    , _openManager(std::move(openManager))
    , _packs(new StickerPackListModel(this))
{
    if (!_openManager) {
        QPointer<AppStore> target(store);
        _openManager = [target] {
            openStickersManager(target);
        };
    }
    connect(this, &ConnectorBase::viewModelChanged, this, &StickersListConnector::rebuild);
    connectToStore();
    rebuild();
}

StickersListViewModel StickersListConnector::factory(const AppState &state) const
{
    return { .stickerPacks = state.user.stickerPacks,
             .scrollAccel
             = state.settings.getValue<bool>(QStringLiteral("enableScrollAccel")).value_or(false) };
}

void StickersListConnector::rebuild()
{
    const QString path = stickersCachePath();
    std::vector<StickerPackRow> rows;
    QVariantList strip;
    // One loop fills both, so entry n of the strip belongs to row n of the list.
    for (const auto &[id, pack] : newestFirst(viewModel().stickerPacks)) {
        StickerPackRow row;
        row.packId = id;
        row.count = stickersAmountToString(pack.stickers.size());
        row.stickers = stickerCells(path, pack.stickers);
        rows.push_back(std::move(row));
        // Without a lead sticker the first one stands in. A pack with no stickers gives an empty
        // id, for which stickerCell() returns an invalid cell.
        const QString lead = pack.leadSticker.value_or(pack.stickers.value(0));
        strip.append(QVariantMap { { QStringLiteral("packId"), id },
                                   { QStringLiteral("sticker"), stickerCell(path, lead) } });
    }
    _packs->update(std::move(rows));
    // The signal is for the strip alone: a rebuild that leaves it equal emits nothing.
    if (strip != _strip) {
        _strip = std::move(strip);
        Q_EMIT stateChanged();
    }
}

void StickersListConnector::start()
{
    if (_started)
        return;
    _started = true;
    QPointer<StickersListConnector> self(this);
    if (_callbacks.loadMyStickerPacks)
        _callbacks.loadMyStickerPacks(
            [self] {
                if (self)
                    self->rebuild();
            },
            std::nullopt);
}

void StickersListConnector::sendSticker(const QString &packId, const QString &stickerId)
{
    // The sticker must belong to a pack now in the collection, else nothing is sent. stickerSent()
    // follows the hand-over to the callback, not a delivery.
    const StickerPackState *pack = findPack(viewModel().stickerPacks, packId);
    if (!_callbacks.sendSticker || !pack || !pack->stickers.contains(stickerId))
        return;
    _callbacks.sendSticker(packId, stickerId, std::nullopt, false);
    Q_EMIT stickerSent();
}

void StickersListConnector::manage()
{
    if (_openManager)
        _openManager();
}

} // namespace vx
