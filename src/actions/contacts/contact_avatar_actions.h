#pragma once

#include "redux/reducer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vx {

// Applies a contact's avatar as the service reports it: the avatar id and the downloaded
// picture go into the row, the store and the cache ("<id>.jpg"), and the picture of the
// replaced avatar id leaves the cache. A chat with a picture of the user's own keeps it, also
// one the user chose while the service's picture downloaded.
struct UpdateAvatarAction : Action
{
    QString serverId;
    // None: the contact has no avatar any more (unless `storedAvatar`).
    std::optional<QString> avatarId;
    // Downloads the avatar of the id already stored in the row instead.
    bool storedAvatar = false;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Records a new avatar id without downloading it.
struct UpdateAvatarIdAction : Action
{
    QString serverId;
    QString avatarId;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Writes the stored pictures of the contacts (each with an info "avatarId") into the cache and
// calls back with the ids of those that had one. Never asks the service.
struct CacheAvatarsAction : Action
{
    QList<ContactState> contacts;
    std::function<void(QStringList)> onComplete;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Puts the contact's stored picture into the store.
struct LoadContactAvatarAction : Action
{
    ContactState contact;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Makes sure the store knows the users (server or personal ids): unknown ones are fetched and
// stored as TEMPORARY contacts, known ones get their missing picture downloaded. The work runs
// in the download manager's queue, one task per id.
struct LoadTemporaryContactAction : Action
{
    QStringList ids;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Refreshes a contact's personal id from the service; an unchanged one writes nothing.
struct ActualizeContactPersonalIdAction : Action
{
    QString serverId;
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
