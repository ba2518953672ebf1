#pragma once

#include "actions/messages/text_message_actions.h"
#include "actions/stickers/sticker_pack_actions.h"
#include "ui/connectors/keyed_list_model.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace vx {

// The cached sticker files: "stickers" in the context's cache directory (empty without one).
QString stickersCachePath();

// One sticker as a view draws it: "id", "url" (of its file, "" when missing), "present" (a file
// that is not empty), "valid" (the id is a plain file name; a bad id draws the sticker error and
// is never looked for on disk) and "ratio" (width / height, 2 without a picture).
QVariantMap stickerCell(const QString &stickersPath, const QString &stickerId);
// The cells of the ids, in order.
QVariantList stickerCells(const QString &stickersPath, const QStringList &stickerIds);

// The message of a sticker of a pack: its text the JSON of StickerData {id, packId}, type
// STICKER (QUOTE as an answer), the metadata given with "mediaType" set to "STICKER" whatever it
// held.
SendTextMessageAction stickerMessage(const QString &packId, const QString &stickerId,
                                     std::optional<Json> metadata = std::nullopt,
                                     bool isQuote = false);

// The pack id to pack entries of `packs`, newest first (the reverse of the order added).
StickerPackMap newestFirst(StickerPackMap packs);
const StickerPackState *findPack(const StickerPackMap &packs, const QString &packId);

// One pack as the sticker lists show it.
struct StickerPackRow
{
    QString packId;
    // The localised count of its stickers.
    QString count;
    // The stickers shown (stickerCells).
    QVariantList stickers;
    // The pack button: "add", "remove", "busy", or "" for none.
    QString button;

    bool operator==(const StickerPackRow &other) const = default;
};

struct StickerPackRowTraits
{
    enum Role {
        PackIdRole = Qt::UserRole + 1,
        CountRole,
        StickersRole,
        ButtonRole,
    };
    static QString key(const StickerPackRow &row) { return row.packId; }
    static QHash<int, QByteArray> roleNames();
    static QVariant data(const StickerPackRow &row, int role);
    static QList<int> changedRoles(const StickerPackRow &before, const StickerPackRow &after);
};

// The rows of a list of sticker packs, keyed by pack id.
using StickerPackListModel = KeyedListModel<StickerPackRow, StickerPackRowTraits>;

// One sticker of a grid of stickers: stickerCell's values.
struct StickerCellRow
{
    QVariantMap cell;

    bool operator==(const StickerCellRow &other) const = default;
};

struct StickerCellRowTraits
{
    enum Role {
        IdRole = Qt::UserRole + 1,
        UrlRole,
        PresentRole,
        ValidRole,
    };
    static QString key(const StickerCellRow &row);
    static QHash<int, QByteArray> roleNames();
    static QVariant data(const StickerCellRow &row, int role);
    static QList<int> changedRoles(const StickerCellRow &before, const StickerCellRow &after);
};

// The stickers of one pack, keyed by sticker id; a file that arrives changes its row only.
using StickerCellListModel = KeyedListModel<StickerCellRow, StickerCellRowTraits>;
std::vector<StickerCellRow> stickerCellRows(const QString &stickersPath, const QStringList &ids);

} // namespace vx
