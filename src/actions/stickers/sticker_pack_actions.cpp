/*
 * Downloads sticker files into the cache and maintains the user's packs in the database and the
 * state. The actions gather what a download needs in StickerDownloads and pass stickers to
 * downloadSticker, which queues a job only for an acceptable id whose file is neither present nor
 * on its way. The job, fetchSticker, may run long after its action has ended, so it holds copies
 * and a weak store pointer and reports through callbacks. Adding or removing a pack writes the row
 * first, then updates the state, then calls onComplete.
 */
#include "actions/stickers/sticker_pack_actions.h"

#include "app_context/app_context_holder.h"
#include "context/download_manager.h"
#include "db/dao/service_dao.h"
#include "http/base/call_outcome.h"
#include "http/stickers_http_api.h"
#include "l10n/s.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/store.h"
#include "system/logger.h"
#include "utils/network_file_name.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vx {

namespace {

// The row that stickerPacksFromRow turns back into packs, so both must agree on its shape: pack id
// to pack object.
const QString kStickersRow = QStringLiteral("stickers");

// What the downloads of one action need after the action has ended.
struct StickerDownloads
{
    // Weak, so that a waiting job does not keep the store alive; each use locks it first.
    std::weak_ptr<AppStore> store;
    std::shared_ptr<DownloadManager> downloads;
    // Copied, because the action may be gone by the time a failure is logged under its name.
    QString actionName;
    // Applies to each pack separately; unset means all its stickers.
    std::optional<int> limit;
    // Whether a written sticker joins its pack among the user's packs.
    bool addsToMyPacks = false;
};

// Needs both the store and the download manager. Without them the result is empty and the caller
// leaves out the downloads, but may still do the rest of its work.
std::optional<StickerDownloads> downloadsFor(const StateAccessor &action, std::optional<int> limit,
                                             bool addsToMyPacks)
{
    const ServiceRegistry &registry = ServiceRegistry::instance();
    if (!registry.isReady<DownloadManager>() || !registry.isReady<AppStore>()) {
        action.logger().w(QStringLiteral("No download manager: stickers are not fetched"));
        return std::nullopt;
    }
    return StickerDownloads { registry.get<AppStore>(), registry.get<DownloadManager>(),
                              action.name(), limit, addsToMyPacks };
}

// The returned callback owns all it needs and does nothing once the store is gone.
FailureCallback logsTo(std::weak_ptr<AppStore> store, QString actionName)
{
    return [store, actionName](std::exception_ptr error, const QStringList &stack) {
        if (const std::shared_ptr<AppStore> alive = store.lock())
            logErrorInterceptor(alive->logger(), actionName, error, stack);
    };
}

using OutcomeCallback = std::function<void(StickerFileOutcome)>;

// One sticker download, run by the download queue. Never fails: failures are logged and told to
// `onOutcome`.
QCoro::Task<bool> fetchSticker(std::weak_ptr<AppStore> store, QString actionName, QString packId,
                               QString stickerId, QString path, bool addsToMyPacks,
                               std::function<void()> onStickerLoaded, OutcomeCallback onOutcome)
{
    // Shared between this coroutine and the callbacks below. It starts as Failed, so the failure
    // callback only has to log, and an end without any callback counts as a failure too.
    auto outcome = std::make_shared<StickerFileOutcome>(StickerFileOutcome::Failed);
    const SuccessCallback<void> onWritten = [outcome] {
        *outcome = StickerFileOutcome::Written;
    };
    NotFoundCases cases { .onNotFound = [store, stickerId, outcome] {
        *outcome = StickerFileOutcome::NotFound;
        if (const std::shared_ptr<AppStore> alive = store.lock())
            alive->logger().w(QStringLiteral("Sticker with id=") + stickerId
                              + QStringLiteral(" not found"));
    } };
    // Streamed into its file, which is whole or absent.
    co_await StickersHttpAPI::downloadSticker(stickerId, path, logsTo(store, actionName), onWritten,
                                              std::move(cases));
    // Locked only after the download, since the store may disappear meanwhile. In that case
    // neither onStickerLoaded nor onOutcome is called.
    const std::shared_ptr<AppStore> alive = store.lock();
    if (!alive)
        co_return true;
    // Only a newly written file joins the pack and triggers onStickerLoaded, with the pack's
    // update dispatched first. onOutcome also hears of a missing or failed sticker.
    if (*outcome == StickerFileOutcome::Written) {
        if (addsToMyPacks)
            alive->dispatch(AddStickersReducer({ .packId = packId, .stickers = { stickerId } }));
        if (onStickerLoaded)
            onStickerLoaded();
    }
    if (onOutcome)
        onOutcome(*outcome);
    co_return true;
}

// Queues the download of the sticker's file unless it is there; gives what became of it at once
// when nothing is queued (`Written` stands for "queued").
StickerFileOutcome downloadSticker(const StickerDownloads &load, const QString &packId,
                                   const QString &stickerId,
                                   const std::function<void()> &onStickerLoaded,
                                   const OutcomeCallback &onOutcome = {})
{
    // The id names the file as it is, or not at all.
    const std::optional<QString> name = acceptedFileName(stickerId);
    // Checked before the id becomes part of a path; a refused id touches neither the disk nor the
    // queue.
    if (!name)
        return StickerFileOutcome::Refused;
    const QString path
        = QDir(appContext()->systemPaths().cachePath).filePath(QStringLiteral("stickers/") + *name);
    if (QFileInfo::exists(path))
        return StickerFileOutcome::Present;
    // The sticker id is also the task's key, so a sticker requested again while its download is
    // under way is not queued twice. The callbacks of the second request are not attached to the
    // running job.
    if (load.downloads->isDownloadInProgress(stickerId))
        return StickerFileOutcome::Busy;
    // The job holds what it needs, not the queue that holds it.
    load.downloads->createCustomTask(
        stickerId,
        [store = load.store, actionName = load.actionName, addsToMyPacks = load.addsToMyPacks,
         packId, stickerId, path, onStickerLoaded, onOutcome] {
            return fetchSticker(store, actionName, packId, stickerId, path, addsToMyPacks,
                                onStickerLoaded, onOutcome);
        });
    return StickerFileOutcome::Written;
}

void loadStickersInPack(const StickerDownloads &load, const StickerPackState &pack,
                        const std::function<void()> &onStickerLoaded)
{
    // The clamp matters because mid(0, -1) would return the whole list: a limit of -1 gives no
    // stickers here, 3 gives the first three of ten, and a pack of two gives both.
    const QStringList stickers
        = load.limit ? pack.stickers.mid(0, std::max(*load.limit, 0)) : pack.stickers;
    // The results are ignored, so onStickerLoaded runs only for files that get downloaded now, not
    // for those already in the cache.
    for (const QString &sticker : stickers)
        downloadSticker(load, pack.id, sticker, onStickerLoaded);
}

// The catalogue (or the given packs) and their stickers; with `onlyNew` the user's packs are
// skipped.
QCoro::Task<> loadPacks(const StateAccessor *action, std::optional<int> limit,
                        std::optional<StickerPackMap> given,
                        std::function<void(const StickerPackMap &)> onPacksListLoaded,
                        std::function<void()> onStickerLoaded, std::function<void()> onFailure,
                        bool onlyNew)
{
    StickerPackMap packs;
    // Given packs replace the request, and onPacksListLoaded is then not called, as the caller
    // already has the list.
    if (given) {
        packs = std::move(*given);
    } else {
        CallOutcome<StickerPackMap> answer;
        // Capturing the raw action pointer relies on the callers awaiting this coroutine inside
        // their own `reduce`, which keeps the action alive.
        const FailureCallback onError
            = [action](std::exception_ptr error, const QStringList &stack) {
                  action->logError(error, stack);
              };
        co_await StickersHttpAPI::getPacks(onError, answer.success());
        if (!answer.succeeded()) {
            if (onFailure)
                onFailure();
            co_return;
        }
        // Has to run before the list is moved out of the answer.
        if (onPacksListLoaded)
            onPacksListLoaded(*answer.value);
        packs = std::move(*answer.value);
    }
    // Passes false, because fetching the files of a catalogue must not change the packs that the
    // user has.
    const std::optional<StickerDownloads> load = downloadsFor(*action, limit, false);
    if (!load)
        co_return;
    for (const auto &[packId, pack] : packs) {
        // Looked up in the state after the catalogue has arrived, so a pack added during the
        // request is skipped as well.
        if (onlyNew && action->user().stickerPack(packId))
            continue;
        loadStickersInPack(*load, pack, onStickerLoaded);
    }
}

} // namespace

QCoro::Task<std::optional<AppState>> LoadMyStickerPacksAction::reduce()
{
    // Passes true: each written sticker is also dispatched into its pack in the state.
    const std::optional<StickerDownloads> load = downloadsFor(*this, stickersLimit, true);
    if (!load)
        co_return std::nullopt;
    for (const auto &entry : user().stickerPacks)
        loadStickersInPack(*load, entry.second, onStickerLoaded);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> LoadAllStickerPacksAction::reduce()
{
    // The final false keeps packs the user already has, so their absent files are fetched too.
    co_await loadPacks(this, stickersLimit, stickerPacks, onPacksListLoaded, onStickerLoaded,
                       onFailure, false);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> LoadAvailableStickerPacksAction::reduce()
{
    // The final true leaves out packs the user already has, even when the list was given by the
    // caller.
    co_await loadPacks(this, stickersLimit, stickerPacks, onPacksListLoaded, onStickerLoaded,
                       onFailure, true);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> LoadStickerFileAction::reduce()
{
    const std::optional<StickerDownloads> load = downloadsFor(*this, std::nullopt, false);
    // Reported as Failed so that a waiting caller gets an answer although no download can start.
    if (!load) {
        if (onDone)
            onDone(StickerFileOutcome::Failed);
        co_return std::nullopt;
    }
    // The pack id can stay empty, as this load does not add to packs and the id never reaches the
    // reducer.
    const StickerFileOutcome now = downloadSticker(*load, QString(), stickerId, {}, onDone);
    // Written means only "queued" here, and the job will call onDone itself when it ends. Every
    // other result is final and is told now, so onDone is not called twice.
    if (now != StickerFileOutcome::Written && onDone)
        onDone(now);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> AddStickerPackAction::reduce()
{
    CallOutcome<StickerPackState> answer;
    const FailureCallback onError = [this](std::exception_ptr error, const QStringList &stack) {
        logError(error, stack);
    };
    co_await StickersHttpAPI::getPack(packId, onError, answer.success());
    // Nothing has been stored or queued yet, so a failed request leaves the user's packs as they
    // were.
    if (!answer.succeeded()) {
        store().showToast(S::listViewLoadFail());
        if (onFailure)
            onFailure();
        co_return std::nullopt;
    }
    const StickerPackState &pack = *answer.value;
    // Without a download manager the pack is still stored and shown in the state; only its files
    // are not fetched.
    if (const std::optional<StickerDownloads> load = downloadsFor(*this, std::nullopt, true)) {
        for (const QString &sticker : pack.stickers)
            downloadSticker(*load, packId, sticker, {});
    }
    // Copied after the request has been answered, so that packs changed during the wait are
    // included.
    StickerPackMap packs = user().stickerPacks;
    // A pack that is already there is replaced in its place: with A and B present, adding A again
    // keeps the order A, B. A new one goes to the end.
    const auto present = std::find_if(packs.begin(), packs.end(),
                                      [this](const auto &entry) { return entry.first == packId; });
    if (present == packs.end())
        packs.append({ packId, pack });
    else
        present->second = pack;
    // Holds every pack, not just the added one, each under its id.
    Json document = Json::object();
    for (const auto &[id, each] : packs)
        document[id.toStdString()] = each.toMap();
    co_await ServiceDAO().updateFields(kStickersRow, std::move(document));
    store().dispatch(UpdateStickersReducer({ .packs = packs }));
    if (onComplete)
        onComplete();
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> RemoveStickerPackAction::reduce()
{
    StickerPackMap packs = user().stickerPacks;
    // An id that is not among the packs leaves the list as it is, and the remaining steps run all
    // the same.
    packs.removeIf([this](const auto &entry) { return entry.first == packId; });
    QStringList keys;
    keys.append(packId);
    // Only this pack's key is taken out of the row, whereas adding writes all packs. Sticker files
    // already in the cache are not touched here.
    co_await ServiceDAO().removeFields(kStickersRow, std::move(keys));
    store().dispatch(UpdateStickersReducer({ .packs = packs }));
    if (onComplete)
        onComplete();
    co_return std::nullopt;
}

} // namespace vx
