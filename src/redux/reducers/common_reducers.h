#pragma once

#include "redux/reducer.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// Reducers of the own account, the app-wide values and the highlights: each changes one or two
// fields of one slice.

struct SetUserReducer : UserReducer
{
    UserState user;
    std::optional<UserState> reduce() const;
};

struct UpdateUserAliasReducer : UserReducer
{
    QString alias;
    std::optional<UserState> reduce() const;
};

struct UpdatePersonalIdReducer : UserReducer
{
    std::optional<QString> personalId;
    std::optional<UserState> reduce() const;
};

struct UpdateAvatarReducer : UserReducer
{
    std::optional<QByteArray> avatar;
    QString avatarId;
    std::optional<UserState> reduce() const;
};

struct UpdateStickersReducer : UserReducer
{
    QList<std::pair<QString, StickerPackState>> packs;
    std::optional<UserState> reduce() const;
};

// Adds the ids not yet in the pack (a new pack leads with its first id); an empty list for a new
// pack changes nothing.
struct AddStickersReducer : UserReducer
{
    QString packId;
    QStringList stickers;
    std::optional<UserState> reduce() const;
};

struct SetLastBackupDateReducer : UserReducer
{
    std::optional<QDateTime> date;
    std::optional<UserState> reduce() const;
};

struct SetBackupInProgressReducer : UserReducer
{
    bool inProgress;
    std::optional<UserState> reduce() const;
};

struct SetConnectionStatusReducer : CommonReducer
{
    ConnectionStatus status;
    std::optional<CommonState> reduce() const;
};

struct SetSuspendingStatusReducer : CommonReducer
{
    bool isSuspended;
    std::optional<CommonState> reduce() const;
};

// Plays only when both the id and the path are given.
struct StartPlayerReducer : CommonReducer
{
    QString audioId;
    QString audioPath;
    std::optional<CommonState> reduce() const;
};

struct StopPlayerReducer : CommonReducer
{
    std::optional<CommonState> reduce() const;
};

struct PauseResumePlayerReducer : CommonReducer
{
    std::optional<CommonState> reduce() const;
};

// Missing call settings take the built-in ones.
struct SetConfigReducer : CommonReducer
{
    std::optional<Config> config;
    std::optional<CommonState> reduce() const;
};

// From the map of the service row "layout"; nothing without "navPanelWidth".
struct UpdateLayoutSettingsReducer : CommonReducer
{
    Json layout;
    std::optional<CommonState> reduce() const;
};

// Makes every connector rebuild.
struct IncrementForceRepaintCounter : CommonReducer
{
    std::optional<CommonState> reduce() const;
};

struct SetUpdateReadyReducer : CommonReducer
{
    bool isUpdateReady;
    bool dismissUpdates;
    std::optional<CommonState> reduce() const;
};

struct SetGlobalSearchString : CommonReducer
{
    QString text;
    std::optional<CommonState> reduce() const;
};

struct SetHighlightReducer : HighlightReducer
{
    QStringList ids;
    std::optional<HighlightState> reduce() const;
};

struct DeleteHighlightItemReducer : HighlightReducer
{
    QString id;
    std::optional<HighlightState> reduce() const;
};

} // namespace vx
