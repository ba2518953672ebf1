#pragma once

#include "ui/connectors/connector.h"
#include "ui/connectors/sticker_files.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace vx {

// The callbacks of the sticker screens, each dispatching one action without waiting for it.
struct StickerCallbacks
{
    using Done = std::function<void()>;
    using PacksLoaded = std::function<void(const StickerPackMap &)>;

    // LoadAllStickerPacksAction without a limit: the given packs' files, or (none) the service's
    // list and its files.
    std::function<void(std::optional<StickerPackMap>, Done onStickerLoaded, Done onFailure)>
        loadAllStickerPacks;
    // LoadAvailableStickerPacksAction with at most kPreviews stickers a pack.
    std::function<void(PacksLoaded, Done onStickerLoaded, Done onFailure)>
        loadAvailableStickerPacks;
    // LoadMyStickerPacksAction with at most `limit` stickers a pack (none: all of them).
    std::function<void(Done onStickerLoaded, std::optional<int> limit)> loadMyStickerPacks;
    // AddStickerPackAction; `failed` when the pack could not be had (the action says so).
    std::function<void(QString packId, Done done, Done failed)> addStickerPack;
    // RemoveStickerPackAction.
    std::function<void(QString packId, Done done)> removeStickerPack;
    // SendTextMessageAction of the sticker message (stickerMessage) to the selected chat.
    std::function<void(QString packId, QString stickerId, std::optional<Json> metadata,
                       bool isQuote)>
        sendSticker;
    // The service's pack (StickersHttpAPI::getPack); none when it cannot be had.
    std::function<QCoro::Task<std::optional<StickerPackState>>(QString packId)> fetchPack;

    // The stickers a pack's tile shows, and the manager's loads fetch.
    static constexpr int kPreviews = 5;
};

// Every callback on the store.
StickerCallbacks dispatchingStickerCallbacks(AppStore *store);

// --- the pack view

// Fixed when the dialog opens: a change of the user's packs while it is open changes nothing.
struct StickerPackViewViewModel
{
    StickerPackMap stickerPacks;

    bool operator==(const StickerPackViewViewModel &) const { return true; }
};

// One sticker pack in a dialog: the pack of the user's collection at once, else fetched from the
// service ("No results" when it cannot be). Its button adds or removes the pack and closes the
// dialog; with `canSend` (opened from a chat's sticker) a tap on a sticker sends it and returns
// to the main view.
class StickerPackViewConnector : public VX_CONNECTOR(StickerPackViewViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened as a dialog")
    Q_PROPERTY(QString packId READ packId CONSTANT)
    Q_PROPERTY(bool canSend READ canSend CONSTANT)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY viewModelChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString count READ count NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(QObject *stickers READ stickersObject CONSTANT)
public:
    // `returnToMain` closes every route above the main view (none: the dialogs' navigator).
    StickerPackViewConnector(AppStore *store, QString packId, bool canSend,
                             StickerCallbacks callbacks, std::function<void()> returnToMain = {},
                             QObject *parent = nullptr);

    QString packId() const { return _packId; }
    bool canSend() const { return _canSend; }
    bool canAdd() const;
    bool loading() const { return _loading; }
    QString count() const;
    bool empty() const { return _stickers->rowCount() == 0; }
    QObject *stickersObject() const { return _stickers; }
    const StickerCellListModel &stickers() const { return *_stickers; }
    QStringList shownIds() const;

    // The dialog was built: the pack's files load, or the pack itself first.
    Q_INVOKABLE void start();
    // The button: the dialog closes itself after either.
    Q_INVOKABLE void add();
    Q_INVOKABLE void remove();
    // A tap on a sticker: sends it when sending is on; nothing otherwise.
    Q_INVOKABLE void tapSticker(const QString &stickerId);

Q_SIGNALS:
    void stateChanged();

protected:
    StickerPackViewViewModel factory(const AppState &state) const override;

private:
    static QCoro::Task<> loadPack(QPointer<StickerPackViewConnector> self);
    void refreshFiles();
    void show(const QStringList &ids);

    QString _packId;
    bool _canSend;
    StickerCallbacks _callbacks;
    std::function<void()> _returnToMain;
    StickerCellListModel *_stickers;
    bool _loading = false;
    bool _started = false;
};

// --- the manager

struct StickersManagerViewModel
{
    StickerPackMap stickerPacks;

    bool operator==(const StickersManagerViewModel &) const = default;
};

// The manager of the user's packs: the service's packs ("Available") and the collection (newest
// first), each pack with its first five stickers and its button (add, remove on a long press, or
// a load indicator while it is being added or removed).
class StickersManagerConnector : public VX_CONNECTOR(StickersManagerViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened as a dialog")
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool availableEmpty READ availableEmpty NOTIFY stateChanged)
    Q_PROPERTY(bool collectionEmpty READ collectionEmpty NOTIFY stateChanged)
    Q_PROPERTY(QObject *available READ availableObject CONSTANT)
    Q_PROPERTY(QObject *collection READ collectionObject CONSTANT)
public:
    // `openPack` shows a pack's view (none: as a dialog, without sending).
    StickersManagerConnector(AppStore *store, StickerCallbacks callbacks,
                             std::function<void(QString)> openPack = {}, QObject *parent = nullptr);

    int tab() const { return _tab; }
    void setTab(int tab);
    bool loading() const { return _loading; }
    bool availableEmpty() const { return !_loading && _available->rowCount() == 0; }
    bool collectionEmpty() const { return _collection->rowCount() == 0; }
    QObject *availableObject() const { return _available; }
    QObject *collectionObject() const { return _collection; }
    const StickerPackListModel &available() const { return *_available; }
    const StickerPackListModel &collection() const { return *_collection; }
    const QStringList &inProgress() const { return _inProgress; }

    // The dialog was built: the collection's previews and the service's list load.
    Q_INVOKABLE void start();
    Q_INVOKABLE void add(const QString &packId);
    // The long press of the trash button.
    Q_INVOKABLE void remove(const QString &packId);
    // Its short press: the reminder to hold it.
    Q_INVOKABLE void holdToDelete();
    Q_INVOKABLE void openPack(const QString &packId);

Q_SIGNALS:
    void stateChanged();

protected:
    StickersManagerViewModel factory(const AppState &state) const override;

private:
    void rebuild();
    StickerPackRow rowOf(const StickerPackState &pack, const QString &stickersPath) const;
    void finished(const QString &packId);

    StickerCallbacks _callbacks;
    std::function<void(QString)> _openPack;
    StickerPackListModel *_available;
    StickerPackListModel *_collection;
    StickerPackMap _availablePacks;
    QStringList _inProgress;
    int _tab = 0;
    bool _loading = false;
};

// The dialogs, on the store (nothing without a dialog service).
void openStickersManager(AppStore *store);
void openStickerPackView(AppStore *store, const QString &packId, bool canSend);

} // namespace vx
