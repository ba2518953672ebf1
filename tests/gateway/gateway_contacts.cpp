// The contacts service: invitations, deleting, blocking, muting and online status.
#include "test_gateway.h"

#include "utils/clock.h"

#include <QUrl>

namespace vx::gateway {

namespace {

using BadRequest = std::invalid_argument;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// The receivers of an invitation request, server id to text, in order.
QList<QPair<QString, QString>> inviteReceivers(const GatewayRequest &request)
{
    // The body is kept in a local because `receivers` is an iterator into it.
    const Json body = request.json();
    // `find` is asked only of an object. For any other body the end iterator stands in, and the
    // check below tests the body's type before it looks at the iterator.
    const auto receivers = body.is_object() ? body.find("receivers") : body.end();
    if (!body.is_object() || receivers == body.end() || !receivers->is_object())
        throw BadRequest("no receivers");
    // The entries are collected in full before the handler sees them, so one bad value refuses the
    // request before any invitation is touched. An empty object is no error and gives an empty
    // list.
    QList<QPair<QString, QString>> entries;
    for (const auto &[id, value] : receivers->items()) {
        if (!value.is_string())
            throw BadRequest("a receiver's value is no text");
        entries.append(
            { QString::fromStdString(id), QString::fromStdString(value.get<std::string>()) });
    }
    return entries;
}

// The request's metadata text as the object a server message carries.
Json inviteMetadata(const GatewayRequest &request)
{
    // The metadata arrives as JSON text inside the JSON body, so it needs a second parse.
    const QString text = textOf(request.json(), "metadata");
    // With exceptions off, broken text gives a discarded value, which is no object. Text such as
    // "[1]" or "abc" therefore ends as {} and does not fail the request.
    const Json metadata = Json::parse(text.toStdString(), nullptr, false);
    return metadata.is_object() ? metadata : Json::object();
}

// A body that must be a JSON list of texts.
QStringList idsOfBody(const GatewayRequest &request)
{
    const Json body = request.json();
    if (!body.is_array())
        throw BadRequest("the body is no list");
    // One id that is no text refuses the whole list, so handlers never work on part of a body. An
    // empty list passes and gives no ids.
    for (const Json &id : body) {
        if (!id.is_string())
            throw BadRequest("an id is no text");
    }
    return textsOf(body);
}

// The ids of the last path segment, split at "," before decoding so an id holding an encoded
// "," stays whole.
QStringList idsOfPath(const GatewayRequest &request)
{
    // The raw path is used because decoding first would turn "%2C" into a separator: ".../a,b%2Cc"
    // gives the two ids "a" and "b,c".
    const QByteArray raw = request.rawPath.mid(request.rawPath.lastIndexOf('/') + 1);
    QStringList ids;
    for (const QByteArray &piece : raw.split(',')) {
        // Empty pieces are dropped, so "a,,b" gives two ids and a path ending in "/" gives none.
        if (!piece.isEmpty())
            ids << QUrl::fromPercentEncoding(piece);
    }
    return ids;
}

// Runs a handler, answering 40000 for a body it cannot use.
GatewayReply guarded(const std::function<GatewayReply()> &handler)
{
    // Only the two kinds of exception below become an answer; others pass through. Nothing a
    // handler did before it threw is undone, which is why the handlers check their whole input
    // before they change the model.
    try {
        return handler();
    } catch (const BadRequest &e) {
        return GatewayReply::error(40000, QString::fromUtf8(e.what()));
    } catch (const Json::exception &e) {
        return GatewayReply::error(40000, QString::fromUtf8(e.what()));
    }
}

} // namespace

// Registers the routes of the contacts service. A handler reads its request, changes the shared
// ContactsModel and, where others are concerned, posts messages to their queues through `_model`.
// The handlers capture `this`, so the gateway must live as long as its routes can be called.
// Helpers that are local to this method are captured by value, since they are gone once it
// returns.
void TestGateway::installContactsEndpoints()
{
    // What the caller did, posted to its own queue for its other devices.
    const auto tellOwnDevices = [this](const QString &caller, const char *type,
                                       const Json &content) {
        // The content is dumped to text, so a list of ids travels as a JSON string that the reader
        // has to parse again.
        _model.postMessage(
            caller,
            Json { { "sender", utf8(caller) }, { "type", type }, { "content", content.dump() } });
    };

    // The answer lists the receivers that did not get the invitation.
    route("POST", QStringLiteral("/api/server/contacts/invite"),
          [this](const GatewayRequest &request) {
              return guarded([&] {
                  // Both are read before the loop, so an unusable body is refused before the first
                  // invitation is stored or sent.
                  const auto receivers = inviteReceivers(request);
                  const Json metadata = inviteMetadata(request);
                  auto &contacts = _model.contacts();
                  QStringList undelivered;
                  for (const auto &[receiver, content] : receivers) {
                      // The block is looked up in the receiver's list, not the caller's: when B
                      // has blocked A, A's invitation to B comes back as ["B"]. The same answer is
                      // given for an unknown account and for the caller's own id, so the caller
                      // cannot tell the three cases apart.
                      if (receiver == request.serverId || !_model.accountByServerId(receiver)
                          || contacts.isBlocked(receiver, request.serverId)) {
                          undelivered << receiver;
                          continue;
                      }
                      // Inviting the same receiver again leaves a single pending invitation, but
                      // the message below is posted each time.
                      contacts.addInvitation(request.serverId, receiver);
                      const Json invitation { { "sender", utf8(request.serverId) },
                                              { "type", "INVITE" },
                                              { "content", utf8(content) },
                                              { "metadata", metadata } };
                      _model.postMessage(receiver, invitation);
                      // The inviter's other devices take the key from "syncInviteId".
                      _model.postOwnCopy(request.serverId, receiver, invitation);
                  }
                  return GatewayReply::ok(jsonTexts(undelivered));
              });
          });

    // The answer lists the inviters whose invitation was not there to accept.
    route("POST", QStringLiteral("/api/server/contacts/accept"),
          [this](const GatewayRequest &request) {
              return guarded([&] {
                  const auto receivers = inviteReceivers(request);
                  const Json metadata = inviteMetadata(request);
                  auto &contacts = _model.contacts();
                  QStringList notAccepted;
                  for (const auto &[inviter, content] : receivers) {
                      // The inviter comes first in the pair, so this finds only invitations made
                      // to the caller. An account cannot accept an invitation that it sent itself.
                      if (!contacts.hasInvitation(inviter, request.serverId)) {
                          notAccepted << inviter;
                          continue;
                      }
                      // This clears both directions: when the two had invited each other, one
                      // acceptance settles both invitations. It has to come after the check above,
                      // which would otherwise find nothing.
                      contacts.dropInvitations(inviter, request.serverId);
                      contacts.makeContacts(inviter, request.serverId);
                      const Json acceptance { { "sender", utf8(request.serverId) },
                                              { "type", "INVITE_ACCEPT" },
                                              { "content", utf8(content) },
                                              { "metadata", metadata } };
                      _model.postMessage(inviter, acceptance);
                      _model.postOwnCopy(request.serverId, inviter, acceptance);
                  }
                  return GatewayReply::ok(jsonTexts(notAccepted));
              });
          });

    // Either side may end a pending invitation: the invitee declines, the inviter withdraws.
    route("POST", QStringLiteral("/api/server/contacts/reject"),
          [this](const GatewayRequest &request) {
              return guarded([&] {
                  // Only the keys matter here, but the values must still be texts, or the request
                  // is answered with 40000.
                  const auto receivers = inviteReceivers(request);
                  const Json metadata = inviteMetadata(request);
                  // Someone without a pending invitation is passed over without an error. The
                  // message goes out only when something was dropped, so a repeated rejection is
                  // not announced twice.
                  for (const auto &[other, content] : receivers) {
                      Q_UNUSED(content)
                      if (_model.contacts().dropInvitations(other, request.serverId))
                          _model.postMessage(other,
                                             Json { { "sender", utf8(request.serverId) },
                                                    { "type", "INVITE_REJECT" },
                                                    { "metadata", metadata } });
                  }
                  return GatewayReply::ok();
              });
          });

    // Ends the contact with each listed id and any invitation pending between the two, in either
    // direction.
    route("DELETE", QStringLiteral("/api/server/contacts"),
          [this, tellOwnDevices](const GatewayRequest &request) {
              return guarded([&] {
                  const QStringList ids = idsOfBody(request);
                  auto &contacts = _model.contacts();
                  for (const QString &id : ids) {
                      // Both results are taken before they are combined. Joining the calls
                      // themselves with `||` would skip the second one whenever the first returned
                      // true, and leave the invitation pending.
                      const bool wasContact = contacts.removeContacts(request.serverId, id);
                      const bool wasInvited = contacts.dropInvitations(request.serverId, id);
                      // The other side hears of it only when something really ended; an id listed
                      // twice has nothing left to remove the second time.
                      if (wasContact || wasInvited)
                          _model.postMessage(
                              id,
                              Json { { "sender", utf8(request.serverId) },
                                     { "type", "CONTACT_DELETE" },
                                     { "content", jsonTexts({ request.serverId }).dump() } });
                  }
                  // The caller's own devices get the full list, including ids for which there was
                  // nothing to remove.
                  if (!ids.isEmpty())
                      tellOwnDevices(request.serverId, "CONTACT_DELETE", jsonTexts(ids));
                  return GatewayReply::ok();
              });
          });

    route("POST", QStringLiteral("/api/server/contacts/restriction"),
          [this, tellOwnDevices](const GatewayRequest &request) {
              return guarded([&] {
                  const QStringList ids = idsOfBody(request);
                  // All ids are checked in a loop of their own before the first one is blocked. A
                  // list of a valid id followed by the caller's own id therefore blocks nobody.
                  for (const QString &id : ids) {
                      if (id == request.serverId)
                          throw BadRequest("an account cannot block itself");
                      if (!_model.accountByServerId(id))
                          return GatewayReply::error(40400, QStringLiteral("No such user"));
                  }
                  auto &contacts = _model.contacts();
                  for (const QString &id : ids) {
                      contacts.block(request.serverId, id);
                      // Pending invitations go in both directions, while an existing contact
                      // between the two stays. The blocked account is not told; only the caller's
                      // own devices are.
                      contacts.dropInvitations(request.serverId, id);
                  }
                  if (!ids.isEmpty())
                      tellOwnDevices(request.serverId, "CONTACT_BLOCK", jsonTexts(ids));
                  return GatewayReply::ok();
              });
          });

    route("DELETE", QStringLiteral("/api/server/contacts/restriction"),
          [this, tellOwnDevices](const GatewayRequest &request) {
              return guarded([&] {
                  const QStringList ids = idsOfBody(request);
                  // An id that was not blocked is no error, and it is still named in the message
                  // to the caller's devices.
                  for (const QString &id : ids)
                      _model.contacts().unblock(request.serverId, id);
                  if (!ids.isEmpty())
                      tellOwnDevices(request.serverId, "CONTACT_UNBLOCK", jsonTexts(ids));
                  return GatewayReply::ok();
              });
          });

    // An empty list is "not found", as the service answers it.
    route("GET", QStringLiteral("/api/server/contacts/restriction/senders"),
          [this](const GatewayRequest &request) {
              Json senders = Json::array();
              // Profiles come in the order of blocking and without private keys. An id whose
              // account is not found is skipped, so the answer can be "not found" although the
              // blocked list itself has entries.
              for (const QString &id : _model.contacts().blockedBy(request.serverId)) {
                  if (const auto *account = _model.accountByServerId(id))
                      senders.push_back(profileOf(*account));
              }
              if (senders.empty())
                  return GatewayReply::error(40400, QStringLiteral("No blocked senders"));
              return GatewayReply::ok(senders);
          });

    route("POST", QStringLiteral("/api/server/contacts/notification/restriction"),
          [this, tellOwnDevices](const GatewayRequest &request) {
              return guarded([&] {
                  const Json body = request.json();
                  if (!body.is_array())
                      throw BadRequest("the body is no list");
                  // Entries are collected first and muted only after the whole list has passed, so
                  // a bad item at the end leaves the muted list as it was.
                  QList<ContactsModel::MutedEntry> entries;
                  Json content = Json::array();
                  for (const Json &item : body) {
                      ContactsModel::MutedEntry entry;
                      entry.serverId = textOf(item, "serverId");
                      if (entry.serverId.isEmpty())
                          throw BadRequest("an entry has no server id");
                      // A missing or null type is accepted and leaves the entry without one; a
                      // type that is given must be one of the three names.
                      const auto type = item.find("type");
                      if (type != item.end() && !type->is_null()) {
                          static const QStringList kTypes { QStringLiteral("CONTACT"),
                                                            QStringLiteral("GROUP_CHAT"),
                                                            QStringLiteral("CHANNEL") };
                          entry.type = textOf(item, "type");
                          if (!kTypes.contains(*entry.type))
                              throw BadRequest("an entry has an unknown type");
                      }
                      entries << entry;
                      // The item goes on as it was received, so the other devices also see fields
                      // that the model does not keep.
                      content.push_back(item);
                  }
                  // The last entry for a server id wins: "CONTACT" followed by "CHANNEL" for the
                  // same id leaves one entry of type "CHANNEL".
                  for (const auto &entry : entries)
                      _model.contacts().mute(request.serverId, entry);
                  if (!entries.isEmpty())
                      tellOwnDevices(request.serverId, "DISABLE_NOTIFICATION", content);
                  return GatewayReply::ok();
              });
          });

    route("DELETE", QStringLiteral("/api/server/contacts/notification/restriction/{ids}"),
          [this, tellOwnDevices](const GatewayRequest &request) {
              // The ids come from the path and no body is read, so this handler does without
              // `guarded`.
              const QStringList ids = idsOfPath(request);
              for (const QString &id : ids)
                  _model.contacts().unmute(request.serverId, id);
              if (!ids.isEmpty())
                  tellOwnDevices(request.serverId, "ENABLE_NOTIFICATION", jsonTexts(ids));
              return GatewayReply::ok();
          });

    route("GET", QStringLiteral("/api/server/contacts/notification/restriction/senders"),
          [this](const GatewayRequest &request) {
              Json muted = Json::array();
              for (const auto &entry : _model.contacts().mutedBy(request.serverId)) {
                  // An entry muted without a type is answered without the field, not with null.
                  Json item { { "serverId", utf8(entry.serverId) } };
                  if (entry.type)
                      item["type"] = utf8(*entry.type);
                  muted.push_back(std::move(item));
              }
              // As with the blocked list, having nothing to show is answered as "not found" and
              // not as an empty list.
              if (muted.empty())
                  return GatewayReply::error(40400, QStringLiteral("No muted senders"));
              return GatewayReply::ok(muted);
          });

    route("PUT", QStringLiteral("/api/server/contacts/status"),
          [this](const GatewayRequest &request) {
              // Visibility is kept apart from the announced status. Hiding does not overwrite that
              // status, so showing it again brings back whatever was announced last.
              _model.contacts().setStatusVisible(request.serverId, true);
              return GatewayReply::ok();
          });

    route("DELETE", QStringLiteral("/api/server/contacts/status"),
          [this](const GatewayRequest &request) {
              _model.contacts().setStatusVisible(request.serverId, false);
              return GatewayReply::ok();
          });

    // Only the caller's contacts are answered; one who hides the status shows no last visit.
    route("GET", QStringLiteral("/api/server/contacts/v2/status/{ids}"),
          [this](const GatewayRequest &request) {
              const auto &contacts = _model.contacts();
              Json entries = Json::array();
              // Ids already answered, so a path of "a,a" gives one entry.
              QStringList seen;
              for (const QString &id : idsOfPath(request)) {
                  // Unknown, repeated and foreign ids are left out without an error. When none
                  // remain the answer is an empty list, unlike the lists of blocked and muted
                  // senders.
                  const auto *account = _model.accountByServerId(id);
                  if (!account || seen.contains(id) || !contacts.isContact(request.serverId, id))
                      continue;
                  seen << id;
                  // A hidden account reads as OFFLINE here even while it is announced ONLINE,
                  // because `isOnline` takes visibility into account.
                  Json entry { { "contactId", utf8(id) },
                               { "status", contacts.isOnline(id) ? "ONLINE" : "OFFLINE" } };
                  if (contacts.isStatusVisible(id))
                      entry["lastVisit"] = account->lastActivityMs;
                  entries.push_back(std::move(entry));
              }
              return GatewayReply::ok(entries);
          });

    route("POST", QStringLiteral("/api/server/contacts/notification/status"),
          [this](const GatewayRequest &request) {
              return guarded([&] {
                  const Json body = request.json();
                  const QString status = textOf(body, "status");
                  // The comparison is exact, so "online" is refused. This keeps the stored status
                  // to the two values that the model knows.
                  if (status != QLatin1String("ONLINE") && status != QLatin1String("OFFLINE"))
                      throw BadRequest("no status");
                  // The list must be present, but its ids are not used: nobody is sent a message,
                  // and contacts see the new status when they ask for it.
                  if (!body.contains("contactIds") || !body["contactIds"].is_array())
                      throw BadRequest("no contact ids");
                  _model.contacts().setPresence(request.serverId, status);
                  // The time moves on with either status, so going OFFLINE also sets the last
                  // visit that contacts are shown.
                  if (auto *account = _model.account(request.serverId))
                      account->lastActivityMs = Clock::instance().nowMs();
                  return GatewayReply::ok();
              });
          });
}

} // namespace vx::gateway
