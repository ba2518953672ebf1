/*
 * Takes a group from a service answer and turns it either into JSON for display as text or into a
 * contact row for storage. The contact row has no fields for the member lists, the admin or the
 * avatar id, so these travel inside its info document.
 */
#include "model/dto/chat_do.h"

#include "model/contact_color.h"
#include "model/dto/contact_do.h"
#include "model/model_enums.h"
#include "model/wire/chats.h"

namespace vx {

ChatDO ChatDO::fromResponse(const ChatInfoResponse &response)
{
    ChatDO chat;
    chat.serverId = response.id;
    chat.admin = response.admin;
    chat.alias = response.alias;
    // Without a date the field stays none, rather than becoming the epoch.
    if (response.createDate) {
        chat.createDate = DateTimeConverter::localFromMSecs(*response.createDate);
    }
    chat.members = response.members;
    chat.moderators = response.moderators;
    chat.invites = response.invites;
    chat.avatarRefId = response.avatarId;
    return chat;
}

Json ChatDO::toMap() const
{
    Json map = Json::object();
    map["chatId"] = json::write(serverId);
    map["admin"] = json::write(admin);
    map["alias"] = json::write(alias);
    map["createDate"] = json::write(createDate);
    map["moderators"] = json::write(moderators);
    map["members"] = json::write(members);
    map["invites"] = json::write(invites);
    // Starts as JSON null, so a missing avatar is written as null while an avatar of zero bytes is
    // written as an empty list.
    Json bytes;
    if (avatar) {
        bytes = Json::array();
        for (char byte : *avatar) {
            bytes.push_back(int(static_cast<unsigned char>(byte)));
        }
    }
    map["avatar"] = std::move(bytes);
    return map;
}

QString ChatDO::toString() const
{
    return json::text(toMap());
}

ContactDO ChatDO::toContact(const Json &extraInfo) const
{
    Json info = Json::object();
    info["invites"] = json::write(invites);
    info["moderators"] = json::write(moderators);
    info["members"] = json::write(members);
    info["admin"] = json::write(admin);
    info["avatarId"] = json::write(avatarRefId);
    // Merged after the group's own keys so that the caller's values win. Anything but an object,
    // such as JSON null, is ignored.
    if (extraInfo.is_object()) {
        for (const auto &[key, value] : extraInfo.items()) {
            info[key] = value;
        }
    }
    ContactDO contact;
    contact.serverId = serverId;
    contact.alias = alias;
    contact.type = enumText(ContactType::GROUP);
    // Drawn anew on each call, so converting the same group twice can give two colours.
    contact.color = contactColorText(randomContactColor());
    contact.avatar = avatar;
    // Encodes the document to text at once; keys added to the local object after this would not
    // reach the contact.
    contact.setInfo(info);
    return contact;
}

} // namespace vx
