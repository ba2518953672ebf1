/*
 * Holds the own account's state as one value, compared field by field. setAvatar returns a changed
 * copy, while stickerPack points into the state it is called on, or is null for an unknown id.
 */
#pragma once

#include "mappers/json_mapper.h"
#include "model/sticker_pack_state.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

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
    // Sets bytes and id together, so that `avatar` and `avatarId` change in one step; absent bytes
    // clear the avatar.
    UserState setAvatar(std::optional<QByteArray> bytes, QString id) const;
    const StickerPackState *stickerPack(const QString &packId) const;

    bool operator==(const UserState &other) const = default;
};

} // namespace vx
