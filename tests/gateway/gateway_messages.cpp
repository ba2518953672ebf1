// The message service: person messages, edits and deletions, the queue of server messages of
// every area, and delivery and read receipts.
#include "test_gateway.h"

#include "utils/clock.h"
#include "utils/uuid.h"

namespace vx::gateway {

namespace {

// Requests carry the metadata as JSON text; server messages carry it as an object.
Json metadataOf(const Json &request)
{
    // A request without metadata, or with metadata of another type, yields an empty object, so
    // callers can store the result without checking it.
    const auto it = request.find("metadata");
    if (it == request.end())
        return Json::object();
    if (it->is_object())
        return *it;
    if (it->is_string()) {
        // Malformed text makes Json::parse throw, and text such as "[1]" parses but is not an
        // object. Both end at the empty object below, so bad metadata does not fail the request.
        try {
            Json parsed = Json::parse(it->get<std::string>());
            if (parsed.is_object())
                return parsed;
        } catch (const std::exception &) {
        }
    }
    return Json::object();
}

// Used when the body lacks what an endpoint needs; a receiver without an account is answered with
// 40400 instead.
GatewayReply badRequest(const QString &why)
{
    return GatewayReply::error(40000, why);
}

} // namespace

// The handlers meet in the model's queues: sending, editing, deleting and receipts all post into
// the other side's queue, GET reads the caller's queue, and a receipt takes messages out of the
// caller's queue. The sender is taken from request.serverId, not from the body, so a client cannot
// name another one.
void TestGateway::installMessageEndpoints()
{
    route("POST", QStringLiteral("/api/server/message/list"),
          [this](const GatewayRequest &request) {
              // The body is keyed by receiver, as in {"A": {"content": ...}, "B": {...}}, so one
              // request can carry a different message for each.
              const auto body = objectOf(request.body);
              if (!body)
                  return badRequest(QStringLiteral("No messages"));
              // All or nothing: an unknown receiver sends nothing to the others either.
              for (const auto &[receiver, message] : body->items()) {
                  if (!_model.accountByServerId(QString::fromStdString(receiver)))
                      return GatewayReply::error(40400, QStringLiteral("No such receiver"));
                  if (!message.is_object())
                      return badRequest(QStringLiteral("No message"));
              }
              Json answers = Json::array();
              // The loop above has proved that every receiver has an account. postMessage returns
              // null without one, and the reads of "id" and "createDate" below need an object.
              for (const auto &[receiver, message] : body->items()) {
                  // Content that is missing is queued as null. The pendingId is not queued: it is
                  // the sender's own mark and goes back only in the answer.
                  Json posted = { { "sender", request.serverId.toStdString() },
                                  { "type", "COMMON" },
                                  { "content", message.value("content", Json()) },
                                  { "metadata", metadataOf(message) },
                                  { "receiveStatus", "SENT" } };
                  // Copied only when given, so that the receiver sees no "userTime" at all rather
                  // than a null one.
                  if (message.contains("userTime"))
                      posted["userTime"] = message["userTime"];
                  const QString to = QString::fromStdString(receiver);
                  // A receiver who blocked the sender gets nothing; the sender is not told.
                  const Json queued = _model.contacts().isBlocked(to, request.serverId)
                      ? Json { { "id", uuidV1().toStdString() },
                               { "createDate", Clock::instance().nowMs() } }
                      : _model.postMessage(to, std::move(posted));
                  // The answer does not name the receiver, so pendingId is what ties a new id to
                  // the message the client sent; it is null when the client gave none.
                  answers.push_back({ { "id", queued["id"] },
                                      { "pendingId", message.value("pendingId", Json()) },
                                      { "createDate", queued["createDate"] } });
              }
              return GatewayReply::ok(answers);
          });

    route("GET", QStringLiteral("/api/server/message"), [this](const GatewayRequest &request) {
        // This is a copy and reading removes nothing: the same messages come again with the next
        // GET until a receipt acknowledges them.
        const QList<Json> queue = _model.pendingMessages(request.serverId);
        // The service's answer for an empty queue.
        if (queue.isEmpty())
            return GatewayReply::error(40400, QStringLiteral("No messages"));
        Json list = Json::array();
        for (const Json &message : queue)
            list.push_back(message);
        return GatewayReply::ok(list);
    });

    route("PUT", QStringLiteral("/api/server/message/protocol/status"),
          [this](const GatewayRequest &request) {
              const auto body = objectOf(request.body);
              // Without a body the status stays empty and fails the check below, which is why the
              // body can be dereferenced after it.
              const QString status = body ? textOf(*body, "status") : QString();
              if (status != QLatin1String("DELIVERED") && status != QLatin1String("READ_CONFIRM"))
                  return badRequest(QStringLiteral("No receipt status"));
              // The default applies only to a missing key. A value of another type comes through
              // as it is, hence the is_object checks before items() is used.
              const Json notifiable = body->value("notifiable", Json::object());
              // The ids a sender is told of are acknowledged too: a receipt names each id once,
              // in "notifiable" when its sender is a contact and in "confirmable" otherwise.
              QStringList acknowledged = textsOf(body->value("confirmable", Json()));
              if (notifiable.is_object()) {
                  for (const auto &[sender, ids] : notifiable.items())
                      acknowledged << textsOf(ids);
              }
              // This comes before the test for a hidden receipt: reading invisibly still clears
              // the caller's own queue and only keeps the senders from being told.
              _model.removeMessages(request.serverId, acknowledged);

              const auto invisible = body->find("invisible");
              // Only a read receipt can be hidden. DELIVERED is passed on whatever "invisible"
              // says, and a missing or non-boolean value counts as false.
              const bool hidden = status == QLatin1String("READ_CONFIRM")
                  && invisible != body->end() && invisible->is_boolean() && invisible->get<bool>();
              if (hidden || !notifiable.is_object())
                  return GatewayReply::ok();
              // Each sender gets one message for all of its ids: {"A": ["1", "2"], "B": ["3"]}
              // posts one receipt with two ids to A and one with a single id to B.
              for (const auto &[sender, ids] : notifiable.items()) {
                  const QStringList told = textsOf(ids);
                  const QString to = QString::fromStdString(sender);
                  // Group ids and unknown ids have no queue: postMessage drops those.
                  if (told.isEmpty() || to == request.serverId)
                      continue;
                  // The receipt's type is the status itself, and its content is a string holding a
                  // JSON array, such as ["1","2"], not an array value.
                  _model.postMessage(to,
                                     { { "sender", request.serverId.toStdString() },
                                       { "type", status.toStdString() },
                                       { "content", jsonTexts(told).dump() } });
              }
              return GatewayReply::ok();
          });

    route("DELETE", QStringLiteral("/api/server/message"), [this](const GatewayRequest &request) {
        const auto body = objectOf(request.body);
        if (!body)
            return badRequest(QStringLiteral("No message ids"));
        const QString receiver = textOf(*body, "receiver");
        if (!_model.accountByServerId(receiver))
            return GatewayReply::error(40400, QStringLiteral("No such receiver"));
        const QStringList ids = textsOf(body->value("messageIds", Json()));
        // A blocked sender gets the same answer as after a real deletion, so the block does not
        // show.
        if (_model.contacts().isBlocked(receiver, request.serverId))
            return GatewayReply::ok();
        // The messages named are not taken out of the receiver's queue. The deletion is queued
        // behind them as one more message, for the receiver's client to apply.
        _model.postMessage(receiver,
                           { { "sender", request.serverId.toStdString() },
                             { "type", "MESSAGE_DELETE" },
                             { "content", jsonTexts(ids).dump() } });
        return GatewayReply::ok();
    });

    route("POST", QStringLiteral("/api/server/message"), [this](const GatewayRequest &request) {
        const auto body = objectOf(request.body);
        // This path accepts edits only; new messages go through message/list. The test for a body
        // must come first, as textOf dereferences it.
        if (!body || textOf(*body, "type") != QLatin1String("MESSAGE_EDIT"))
            return badRequest(QStringLiteral("No edit"));
        const QString receiver = textOf(*body, "receiver");
        if (!_model.accountByServerId(receiver))
            return GatewayReply::error(40400, QStringLiteral("No such receiver"));
        // The content is passed on unread, so whatever names the edited message must already be
        // inside it.
        Json posted = { { "sender", request.serverId.toStdString() },
                        { "type", "MESSAGE_EDIT" },
                        { "content", body->value("content", Json()) },
                        { "metadata", metadataOf(*body) } };
        if (body->contains("userTime"))
            posted["userTime"] = (*body)["userTime"];
        // As with deletions, a block drops the edit silently and the answer stays the same.
        if (!_model.contacts().isBlocked(receiver, request.serverId))
            _model.postMessage(receiver, std::move(posted));
        return GatewayReply::ok();
    });
}

} // namespace vx::gateway
