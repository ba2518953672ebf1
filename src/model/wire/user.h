#pragma once

#include "mappers/json_mapper.h"

#include <QString>

#include <optional>

namespace vx {

// The body that creates an account.
struct RegistrationRequest
{
    QString alias;
    // A version-1 UUID made by the client for the new account.
    QString userId;
    // "Linux", "Windows" or "macOS".
    QString platform;
    QString version;
    QString deviceId;
    // PEM text.
    QString publicKey;
    // PEM text, encrypted with the user id as the password.
    QString privateKey;

    bool operator==(const RegistrationRequest &other) const = default;
};
VX_JSON_MAPPED(RegistrationRequest)

struct RegistrationResponse
{
    QString serverId;

    bool operator==(const RegistrationResponse &other) const = default;
};
VX_JSON_MAPPED(RegistrationResponse)

// The own account, kept as the row "user".
struct User
{
    QString serverId;
    QString userId;
    std::optional<QString> personalId;
    std::optional<QString> avatarRefId;
    std::optional<QString> alias;
    std::optional<QString> publicKey;
    std::optional<QString> privateKey;

    bool operator==(const User &other) const = default;
};
VX_JSON_MAPPED(User)

// Changes the account on the server; what is not changed travels as null.
struct UpdateUserRequest
{
    std::optional<QString> alias;
    std::optional<QString> publicKey;
    // Encrypted with the user id as the password.
    std::optional<QString> privateKey;

    bool operator==(const UpdateUserRequest &other) const = default;
};
VX_JSON_MAPPED(UpdateUserRequest)

} // namespace vx
