#pragma once

#include "mappers/json_mapper.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// One sticker pack of the own account.
struct StickerPackState
{
    QString id;
    std::optional<QString> leadSticker;
    QStringList stickers;

    // {"id", "leadSticker", "stickers"}: the form of the service row "stickers".
    Json toMap() const;
    // From the service's sticker entries (objects with "id" and "lead"): the lead is the first
    // entry marked lead, else the first; the others follow in their UUIDs' creation order.
    static StickerPackState fromStickersData(const QString &packId, const Json &stickers);

    bool operator==(const StickerPackState &other) const = default;
};

} // namespace vx
