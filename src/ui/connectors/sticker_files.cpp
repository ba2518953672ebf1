/*
 * Turns sticker ids and packs into the values the sticker views draw, and a chosen sticker into a
 * message action. A cell is computed from the disk at the moment of the call and nothing is
 * remembered here, so callers build the cells again after a download. The row traits name the
 * roles of a row for the keyed list models and tell which of them differ between two versions of
 * it.
 */
#include "ui/connectors/sticker_files.h"

#include "app_context/app_context_holder.h"
#include "model/wire/messages.h"
#include "services/services.h"
#include "utils/file_name_sanitizer.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include <algorithm>

namespace vx {

QString stickersCachePath()
{
    const auto context = optionalService<AppContextHolder>();
    const QString cache = context ? context->systemPaths().cachePath : QString();
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/stickers");
}

// Starts from the cell of a missing sticker and returns it at the first check that fails, so later
// steps can rely on earlier ones: an id the sanitizer would alter never becomes a path, and an
// empty file counts as missing.
QVariantMap stickerCell(const QString &stickersPath, const QString &stickerId)
{
    const bool valid = !stickerId.isEmpty() && sanitizeFileName(stickerId) == stickerId;
    QVariantMap cell { { QStringLiteral("id"), stickerId },
                       { QStringLiteral("url"), QString() },
                       { QStringLiteral("present"), false },
                       { QStringLiteral("valid"), valid },
                       { QStringLiteral("ratio"), 2.0 } };
    if (!valid || stickersPath.isEmpty())
        return cell;
    const QString path = QDir(stickersPath).filePath(stickerId);
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0)
        return cell;
    cell.insert(QStringLiteral("url"), QUrl::fromLocalFile(path).toString());
    cell.insert(QStringLiteral("present"), true);
    // Qt gives an invalid size when it cannot read one from the file, and the ratio then stays
    // 2.0. The cast comes before the division, so 300 x 200 gives 1.5 and not 1.
    const QSize size = QImageReader(path).size();
    if (size.isValid() && size.height() > 0)
        cell.insert(QStringLiteral("ratio"), double(size.width()) / size.height());
    return cell;
}

QVariantList stickerCells(const QString &stickersPath, const QStringList &stickerIds)
{
    QVariantList cells;
    cells.reserve(stickerIds.size());
    for (const QString &id : stickerIds)
        cells.append(stickerCell(stickersPath, id));
    return cells;
}

SendTextMessageAction stickerMessage(const QString &packId, const QString &stickerId,
                                     std::optional<Json> metadata, bool isQuote)
{
    // Metadata that is absent or not an object is replaced with an empty object, since a named key
    // can only be set on an object. Given {"a": 1}, the message carries both `a` and `mediaType`.
    Json sent = metadata && metadata->is_object() ? *metadata : Json::object();
    sent["mediaType"] = "STICKER";
    SendTextMessageAction action;
    action.text = json::toText(StickerData { .id = stickerId, .packId = packId });
    action.type = isQuote ? MessageType::QUOTE : MessageType::STICKER;
    action.metadata = std::move(sent);
    return action;
}

// Taken by value, so the reversal leaves the caller's packs in their order: [A, B, C] gives [C, B,
// A].
StickerPackMap newestFirst(StickerPackMap packs)
{
    std::reverse(packs.begin(), packs.end());
    return packs;
}

// The pointer leads into `packs`, so it holds only while that container lives and is not modified;
// do not pass a temporary. An unknown id gives null, which callers also use as the test for
// membership.
const StickerPackState *findPack(const StickerPackMap &packs, const QString &packId)
{
    for (const auto &[id, pack] : packs)
        if (id == packId)
            return &pack;
    return nullptr;
}

QHash<int, QByteArray> StickerPackRowTraits::roleNames()
{
    return { { PackIdRole, "packId" },
             { CountRole, "count" },
             { StickersRole, "stickers" },
             { ButtonRole, "button" } };
}

QVariant StickerPackRowTraits::data(const StickerPackRow &row, int role)
{
    switch (role) {
    case PackIdRole:
        return row.packId;
    case CountRole:
        return row.count;
    case StickersRole:
        return row.stickers;
    case ButtonRole:
        return row.button;
    default:
        return {};
    }
}

// The pack id is not compared: it is the row's key, so another id means another row.
QList<int> StickerPackRowTraits::changedRoles(const StickerPackRow &before,
                                              const StickerPackRow &after)
{
    QList<int> roles;
    if (before.count != after.count)
        roles << CountRole;
    if (before.stickers != after.stickers)
        roles << StickersRole;
    if (before.button != after.button)
        roles << ButtonRole;
    return roles;
}

QString StickerCellRowTraits::key(const StickerCellRow &row)
{
    return row.cell.value(QStringLiteral("id")).toString();
}

QHash<int, QByteArray> StickerCellRowTraits::roleNames()
{
    return { { IdRole, "stickerId" },
             { UrlRole, "url" },
             { PresentRole, "present" },
             { ValidRole, "valid" } };
}

QVariant StickerCellRowTraits::data(const StickerCellRow &row, int role)
{
    switch (role) {
    case IdRole:
        return row.cell.value(QStringLiteral("id"));
    case UrlRole:
        return row.cell.value(QStringLiteral("url"));
    case PresentRole:
        return row.cell.value(QStringLiteral("present"));
    case ValidRole:
        return row.cell.value(QStringLiteral("valid"));
    default:
        return {};
    }
}

// `ratio` is part of the cell but has no role here, so a change of it alone yields an empty list.
QList<int> StickerCellRowTraits::changedRoles(const StickerCellRow &before,
                                              const StickerCellRow &after)
{
    QList<int> roles;
    const auto differs = [&](const char *name) {
        return before.cell.value(QLatin1String(name)) != after.cell.value(QLatin1String(name));
    };
    if (differs("url"))
        roles << UrlRole;
    if (differs("present"))
        roles << PresentRole;
    if (differs("valid"))
        roles << ValidRole;
    return roles;
}

std::vector<StickerCellRow> stickerCellRows(const QString &stickersPath, const QStringList &ids)
{
    std::vector<StickerCellRow> rows;
    rows.reserve(std::size_t(ids.size()));
    for (const QString &id : ids)
        rows.push_back({ stickerCell(stickersPath, id) });
    return rows;
}

} // namespace vx
