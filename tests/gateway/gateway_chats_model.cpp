/*
 * Creates group chats, finds them by id and turns one into the JSON the gateway answers with. The
 * chats live in one hash, and callers change them through the reference or pointer they are given,
 * which holds only until the hash changes.
 */
#include "gateway_chats_model.h"

#include "utils/clock.h"
#include "utils/uuid.h"

namespace vx::gateway {

Json ChatsModel::Chat::info() const
{
    // Unset optional values are written as null, not left out; `keys` is not part of the answer.
    return Json { { "id", id.toStdString() },
                  { "admin", admin.toStdString() },
                  { "alias", alias.toStdString() },
                  { "avatarRefId", avatarRefId ? Json(avatarRefId->toStdString()) : Json() },
                  { "createDate", createDateMs },
                  { "messagesttl", messagesTtl ? Json(*messagesTtl) : Json() },
                  { "members", jsonTexts(members) },
                  { "moderators", jsonTexts(moderators) },
                  { "invites", jsonTexts(invites) } };
}

ChatsModel::Chat &ChatsModel::create(const QString &admin, const QString &alias)
{
    Chat chat;
    chat.id = uuidV1();
    chat.alias = alias;
    chat.admin = admin;
    chat.members = { admin };
    chat.createDateMs = Clock::instance().nowMs();
    // The id is copied out first, so the key does not depend on the chat that is handed over in
    // the same call.
    const QString id = chat.id;
    return *_chats.insert(id, std::move(chat));
}

ChatsModel::Chat *ChatsModel::chat(const QString &id)
{
    auto it = _chats.find(id);
    return it == _chats.end() ? nullptr : &*it;
}

} // namespace vx::gateway
