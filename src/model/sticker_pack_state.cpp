/*
 * Builds a pack's sticker list from the service's entries, skipping those without a text id, and
 * writes a pack out as JSON.
 */
#include "model/sticker_pack_state.h"

#include "utils/value_utils.h"

#include <algorithm>

namespace vx {

Json StickerPackState::toMap() const
{
    Json map = Json::object();
    map["id"] = id.toStdString();
    map["leadSticker"] = json::write(leadSticker);
    map["stickers"] = json::write(stickers);
    return map;
}

StickerPackState StickerPackState::fromStickersData(const QString &packId, const Json &stickers)
{
    StickerPackState pack;
    pack.id = packId;
    QStringList ids;
    if (stickers.is_array()) {
        for (const Json &entry : stickers) {
            const auto id = entry.find("id");
            if (!entry.is_object() || id == entry.end() || !id->is_string())
                continue;
            const QString text = QString::fromStdString(id->get<std::string>());
            ids.append(text);
            const auto lead = entry.find("lead");
            // Only a boolean true marks a lead, and the first one wins; later marked entries stay
            // ordinary stickers.
            if (!pack.leadSticker && lead != entry.end() && lead->is_boolean() && lead->get<bool>())
                pack.leadSticker = text;
        }
    }
    if (!pack.leadSticker && !ids.isEmpty())
        pack.leadSticker = ids.first();
    // The lead is taken out before the sort and put back in front afterwards: c, a, b with lead b
    // sorts to a, c and ends as b, a, c.
    if (pack.leadSticker)
        ids.removeOne(*pack.leadSticker);
    // Ids with equal numbers keep the order they arrived in.
    std::stable_sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) {
        return uuidToInt(a) < uuidToInt(b);
    });
    if (pack.leadSticker)
        ids.prepend(*pack.leadSticker);
    pack.stickers = ids;
    return pack;
}

} // namespace vx
