#pragma once

#include "ui/connectors/sticker_connectors.h"

#include <QVariantList>

#include <functional>

namespace vx {

// What the sticker panel shows of the store.
struct StickersListViewModel
{
    StickerPackMap stickerPacks;
    // "enableScrollAccel": every wheel step scrolls 40 further.
    bool scrollAccel = false;

    bool operator==(const StickersListViewModel &) const = default;
};

// The sticker tab of the smileys bar: the user's packs, newest first, as a strip of their lead
// stickers over a list of every pack with all its stickers; a tap on a sticker sends it into the
// selected chat. Its files load when the panel is made (LoadMyStickerPacksAction, no limit) and
// replace their placeholders as they arrive.
class StickersListConnector : public VX_CONNECTOR(StickersListViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the smileys bar")
    Q_PROPERTY(bool hasStickerPacks READ hasStickerPacks NOTIFY viewModelChanged)
    Q_PROPERTY(bool scrollAccel READ scrollAccel NOTIFY viewModelChanged)
    Q_PROPERTY(QObject *packs READ packsObject CONSTANT)
    // The strip: {packId, sticker (stickerCell of its lead)}, newest first.
    Q_PROPERTY(QVariantList strip READ strip NOTIFY stateChanged)
public:
    // `openManager` shows the sticker manager (none: as a dialog on the store).
    StickersListConnector(AppStore *store, StickerCallbacks callbacks,
                          std::function<void()> openManager = {}, QObject *parent = nullptr);

    bool hasStickerPacks() const { return !viewModel().stickerPacks.isEmpty(); }
    bool scrollAccel() const { return viewModel().scrollAccel; }
    QObject *packsObject() const { return _packs; }
    const StickerPackListModel &packs() const { return *_packs; }
    QVariantList strip() const { return _strip; }

    // The panel was made: the missing files of every pack load once.
    Q_INVOKABLE void start();
    Q_INVOKABLE void sendSticker(const QString &packId, const QString &stickerId);
    // The "+" button and "Add": the sticker manager.
    Q_INVOKABLE void manage();

Q_SIGNALS:
    void stateChanged();
    // A sticker went into the chat: the bar goes.
    void stickerSent();

protected:
    StickersListViewModel factory(const AppState &state) const override;

private:
    void rebuild();

    StickerCallbacks _callbacks;
    std::function<void()> _openManager;
    StickerPackListModel *_packs;
    QVariantList _strip;
    bool _started = false;
};

} // namespace vx
