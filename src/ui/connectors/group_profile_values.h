/*
 * Reads loosely typed JSON fields of a group into plain values, and packs such values for the
 * views and for the service. A field of an unexpected type is treated as absent or false instead
 * of raising an error, so callers need no type checks of their own.
 */
#pragma once

// What the group profile's files share: readings of a group's stored documents.
#include "model/dto/chat_do.h"
#include "redux/state/contact_state.h"
#include "ui/connectors/group_members.h"

#include <QVariantMap>

#include <optional>

namespace vx::group_values {

inline std::optional<qint64> secondsOf(const Json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    // A fractional number is cut toward zero: 90.7 gives 90.
    if (value.is_number())
        return qint64(value.get<double>());
    return std::nullopt;
}

inline bool optionOf(const ContactState &contact, const char *key)
{
    const Json value = contact.getOptionsOrDefault(key, false);
    // Only a JSON true counts; the number 1 or the text "true" gives false.
    return value.is_boolean() && value.get<bool>();
}

inline std::optional<QString> infoText(const ContactState &contact, const char *key)
{
    const Json value = contact.getInfoOrDefault(key);
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return std::nullopt;
}

inline QVariantMap button(const QString &command, const QString &icon, const QString &title = {})
{
    return { { QStringLiteral("command"), command },
             { QStringLiteral("icon"), icon },
             { QStringLiteral("title"), title } };
}

// The group as the service's update takes it.
inline ChatDO chatModelOf(const ContactState &group, QString alias,
                          std::optional<QByteArray> avatar)
{
    // Alias and avatar come from the caller, so edited values can be sent, while the rest is taken
    // from the stored group unchanged.
    ChatDO chat;
    chat.serverId = group.serverId;
    chat.admin = infoText(group, "admin");
    chat.alias = std::move(alias);
    chat.members = groupInfoList(group, "members");
    chat.moderators = groupInfoList(group, "moderators");
    chat.invites = groupInfoList(group, "invites");
    chat.avatarRefId = infoText(group, "avatarId");
    chat.avatar = std::move(avatar);
    return chat;
}

} // namespace vx::group_values
