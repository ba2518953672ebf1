// The group chat service: groups, their roles and invitations, complaints and group messages.
// What an operation changes is told to the members it concerns as server messages from the
// group (sender = the group's id); the caller's own client records its act itself, so the
// caller is never told.
#include "test_gateway.h"

#include "utils/clock.h"
#include "utils/uuid.h"

namespace vx::gateway {

namespace {

using Chat = ChatsModel::Chat;

// A request's metadata text as an object, with the member who wrote the message.
Json metadataOf(const Json &request, const QString &sender)
{
    // The metadata arrives as JSON text inside the JSON request. Missing, non-string, unparsable
    // or non-object metadata is dropped without an error and leaves an empty object, so the
    // message still goes out.
    Json metadata = Json::object();
    const auto it = request.find("metadata");
    if (it != request.end() && it->is_string()) {
        try {
            Json parsed = Json::parse(it->get<std::string>());
            if (parsed.is_object())
                metadata = std::move(parsed);
        } catch (const std::exception &) {
        }
    }
    // Set last so that it overrides a "sender" in the caller's own text: {"sender":"x","a":1}
    // written by member m ends up with "a" as 1 and "sender" as m. Receivers need it because the
    // message's own sender is the group.
    metadata["sender"] = sender.toStdString();
    return metadata;
}

GatewayReply badRequest(const QString &why)
{
    return GatewayReply::error(40000, why);
}
GatewayReply forbidden(const QString &why)
{
    return GatewayReply::error(40300, why);
}
GatewayReply notFound(const QString &why)
{
    return GatewayReply::error(40400, why);
}

QStringList without(QStringList ids, const QString &id)
{
    // `ids` is a copy, so the group's own list is untouched when a handler leaves the caller out
    // of the receivers.
    ids.removeAll(id);
    return ids;
}

// Adds the ids not yet in `list`, in order.
void addOnce(QStringList &list, const QStringList &ids)
{
    // `list` grows during the loop, so repeats within `ids` are dropped too: [a] with [b, b, a]
    // gives [a, b].
    for (const QString &id : ids) {
        if (!list.contains(id))
            list << id;
    }
}

void removeAll(QStringList &list, const QStringList &ids)
{
    // Ids not in `list` are passed over, so members can be taken out of `moderators` without
    // asking first whether they were in it.
    for (const QString &id : ids)
        list.removeAll(id);
}

// {"leader", "followers"}, the content of the membership messages.
Json roleChange(const QString &leader, const QStringList &followers)
{
    return Json { { "leader", leader.toStdString() }, { "followers", jsonTexts(followers) } };
}

// The group's answer to creation and change.
Json summary(const Chat &chat)
{
    return Json { { "id", chat.id.toStdString() },
                  { "alias", chat.alias.toStdString() },
                  { "admin", chat.admin.toStdString() },
                  { "avatarRefId",
                    chat.avatarRefId ? Json(chat.avatarRefId->toStdString()) : Json() } };
}

// Gives JSON null both for an absent part and for malformed text. Callers test is_object(), which
// turns either case into a bad request.
Json parsePart(const GatewayRequest &request, const QString &name)
{
    const auto part = request.part(name);
    if (!part)
        return nullptr;
    try {
        return Json::parse(part->data.constBegin(), part->data.constEnd());
    } catch (const std::exception &) {
        return nullptr;
    }
}

// What the {"chatId", "users"} requests share: the group, checked for the caller's rights.
struct UsersRequest
{
    Chat *chat = nullptr;
    QStringList users;
    // Kept whole because the invitation endpoint reads "users" as an object of id to key, and
    // `users` has no room for the keys.
    Json body;
    // When set, it has to be returned before `chat` is used: `chat` is null if the body was no
    // object or the group is unknown.
    std::optional<GatewayReply> refusal;
};

} // namespace

// The handlers finish their checks before they change anything, so a refused request leaves the
// group as it was. The helper lambdas below are locals of this function, which is why the handlers
// capture them by copy: references to them would dangle once it returns.
void TestGateway::installChatEndpoints()
{
    // Queues a server message from the group for each of `receivers`.
    const auto tell = [this](const Chat &chat, const QStringList &receivers, const char *type,
                             const Json &content, Json metadata = Json::object()) {
        for (const QString &receiver : receivers) {
            Json message = { { "sender", chat.id.toStdString() },
                             { "type", type },
                             { "metadata", metadata } };
            // Null content leaves the key out, a string goes as it is, and anything else is sent
            // as JSON text. An object with an empty "avatarRefId" thus arrives as the string
            // {"avatarRefId":""}, which the receiver has to parse again.
            if (!content.is_null())
                message["content"] = content.is_string() ? content : Json(content.dump());
            _model.postMessage(receiver, std::move(message));
        }
    };
    // A new picture in place of the group's old one; false without an "avatar" part.
    const auto storeAvatar = [this](const GatewayRequest &request, Chat &chat) {
        const auto part = request.part(QStringLiteral("avatar"));
        if (!part)
            return false;
        // The old picture has to go before its id is overwritten, as the group holds the id needed
        // to remove it.
        if (chat.avatarRefId)
            _model.removeAvatar(*chat.avatarRefId);
        chat.avatarRefId = _model.storeAvatar(part->data);
        return true;
    };
    // The group of a {"chatId", "users"} body; refused unless the caller may manage it.
    const auto usersRequest = [this](const GatewayRequest &request) {
        UsersRequest parsed;
        const auto body = objectOf(request.body);
        if (!body) {
            parsed.refusal = badRequest(QStringLiteral("No users"));
            return parsed;
        }
        // Copied so that the result does not depend on the local `body`, which ends with this
        // call.
        parsed.body = *body;
        parsed.users = textsOf(body->value("users", Json()));
        parsed.chat = _model.chats().chat(textOf(*body, "chatId"));
        // An unknown group is answered before the rights are looked at, since canManage needs a
        // group to ask.
        if (!parsed.chat)
            parsed.refusal = notFound(QStringLiteral("No such chat"));
        else if (!parsed.chat->canManage(request.serverId))
            parsed.refusal = forbidden(QStringLiteral("Not a moderator"));
        return parsed;
    };

    route("POST", QStringLiteral("/api/server/chat"), [=, this](const GatewayRequest &request) {
        const Json form = parsePart(request, QStringLiteral("chat"));
        // value() yields null for a missing "members", so one test refuses both an absent and a
        // wrongly typed field.
        if (!form.is_object() || !form.value("members", Json()).is_object())
            return badRequest(QStringLiteral("No chat"));
        const Json &members = form["members"];
        // Every member is looked up before the group is created, so one unknown id does not leave
        // a half-made group in the model.
        for (const auto &[member, key] : members.items()) {
            if (!_model.accountByServerId(QString::fromStdString(member)))
                return notFound(QStringLiteral("No such member"));
        }
        Chat &chat = _model.chats().create(request.serverId, textOf(form, "alias"));
        const auto ttl = form.find("meesagesttl");
        // A missing or non-integer value is no error: messagesTtl then stays as create left it.
        if (ttl != form.end() && ttl->is_number_integer())
            chat.messagesTtl = ttl->get<qint64>();
        storeAvatar(request, chat);
        for (const auto &[member, key] : members.items()) {
            const QString id = QString::fromStdString(member);
            // The caller's key is kept as well, but the caller is not invited. With caller a and
            // members {"a":"k1","b":"k2"}, both keys are stored and the invites are [b]. A key
            // that is not a string is stored as an empty one.
            chat.keys.insert(
                id, key.is_string() ? QString::fromStdString(key.get<std::string>()) : QString());
            if (id != request.serverId)
                addOnce(chat.invites, { id });
        }
        // One message per invitee rather than one for all, because each carries that invitee's own
        // key. The list was built without the caller, so nobody needs to be left out here.
        for (const QString &invitee : chat.invites)
            tell(chat, { invitee }, "CHAT_INVITE",
                 Json { { "serverId", request.serverId.toStdString() },
                        { "key", chat.keys.value(invitee).toStdString() } });
        return GatewayReply::ok(summary(chat));
    });

    route("PUT", QStringLiteral("/api/server/chat"), [=, this](const GatewayRequest &request) {
        const Json form = parsePart(request, QStringLiteral("request"));
        if (!form.is_object())
            return badRequest(QStringLiteral("No request"));
        Chat *chat = _model.chats().chat(textOf(form, "id"));
        if (!chat)
            return notFound(QStringLiteral("No such chat"));
        if (!chat->canManage(request.serverId))
            return forbidden(QStringLiteral("Not a moderator"));
        // The mere presence of "admin" makes this a handover, so an unusable value is tested as a
        // member id below instead of being ignored.
        const bool handsOver = form.contains("admin");
        const QString admin = textOf(form, "admin");
        // The right to manage, checked above, is not enough here: the current owner alone can give
        // the group away.
        if (handsOver && request.serverId != chat->admin)
            return forbidden(QStringLiteral("Only the owner hands the chat over"));
        // The new owner must already have joined; an invitee who has not answered does not count
        // unless also a member.
        if (handsOver && !chat->isMember(admin))
            return notFound(QStringLiteral("No such member"));
        // Collects just the fields this request sets, so receivers can tell an untouched field
        // from a changed one. A request with nothing but the id leaves it empty: no message is
        // sent, and the caller still gets the summary.
        Json changes = Json::object();
        if (form.contains("alias")) {
            chat->alias = textOf(form, "alias");
            changes["alias"] = chat->alias.toStdString();
        }
        if (storeAvatar(request, *chat))
            changes["avatarRefId"] = chat->avatarRefId->toStdString();
        if (handsOver) {
            // Only the owner field moves. The former owner stays a member, and the moderators and
            // keys are not changed.
            chat->admin = admin;
            changes["admin"] = admin.toStdString();
            changes["initiator"] = request.serverId.toStdString();
        }
        if (!changes.empty())
            tell(*chat, without(chat->members, request.serverId), "UPDATE_CHAT_OPTIONS", changes);
        return GatewayReply::ok(summary(*chat));
    });

    route("DELETE", QStringLiteral("/api/server/chat/avatar"),
          [=, this](const GatewayRequest &request) {
              // The body is the group's id itself, not an object with a "chatId".
              Chat *chat = _model.chats().chat(bareText(request.body));
              if (!chat)
                  return notFound(QStringLiteral("No such chat"));
              if (!chat->canManage(request.serverId))
                  return forbidden(QStringLiteral("Not a moderator"));
              if (chat->avatarRefId)
                  _model.removeAvatar(*chat->avatarRefId);
              // Follows removeAvatar, which reads the id. Without the reset the group would go on
              // naming a removed picture. A group that had none passes through here too, and its
              // members are still told.
              chat->avatarRefId.reset();
              // An empty id: the picture is gone.
              tell(*chat, without(chat->members, request.serverId), "UPDATE_CHAT_OPTIONS",
                   Json { { "avatarRefId", "" } });
              return GatewayReply::ok();
          });

    route("POST", QStringLiteral("/api/server/chat/invite"),
          [=, this](const GatewayRequest &request) {
              auto parsed = usersRequest(request);
              if (parsed.refusal)
                  return *parsed.refusal;
              // The object form is needed here for the keys. A body without "users" counts as an
              // empty invitation and is answered with ok, while a "users" of another type is
              // refused.
              const Json users = parsed.body.value("users", Json::object());
              if (!users.is_object())
                  return badRequest(QStringLiteral("No users"));
              // A separate pass over all users, so that an unknown one at the end does not leave
              // the earlier ones invited.
              for (const auto &[user, key] : users.items()) {
                  if (!_model.accountByServerId(QString::fromStdString(user)))
                      return notFound(QStringLiteral("No such user"));
              }
              Chat &chat = *parsed.chat;
              QStringList added;
              for (const auto &[user, key] : users.items()) {
                  const QString id = QString::fromStdString(user);
                  // Members are passed over without an error, and the key they already have is not
                  // replaced.
                  if (chat.isMember(id))
                      continue;
                  // Has to be asked before addOnce, after which everyone would count as invited.
                  // With invites [b] and a request for b and c, both get CHAT_INVITE, but `added`
                  // is just [c].
                  if (!chat.isInvited(id))
                      added << id;
                  addOnce(chat.invites, { id });
                  chat.keys.insert(id,
                                   key.is_string() ? QString::fromStdString(key.get<std::string>())
                                                   : QString());
                  // A repeated invitation carries the key again.
                  tell(chat, { id }, "CHAT_INVITE",
                       Json { { "serverId", request.serverId.toStdString() },
                              { "key", chat.keys.value(id).toStdString() } });
              }
              // The other members hear about new invitees only, so repeating an invitation does
              // not announce it to them again.
              if (!added.isEmpty())
                  tell(chat, without(chat.members, request.serverId), "CHAT_ADD_USER",
                       roleChange(request.serverId, added));
              return GatewayReply::ok();
          });

    route("DELETE", QStringLiteral("/api/server/chat/invite"),
          [=, this](const GatewayRequest &request) {
              auto parsed = usersRequest(request);
              if (parsed.refusal)
                  return *parsed.refusal;
              Chat &chat = *parsed.chat;
              QStringList withdrawn;
              for (const QString &id : parsed.users) {
                  // Ids without a pending invitation are skipped, not refused. A member named here
                  // therefore keeps both membership and key.
                  if (chat.isInvited(id))
                      withdrawn << id;
              }
              if (withdrawn.isEmpty())
                  return GatewayReply::ok();
              removeAll(chat.invites, withdrawn);
              for (const QString &id : withdrawn) {
                  chat.keys.remove(id);
                  // First follower = the invitee: its client drops the pending group.
                  tell(chat, { id }, "CHAT_INVITE_REJECT",
                       Json { { "followers", jsonTexts({ id }) } });
              }
              // The members get one message with the whole list, whereas each invitee was told of
              // its own id. Withdrawing b and c sends [b] to b, [c] to c and [b, c] to the
              // members.
              tell(chat, without(chat.members, request.serverId), "CHAT_INVITE_REJECT",
                   Json { { "followers", jsonTexts(withdrawn) } });
              return GatewayReply::ok();
          });

    const auto changeModerators = [=, this](const GatewayRequest &request, bool add) {
        auto parsed = usersRequest(request);
        if (parsed.refusal)
            return *parsed.refusal;
        Chat &chat = *parsed.chat;
        // Applies to removal as well as to adding, and to the whole list before any change: one id
        // that is not a member refuses the request.
        for (const QString &id : parsed.users) {
            if (!chat.isMember(id))
                return notFound(QStringLiteral("No such member"));
        }
        if (parsed.users.isEmpty())
            return GatewayReply::ok();
        // Adding a present moderator or removing an absent one changes nothing and is no error.
        // The message below still names all the requested ids.
        if (add)
            addOnce(chat.moderators, parsed.users);
        else
            removeAll(chat.moderators, parsed.users);
        tell(chat, without(chat.members, request.serverId),
             add ? "CHAT_ADD_MODER" : "CHAT_DEL_MODER", roleChange(request.serverId, parsed.users));
        return GatewayReply::ok();
    };
    route("POST", QStringLiteral("/api/server/chat/moderator"),
          [=, this](const GatewayRequest &request) { return changeModerators(request, true); });
    route("DELETE", QStringLiteral("/api/server/chat/moderator"),
          [=, this](const GatewayRequest &request) { return changeModerators(request, false); });

    route("DELETE", QStringLiteral("/api/server/chat/member"),
          [=, this](const GatewayRequest &request) {
              const auto body = objectOf(request.body);
              if (!body)
                  return badRequest(QStringLiteral("No users"));
              Chat *chat = _model.chats().chat(textOf(*body, "chatId"));
              if (!chat)
                  return notFound(QStringLiteral("No such chat"));
              const QStringList users = textsOf(body->value("users", Json()));
              const QString caller = request.serverId;
              // A list of exactly the caller means leaving, which needs no right to manage. For
              // caller a, ["a"] leaves, ["a","b"] is refused further down, and ["b"] goes through
              // the checks for removing others.
              if (users == QStringList { caller }) {
                  // Leaving.
                  if (!chat->isMember(caller))
                      return notFound(QStringLiteral("Not a member"));
                  if (caller == chat->admin)
                      return forbidden(
                          QStringLiteral("The owner deletes the chat or hands it over"));
                  // Done before the message, so `members` no longer holds the caller and can serve
                  // as the receivers unfiltered.
                  removeAll(chat->members, users);
                  // The role goes with the membership: accepting a later invitation does not bring
                  // it back.
                  removeAll(chat->moderators, users);
                  chat->keys.remove(caller);
                  tell(*chat, chat->members, "CHAT_DEL_USER", roleChange(caller, users));
                  return GatewayReply::ok();
              }
              if (users.contains(caller))
                  return badRequest(QStringLiteral("Leave alone"));
              if (!chat->canManage(caller))
                  return forbidden(QStringLiteral("Not a moderator"));
              // The checks cover the whole list before anyone is removed. If a moderator names a
              // plain member and another moderator, the request is refused and the plain member
              // stays too.
              for (const QString &id : users) {
                  if (!chat->isMember(id))
                      return notFound(QStringLiteral("No such member"));
                  // Only the owner removes moderators; nobody removes the owner.
                  if (id == chat->admin || (chat->moderators.contains(id) && caller != chat->admin))
                      return forbidden(QStringLiteral("Not below the caller"));
              }
              removeAll(chat->members, users);
              removeAll(chat->moderators, users);
              for (const QString &id : users)
                  chat->keys.remove(id);
              // The removed are no longer in `members`, so they are appended to be told as well.
              // With members [a, b, c] and a removing c, the receivers are [b, c].
              tell(*chat, without(chat->members, caller) + users, "CHAT_DEL_USER",
                   roleChange(caller, users));
              return GatewayReply::ok();
          });

    route("POST", QStringLiteral("/api/server/chat/accept"),
          [=, this](const GatewayRequest &request) {
              const auto body = objectOf(request.body);
              // Without a body the type is empty and matches neither answer, so the request is
              // refused below before `*body` is read.
              const QString type = body ? textOf(*body, "type") : QString();
              const bool accept = type == QLatin1String("CHAT_INVITE_ACCEPT");
              if (!accept && type != QLatin1String("CHAT_INVITE_REJECT"))
                  return badRequest(QStringLiteral("No answer"));
              Chat *chat = _model.chats().chat(textOf(*body, "receiver"));
              if (!chat)
                  return notFound(QStringLiteral("No such chat"));
              const QString caller = request.serverId;
              // Accepting again is answered with ok and changes nothing. This must precede the
              // invitation check, because the first acceptance used the invitation up.
              if (accept && chat->isMember(caller))
                  return GatewayReply::ok();
              // A withdrawn invitation is as gone as the chat.
              if (!chat->isInvited(caller))
                  return notFound(QStringLiteral("No invitation"));
              chat->invites.removeAll(caller);
              if (accept) {
                  // Copied before the caller joins, so that the newcomer is not told of its own
                  // arrival. The key stored with the invitation stays in place.
                  const QStringList earlier = chat->members;
                  chat->members << caller;
                  tell(*chat, earlier, "CHAT_JOIN_USER",
                       Json { { "followers", jsonTexts({ caller }) } });
              } else {
                  // The key was stored for the invitation and has no further use once that is
                  // declined.
                  chat->keys.remove(caller);
                  tell(*chat, chat->members, "CHAT_INVITE_REJECT",
                       Json { { "followers", jsonTexts({ caller }) } });
              }
              return GatewayReply::ok();
          });

    route("POST", QStringLiteral("/api/server/complaint/chat"),
          [this](const GatewayRequest &request) {
              const auto body = objectOf(request.body);
              if (!body)
                  return badRequest(QStringLiteral("No complaint"));
              const QString chatId = textOf(*body, "chatId");
              // A complaint names a group or a person.
              if (!_model.chats().chat(chatId) && !_model.accountByServerId(chatId))
                  return notFound(QStringLiteral("No such chat"));
              // The complaint is only recorded, as caller, subject and reason; neither the group
              // nor the person is told.
              _model.chats().addComplaint({ request.serverId, chatId, textOf(*body, "reason") });
              return GatewayReply::ok();
          });

    // The group of a group message request, when the caller is one of its members.
    const auto memberChat = [this](const QString &chatId, const QString &caller,
                                   std::optional<GatewayReply> *refusal) -> Chat * {
        Chat *chat = _model.chats().chat(chatId);
        if (!chat)
            *refusal = notFound(QStringLiteral("No such chat"));
        else if (!chat->isMember(caller))
            *refusal = forbidden(QStringLiteral("Not a member"));
        // Decides by `refusal`, not by `chat`, so callers must pass in an empty one: a refusal
        // left from an earlier call would turn a good lookup into null.
        return *refusal ? nullptr : chat;
    };

    route("POST", QStringLiteral("/api/server/chat/message/list"),
          [=, this](const GatewayRequest &request) {
              const auto body = objectOf(request.body);
              if (!body)
                  return badRequest(QStringLiteral("No messages"));
              std::optional<GatewayReply> refusal;
              // The body maps group ids to messages. This pass checks every entry and sends
              // nothing, so a bad entry late in the batch does not leave earlier groups with a
              // message the caller was told had failed.
              for (const auto &[chatId, message] : body->items()) {
                  if (!memberChat(QString::fromStdString(chatId), request.serverId, &refusal))
                      return *refusal;
                  if (!message.is_object())
                      return badRequest(QStringLiteral("No message"));
              }
              Json answers = Json::array();
              for (const auto &[chatId, message] : body->items()) {
                  // Dereferenced without a check because the first pass accepted the same id for
                  // the same caller and left `refusal` empty.
                  const Chat &chat
                      = *memberChat(QString::fromStdString(chatId), request.serverId, &refusal);
                  // One id for the group message, in every member's queue.
                  Json posted = { { "id", uuidV1().toStdString() },
                                  { "sender", chat.id.toStdString() },
                                  { "type", "CHAT_MESSAGE" },
                                  { "content", message.value("content", Json()) },
                                  { "metadata", metadataOf(message, request.serverId) },
                                  { "receiveStatus", "SENT" },
                                  { "createDate", Clock::instance().nowMs() } };
                  // Passed on only when given, so receivers see a missing key instead of a null.
                  if (message.contains("userTime"))
                      posted["userTime"] = message["userTime"];
                  // The queues get copies, as `posted` is read again for the answer. A caller
                  // writing to two groups of three members each queues four messages and gets two
                  // answers.
                  for (const QString &member : without(chat.members, request.serverId))
                      _model.postMessage(member, posted);
                  // Returns the caller's "pendingId", or null without one, beside the id and date
                  // the members received, so the caller can match each answer to what it sent.
                  answers.push_back({ { "id", posted["id"] },
                                      { "pendingId", message.value("pendingId", Json()) },
                                      { "createDate", posted["createDate"] } });
              }
              return GatewayReply::ok(answers);
          });

    route("POST", QStringLiteral("/api/server/chat/message"),
          [=, this](const GatewayRequest &request) {
              const auto body = objectOf(request.body);
              // The order matters: the type is read only once the body is known to be an object.
              // Any type other than an edit is refused.
              if (!body || textOf(*body, "type") != QLatin1String("CHAT_MESSAGE_EDIT"))
                  return badRequest(QStringLiteral("No edit"));
              std::optional<GatewayReply> refusal;
              const Chat *chat = memberChat(textOf(*body, "receiver"), request.serverId, &refusal);
              if (!chat)
                  return *refusal;
              // Unlike a new message, an edit is given no id, date or receive status here.
              Json posted = { { "sender", chat->id.toStdString() },
                              { "type", "CHAT_MESSAGE_EDIT" },
                              { "content", body->value("content", Json()) },
                              { "metadata", metadataOf(*body, request.serverId) } };
              if (body->contains("userTime"))
                  posted["userTime"] = (*body)["userTime"];
              for (const QString &member : without(chat->members, request.serverId))
                  _model.postMessage(member, posted);
              return GatewayReply::ok();
          });

    route("DELETE", QStringLiteral("/api/server/chat/message"),
          [=, this](const GatewayRequest &request) {
              const auto body = objectOf(request.body);
              if (!body)
                  return badRequest(QStringLiteral("No message ids"));
              std::optional<GatewayReply> refusal;
              const Chat *chat = memberChat(textOf(*body, "chatId"), request.serverId, &refusal);
              if (!chat)
                  return *refusal;
              // tell turns the id array into text, so two ids arrive as the string ["m1","m2"].
              // The metadata names the member who deleted, because the message's sender is the
              // group.
              tell(*chat, without(chat->members, request.serverId), "CHAT_MESSAGE_DELETE",
                   jsonTexts(textsOf(body->value("parentIds", Json()))),
                   Json { { "sender", request.serverId.toStdString() } });
              return GatewayReply::ok();
          });

    // Last: "{id}" would also take the named sub-paths above.
    route("GET", QStringLiteral("/api/server/chat/{id}"), [this](const GatewayRequest &request) {
        const Chat *chat = _model.chats().chat(request.params.value(QStringLiteral("id")));
        if (!chat)
            return notFound(QStringLiteral("No such chat"));
        // Invitees read the group before they answer.
        if (!chat->isMember(request.serverId) && !chat->isInvited(request.serverId))
            return forbidden(QStringLiteral("Not a member"));
        return GatewayReply::ok(chat->info());
    });

    route("DELETE", QStringLiteral("/api/server/chat/{id}"),
          [=, this](const GatewayRequest &request) {
              const QString id = request.params.value(QStringLiteral("id"));
              const Chat *chat = _model.chats().chat(id);
              if (!chat)
                  return notFound(QStringLiteral("No such chat"));
              // Stricter than canManage: moderators may change the group but not delete it.
              if (chat->admin != request.serverId)
                  return forbidden(QStringLiteral("Only the owner deletes the chat"));
              // Has to come before the removal, which ends the group whose lists and id are read
              // here. Invitees are told too, as their pending invitation goes with the group. The
              // null content leaves "content" out of the message.
              tell(*chat, without(chat->members + chat->invites, request.serverId), "CHAT_DELETE",
                   nullptr);
              _model.chats().remove(id);
              return GatewayReply::ok();
          });
}

} // namespace vx::gateway
