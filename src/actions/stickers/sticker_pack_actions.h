#pragma once

#include "redux/reducer.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace vx {

// Pack id to pack, in order.
using StickerPackMap = QList<std::pair<QString, StickerPackState>>;

// The sticker actions bring sticker images into the cache: each image is the file named by the
// sticker id, without extension, in "stickers" under the cache directory. A file that is there
// is never asked for again; a missing one goes through the download queue, keyed by the sticker
// id, so it is fetched once at a time whoever asks. A sticker id the file-name sanitiser would
// change is refused (logged), never rewritten. With `stickersLimit` only the first that many
// stickers of each pack are loaded.

// The stickers of the user's packs; `onStickerLoaded` runs after each file written.
struct LoadMyStickerPacksAction : Action
{
    std::optional<int> stickersLimit;
    std::function<void()> onStickerLoaded;
    QCoro::Task<std::optional<AppState>> reduce();
};

// The stickers of the given packs, or of the service's whole catalogue (handed to
// `onPacksListLoaded` first; when the catalogue cannot be fetched the error is logged and
// `onFailure` runs); the user's packs stay as they are.
struct LoadAllStickerPacksAction : Action
{
    std::optional<int> stickersLimit;
    std::optional<StickerPackMap> stickerPacks;
    std::function<void(const StickerPackMap &)> onPacksListLoaded;
    std::function<void()> onStickerLoaded;
    std::function<void()> onFailure;
    QCoro::Task<std::optional<AppState>> reduce();
};

// As LoadAllStickerPacksAction, but only the stickers of packs the user has not added;
// `onPacksListLoaded` still gets the whole catalogue.
struct LoadAvailableStickerPacksAction : Action
{
    std::optional<int> stickersLimit;
    std::optional<StickerPackMap> stickerPacks;
    std::function<void(const StickerPackMap &)> onPacksListLoaded;
    std::function<void()> onStickerLoaded;
    std::function<void()> onFailure;
    QCoro::Task<std::optional<AppState>> reduce();
};

// How the fetch of one sticker's file ended.
enum class StickerFileOutcome {
    // Fetched now, or already in the cache.
    Written,
    Present,
    // Fetched by a download that was already under way: it tells nobody here.
    Busy,
    NotFound,
    Failed,
    // The id is no plain file name.
    Refused,
};

// The file of one sticker (a sticker message's), through the download queue; `onDone` hears how
// it ended.
struct LoadStickerFileAction : Action
{
    QString stickerId;
    std::function<void(StickerFileOutcome)> onDone;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Adds the service's pack to the user's packs (replacing one with its id), in the service row
// "stickers" and in the state, and fetches its stickers. When the pack cannot be fetched nothing
// changes: the error is logged, a toast tells the user, and `onFailure` runs instead of
// `onComplete`.
struct AddStickerPackAction : Action
{
    QString packId;
    std::function<void()> onComplete;
    std::function<void()> onFailure;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Takes the pack out of the user's packs, in the service row "stickers" and in the state; its
// files stay in the cache.
struct RemoveStickerPackAction : Action
{
    QString packId;
    std::function<void()> onComplete;
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
