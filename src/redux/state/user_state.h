#pragma once

#include "mappers/json_mapper.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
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

// The own account.
struct UserState
{
    QString alias;
    QString avatarId;
    QString serverId;
    std::optional<QString> personalId;
    std::optional<QByteArray> avatar;
    // Pack id -> pack, in insertion order.
    QList<std::pair<QString, StickerPackState>> stickerPacks;
    std::optional<QDateTime> lastBackupDate;
    bool backupInProgress = false;

    static UserState initialState() { return {}; }
    UserState setAvatar(std::optional<QByteArray> bytes, QString id) const;
    const StickerPackState *stickerPack(const QString &packId) const;

    bool operator==(const UserState &other) const = default;
};

} // namespace vx
