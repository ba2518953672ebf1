/*
 * Backs the two sticker dialogs with state and actions. What the user does becomes a store action
 * through a StickerCallbacks set, whose functions dispatch and return at once, except fetchPack,
 * which is awaited. Both connectors begin with the user's packs from the store and fill keyed list
 * models from the files on disk; start() then requests what is missing. Each report of a loaded
 * sticker rebuilds the rows, which is how a picture appears. Continuations hold a QPointer, as a
 * dialog or the store may be gone when they run.
 */
#include "ui/connectors/sticker_connectors.h"

#include "format/text_utils.h"
#include "http/base/call_outcome.h"
#include "http/stickers_http_api.h"
#include "l10n/s.h"
#include "redux/store.h"
#include "router/navigator.h"
#include "system/common_log.h"
#include "system/logger.h"
#include "ui/connectors/contact_dialogs.h"
#include "ui/dialogs/dialog_service.h"

namespace vx {

namespace {

const QString kStickersModule = QStringLiteral("qrc:/Vantrelux/Stickers/");

// Turns the callback-style call into one awaitable value. `answer` lives in the coroutine frame,
// so the callbacks it hands out stay usable until the await ends. A failure is only logged here;
// loadPack() tells the user when the value is empty.
QCoro::Task<std::optional<StickerPackState>> servicePack(QString packId)
{
    CallOutcome<StickerPackState> answer;
    co_await StickersHttpAPI::getPack(packId, answer.failure(), answer.success());
    if (answer.failed())
        logCommon(LogLevel::warning,
                  QStringLiteral("The sticker pack could not be fetched: ")
                      + LogError(answer.error).text());
    co_return answer.value;
}

void toMainView()
{
    if (DialogService *dialogs = DialogService::instance())
        if (Navigator *root = dialogs->navigator())
            root->popUntil(QStringLiteral("/splitView"));
}

} // namespace

StickerCallbacks dispatchingStickerCallbacks(AppStore *store)
{
    // The dispatching closures hold the store weakly, since they may be called after it is
    // destroyed. Nothing is dispatched then and no Done or failure callback runs, so a caller must
    // not count on being called back.
    QPointer<AppStore> target(store);
    StickerCallbacks c;
    c.loadAllStickerPacks
        = [target](std::optional<StickerPackMap> packs, StickerCallbacks::Done onStickerLoaded,
                   StickerCallbacks::Done onFailure) {
              if (target)
                  target->dispatch(LoadAllStickerPacksAction({ .stickerPacks = std::move(packs),
                                                               .onStickerLoaded = onStickerLoaded,
                                                               .onFailure = onFailure }));
          };
    c.loadAvailableStickerPacks = [target](StickerCallbacks::PacksLoaded onPacksListLoaded,
                                           StickerCallbacks::Done onStickerLoaded,
                                           StickerCallbacks::Done onFailure) {
        if (target)
            target->dispatch(
                LoadAvailableStickerPacksAction({ .stickersLimit = StickerCallbacks::kPreviews,
                                                  .onPacksListLoaded = onPacksListLoaded,
                                                  .onStickerLoaded = onStickerLoaded,
                                                  .onFailure = onFailure }));
    };
    c.loadMyStickerPacks
        = [target](StickerCallbacks::Done onStickerLoaded, std::optional<int> limit) {
              if (target)
                  target->dispatch(LoadMyStickerPacksAction(
                      { .stickersLimit = limit, .onStickerLoaded = onStickerLoaded }));
          };
    c.addStickerPack
        = [target](QString packId, StickerCallbacks::Done done, StickerCallbacks::Done failed) {
              if (target)
                  target->dispatch(AddStickerPackAction(
                      { .packId = packId, .onComplete = done, .onFailure = failed }));
          };
    c.removeStickerPack = [target](QString packId, StickerCallbacks::Done done) {
        if (target)
            target->dispatch(RemoveStickerPackAction({ .packId = packId, .onComplete = done }));
    };
    c.sendSticker
        = [target](QString packId, QString stickerId, std::optional<Json> metadata, bool isQuote) {
              if (target)
                  target->dispatch(stickerMessage(packId, stickerId, std::move(metadata), isQuote));
          };
    c.fetchPack = &servicePack;
    return c;
}

// --- StickerPackViewConnector

StickerPackViewConnector::StickerPackViewConnector(AppStore *store, QString packId, bool canSend,
                                                   StickerCallbacks callbacks,
                                                   std::function<void()> returnToMain,
                                                   QObject *parent)
    : Connector(store, parent)
    , _packId(std::move(packId))
    , _canSend(canSend)
    , _callbacks(std::move(callbacks))
    , _returnToMain(returnToMain ? std::move(returnToMain) : &toMainView)
    , _stickers(new StickerCellListModel(this))
{
    // The view model has to be there before findPack() reads it. A pack of the collection is shown
    // from here on with whatever files are cached; another pack leaves the grid empty until
    // start() fetches it.
    connectToStore();
    if (const StickerPackState *pack = findPack(viewModel().stickerPacks, _packId))
        show(pack->stickers);
}

StickerPackViewViewModel StickerPackViewConnector::factory(const AppState &state) const
{
    return { .stickerPacks = state.user.stickerPacks };
}

bool StickerPackViewConnector::canAdd() const
{
    return !findPack(viewModel().stickerPacks, _packId);
}

QString StickerPackViewConnector::count() const
{
    return empty() ? QString() : stickersAmountToString(_stickers->rowCount());
}

QStringList StickerPackViewConnector::shownIds() const
{
    QStringList ids;
    for (int i = 0; i < _stickers->rowCount(); ++i)
        ids << _stickers->keyAt(i);
    return ids;
}

// The signal follows the model update because `count` and `empty` are computed from the model's
// rows when they are read.
void StickerPackViewConnector::show(const QStringList &ids)
{
    _stickers->update(stickerCellRows(stickersCachePath(), ids));
    Q_EMIT stateChanged();
}

// Sends the same ids through show() again: stickerCell() looks at the disk anew, so a file that
// has arrived since gives its row a url.
void StickerPackViewConnector::refreshFiles()
{
    show(shownIds());
}

// Takes one of two paths, once per connector. A pack of the collection is already listed and needs
// only its files; another pack is fetched by loadPack(), which then requests the files itself.
void StickerPackViewConnector::start()
{
    if (_started)
        return;
    _started = true;
    QPointer<StickerPackViewConnector> self(this);
    const auto rebuild = [self] {
        if (self)
            self->refreshFiles();
    };
    const StickerPackState *mine = findPack(viewModel().stickerPacks, _packId);
    if (!mine) {
        // The returned task is dropped: a QCoro coroutine starts at the call and runs on without
        // its Task object.
        loadPack(self);
        return;
    }
    // This pack's files only, not those of every pack of the service.
    if (_callbacks.loadAllStickerPacks)
        _callbacks.loadAllStickerPacks(StickerPackMap { { _packId, *mine } }, rebuild, {});
}

// Static, with a weak pointer in place of `this`, because the connector can be destroyed while the
// fetch is awaited. The uses of `self` after the await rely on the check right behind it.
QCoro::Task<> StickerPackViewConnector::loadPack(QPointer<StickerPackViewConnector> self)
{
    if (!self || !self->_callbacks.fetchPack)
        co_return;
    self->_loading = true;
    Q_EMIT self->stateChanged();
    const QString packId = self->_packId;
    const std::optional<StickerPackState> pack = co_await self->_callbacks.fetchPack(packId);
    // A dialog closed meanwhile shows nothing more.
    if (!self)
        co_return;
    // Cleared ahead of both outcomes, as each emits stateChanged(), on success through show(), and
    // the view then reads `loading` again.
    self->_loading = false;
    if (!pack) {
        if (self->store())
            self->store()->showToast(S::listViewLoadFail());
        Q_EMIT self->stateChanged();
        co_return;
    }
    self->show(pack->stickers);
    if (self->_callbacks.loadAllStickerPacks) {
        QPointer<StickerPackViewConnector> kept = self;
        self->_callbacks.loadAllStickerPacks(StickerPackMap { { packId, *pack } },
                                             [kept] {
                                                 if (kept)
                                                     kept->refreshFiles();
                                             },
                                             {});
    }
}

void StickerPackViewConnector::add()
{
    if (_callbacks.addStickerPack)
        _callbacks.addStickerPack(
            _packId, [] {}, [] {});
}

void StickerPackViewConnector::remove()
{
    if (_callbacks.removeStickerPack)
        _callbacks.removeStickerPack(_packId, [] {});
}

// The id must be in the grid, so a sticker not shown here is never sent under this pack's id. The
// message is dispatched before the routes are closed.
void StickerPackViewConnector::tapSticker(const QString &stickerId)
{
    if (!_canSend || !_callbacks.sendSticker || _stickers->indexOf(stickerId) < 0)
        return;
    _callbacks.sendSticker(_packId, stickerId, std::nullopt, false);
    _returnToMain();
}

// --- StickersManagerConnector

StickersManagerConnector::StickersManagerConnector(AppStore *store, StickerCallbacks callbacks,
                                                   std::function<void(QString)> openPack,
                                                   QObject *parent)
    : Connector(store, parent)
    , _callbacks(std::move(callbacks))
    , _openPack(std::move(openPack))
    , _available(new StickerPackListModel(this))
    , _collection(new StickerPackListModel(this))
{
    // The default opens the pack as a dialog with sending off. Once the store is gone, `target`
    // reads as null and openStickerPackView() returns at once.
    if (!_openPack) {
        QPointer<AppStore> target(store);
        _openPack = [target](QString packId) {
            openStickerPackView(target, packId, false);
        };
    }
    // Connected ahead of connectToStore() so that no later change is missed; the explicit
    // rebuild() fills the lists even if connecting emits nothing.
    connect(this, &ConnectorBase::viewModelChanged, this, &StickersManagerConnector::rebuild);
    connectToStore();
    rebuild();
}

StickersManagerViewModel StickersManagerConnector::factory(const AppState &state) const
{
    return { .stickerPacks = state.user.stickerPacks };
}

void StickersManagerConnector::setTab(int tab)
{
    if (tab == _tab || tab < 0 || tab > 1)
        return;
    _tab = tab;
    Q_EMIT stateChanged();
}

// Builds a row from the pack, the disk and the pending requests. The count covers the whole pack
// while the cells stop at kPreviews: 12 stickers give the text for 12 and 5 cells. `pack.id` must
// be set, as it keys the row and decides the button.
StickerPackRow StickersManagerConnector::rowOf(const StickerPackState &pack,
                                               const QString &stickersPath) const
{
    StickerPackRow row;
    row.packId = pack.id;
    row.count = stickersAmountToString(pack.stickers.size());
    row.stickers = stickerCells(stickersPath, pack.stickers.mid(0, StickerCallbacks::kPreviews));
    // Tested first: a pack being removed can still be in the collection and would otherwise keep
    // its remove button.
    if (_inProgress.contains(pack.id))
        row.button = QStringLiteral("busy");
    else if (findPack(viewModel().stickerPacks, pack.id))
        row.button = QStringLiteral("remove");
    else
        row.button = QStringLiteral("add");
    return row;
}

// Recomputes both lists in full, the service's packs in the order held and the collection newest
// first. `_inProgress` and `_availablePacks` must be changed before the call, since only this
// carries them into the rows.
void StickersManagerConnector::rebuild()
{
    const QString path = stickersCachePath();
    std::vector<StickerPackRow> available;
    for (const auto &[id, pack] : _availablePacks) {
        StickerPackState shown = pack;
        // The key of the map is taken as the id, whatever the pack itself holds, because rowOf()
        // goes by `id`.
        shown.id = id;
        available.push_back(rowOf(shown, path));
    }
    std::vector<StickerPackRow> collection;
    for (const auto &[id, pack] : newestFirst(viewModel().stickerPacks)) {
        StickerPackState shown = pack;
        shown.id = id;
        collection.push_back(rowOf(shown, path));
    }
    _available->update(std::move(available));
    _collection->update(std::move(collection));
    Q_EMIT stateChanged();
}

// `_loading` blocks a second call while the service's list is awaited. It is cleared when the list
// arrives or fails, after which another call loads again.
void StickersManagerConnector::start()
{
    if (_loading)
        return;
    _loading = true;
    Q_EMIT stateChanged();
    QPointer<StickersManagerConnector> self(this);
    const auto onStickerLoaded = [self] {
        if (self)
            self->rebuild();
    };
    if (_callbacks.loadMyStickerPacks)
        _callbacks.loadMyStickerPacks(onStickerLoaded, StickerCallbacks::kPreviews);
    if (!_callbacks.loadAvailableStickerPacks)
        return;
    _callbacks.loadAvailableStickerPacks(
        [self](const StickerPackMap &packs) {
            if (!self)
                return;
            self->_availablePacks = packs;
            // Set before rebuild(), whose signal makes the view read `availableEmpty`; with
            // `_loading` still true, an empty list would not count as empty.
            self->_loading = false;
            self->rebuild();
        },
        onStickerLoaded,
        // The list could not be had: the page stops waiting and shows what it has.
        [self] {
            if (!self)
                return;
            self->_loading = false;
            if (self->store())
                self->store()->showToast(S::listViewLoadFail());
            self->rebuild();
        });
}

void StickersManagerConnector::finished(const QString &packId)
{
    _inProgress.removeAll(packId);
    rebuild();
}

void StickersManagerConnector::add(const QString &packId)
{
    if (_inProgress.contains(packId) || !_callbacks.addStickerPack)
        return;
    // Marked before the dispatch: were `done` called during addStickerPack(), a later mark would
    // never be taken off and the button would stay busy.
    _inProgress.append(packId);
    rebuild();
    QPointer<StickersManagerConnector> self(this);
    const auto done = [self, packId] {
        if (self)
            self->finished(packId);
    };
    // `done` serves for failure too: the mark goes either way, and a pack that did not reach the
    // collection shows `add` again.
    _callbacks.addStickerPack(packId, done, done);
}

void StickersManagerConnector::remove(const QString &packId)
{
    const StickerPackState *mine = findPack(viewModel().stickerPacks, packId);
    if (!mine || _inProgress.contains(packId) || !_callbacks.removeStickerPack)
        return;
    // A copy, since `mine` points into the view model, which can change before the closure runs.
    StickerPackState kept = *mine;
    _inProgress.append(packId);
    rebuild();
    QPointer<StickersManagerConnector> self(this);
    _callbacks.removeStickerPack(packId, [self, packId, kept] {
        if (!self)
            return;
        // Back among the available ones, also when the service's list did not hold it.
        bool placed = false;
        // An entry found is overwritten where it stands; otherwise the pack goes to the end, so
        // [A, B] becomes [A, B, C] when C is removed. This precedes finished(), whose rebuild()
        // reads the list.
        for (auto &[id, pack] : self->_availablePacks) {
            if (id == packId) {
                pack = kept;
                placed = true;
            }
        }
        if (!placed)
            self->_availablePacks.append({ packId, kept });
        self->finished(packId);
    });
}

void StickersManagerConnector::holdToDelete()
{
    if (store())
        store()->showToast(S::holdToDelete());
}

void StickersManagerConnector::openPack(const QString &packId)
{
    if (_openPack)
        _openPack(packId);
}

// --- the dialogs

void openStickersManager(AppStore *store)
{
    if (!store)
        return;
    showDialogWithState(QUrl(kStickersModule + QStringLiteral("StickersManager.qml")),
                        new StickersManagerConnector(store, dispatchingStickerCallbacks(store)),
                        QStringLiteral("connector"));
}

void openStickerPackView(AppStore *store, const QString &packId, bool canSend)
{
    if (!store)
        return;
    showDialogWithState(
        QUrl(kStickersModule + QStringLiteral("StickerPackView.qml")),
        new StickerPackViewConnector(store, packId, canSend, dispatchingStickerCallbacks(store)),
        QStringLiteral("connector"));
}

} // namespace vx
