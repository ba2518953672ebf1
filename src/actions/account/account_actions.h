#pragma once

#include "model/wire/contacts.h"
#include "model/wire/user.h"
#include "redux/reducer.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vx {

// The own account on the service, in the row "user" and in the user slice, kept in step. None
// of these actions shows a notice; failures of requests are logged under the action's name.

// After an authorization: fetches the own account, takes over a changed personal id and starts
// the key check (CheckAccountKeysAction) without waiting for it.
struct ActualizeAccountDataAction : Action
{
    // The account as the row "user" holds it.
    User user;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Makes sure an RSA key pair exists both in the row "user" and on the service. The service
// keeps the private key encrypted under the account's user id:
// - no local pair, none on the service: a new 2048-bit pair is uploaded and stored locally
//   only when the service took it;
// - no local pair, one on the service (a restore on another machine): the service's pair is
//   stored, nothing is sent;
// - a local pair, the service without the private key: the private key is uploaded.
// A refusal as forbidden logs "RSA key pair is immutable" and changes nothing.
struct CheckAccountKeysAction : Action
{
    User user;
    ContactInfoResponse server;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Stores a new personal id (row, state and the settings item that shows it); none: nothing.
struct UpdatePersonalIdAction : Action
{
    std::optional<QString> personalId;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Renames the account on the service, then locally. A refusal changes nothing.
struct UpdateUserAliasAction : Action
{
    QString alias;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Sets a new own avatar, told to the persons and invitations of the contacts list; keeps the
// history of the last three own avatars in the application's folder. A failed upload changes
// nothing (the store logs it).
struct UploadUserAvatarAction : Action
{
    QByteArray avatar;
    // Where the new history file goes; none or empty: no file.
    std::optional<QString> path;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Removes the own avatar, told to every contact; `path` is the removed avatar's history file.
struct DeleteUserAvatarAction : Action
{
    std::optional<QString> path;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Takes over the own avatar changed on another device or kept by a backup. The picture is
// downloaded first: the row, the history and the state change only once it arrived, so a failed
// download keeps the old avatar (the store logs the failure). An absent or empty id clears it.
struct ActualizeOwnAvatar : Action
{
    std::optional<QString> avatarId;
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
