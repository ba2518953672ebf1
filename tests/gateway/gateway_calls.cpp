// The call manager (one current call per account, signals to the members as server messages),
// the callback request and the telephony accounts.
#include "test_gateway.h"

#include "utils/clock.h"
#include "utils/uuid.h"

#include <cmath>

namespace vx::gateway {

namespace {

using Call = CallsModel::Call;

const QString kCallManager = QStringLiteral("/api/call-manager/");
// The service's telephony paths carry two slashes after the prefix.
const QString kSip = QStringLiteral("/api/server//sip/");

std::string text(const QString &value)
{
    return value.toStdString();
}

// The media server's answer to an offer: its own origin, the offer's media sections, passive.
QString answerTo(const QString &offer)
{
    // Written for offers without real media. The origin line takes the clock as its session id,
    // and only the lines copied below come from the offer.
    QString answer
        = QStringLiteral("v=0\r\no=vantrelux-media %1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n")
              .arg(Clock::instance().nowMs());
    // Lines are expected to end in CRLF. With bare line feeds the offer would be one long part and
    // no media section would be copied.
    for (const QString &line : offer.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("m=")) || line.startsWith(QLatin1String("a=mid:")))
            answer += line + QStringLiteral("\r\n");
        // Every media section gets its role directly after its "m=" line. An offer with "m=audio
        // ..." and "a=mid:0" yields "m=audio ...", "a=setup:passive", "a=mid:0". Passive leaves it
        // to the offering side to start the DTLS handshake.
        if (line.startsWith(QLatin1String("m=")))
            answer += QStringLiteral("a=setup:passive\r\n");
    }
    return answer;
}

// A renegotiation offer of the media server, carrying every active member's stream.
QString offerFor(const Call &call)
{
    // The origin line carries version 2, where answerTo writes 1. Each active member gets one
    // audio section whose msid starts with the member's id, so a receiver can tell whose stream it
    // is.
    QString offer
        = QStringLiteral("v=0\r\no=vantrelux-media %1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n")
              .arg(Clock::instance().nowMs());
    for (const QString &member : call.active)
        offer
            += QStringLiteral("m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=msid:%1 audio\r\n").arg(member);
    return offer;
}

// The shape in which session descriptions leave these handlers; type is "answer" in the calls
// below.
Json description(const QString &sdp, const char *type)
{
    return Json { { "sdp", text(sdp) }, { "type", type } };
}

// The sdp of a description in a request body; empty when there is none.
QString sdpOf(const Json &body)
{
    return textOf(body, "sdp");
}

// An offer a WebRTC peer made (ICE credentials and a DTLS fingerprint), which the media server
// can answer; the signalling tests send bare ones.
bool isWebRtcOffer(const QString &sdp)
{
    // Both attributes are required. The result decides once, when a call starts, whether the media
    // server takes part or the answers are made up as text.
    return sdp.contains(QLatin1String("a=ice-ufrag:"))
        && sdp.contains(QLatin1String("a=fingerprint:"));
}

} // namespace

// Builds the shared helpers first and then the routes that use them. The handlers run long after
// this method has returned, so they capture the helpers and the raw pointers by value; a reference
// to a local would dangle.
void TestGateway::installCallsEndpoints()
{
    // Lambdas keep the pointer: the model lives as long as the gateway.
    CallsModel *const calls = &_model.calls();
    // What the media server has to tell a member travels as an ordinary server message with a type
    // and content but no sender.
    _media = std::make_unique<MediaServer>(
        [this](const QString &member, const char *type, QString content) {
            Json message = { { "type", type }, { "content", text(content) } };
            _model.postMessage(member, std::move(message));
        });
    // The gateway keeps the ownership. The handlers hold this plain pointer, so _media must not be
    // replaced while they are installed.
    MediaServer *const media = _media.get();
    // The device an account takes part from: where it last signed in, else where it registered.
    const auto deviceOf = [this, calls](const QString &serverId) {
        // Stays empty when neither place knows a device; the call state then leaves out
        // "deviceId".
        QString device = calls->device(serverId);
        if (device.isEmpty()) {
            if (const auto registration = _model.contacts().registration(serverId))
                device = registration->deviceId;
        }
        return device;
    };
    // The media server relays through the TURN servers the client configuration names.
    const auto configureMedia = [this, media] {
        // Read when a call with media starts, not once at installation, so a changed client
        // configuration applies to the next such call. Without an "rtc" object the media server
        // gets an empty configuration.
        const std::optional<Json> &config = _model.service().config();
        Json pc = Json::object();
        if (config && config->contains("rtc") && (*config)["rtc"].is_object())
            pc = (*config)["rtc"].value("pcConfiguration", Json::object());
        media->setConfiguration(pc);
    };

    // An empty sender and a missing content are left out of the message, not sent as empty fields.
    // A content that is present but empty is still sent.
    const auto post = [this](const QString &receiver, const char *type, const QString &sender,
                             std::optional<QString> content = std::nullopt) {
        Json message = { { "type", type } };
        if (!sender.isEmpty())
            message["sender"] = text(sender);
        if (content)
            message["content"] = text(*content);
        _model.postMessage(receiver, std::move(message));
    };
    const auto postAll = [post](const QStringList &receivers, const char *type,
                                const QString &sender, std::optional<QString> content = {}) {
        for (const QString &receiver : receivers)
            post(receiver, type, sender, content);
    };
    // Ringing accounts count as members. That keeps a call alive while its caller is still alone
    // in the room.
    const auto members = [](const Call &call) {
        return call.active + call.dial;
    };
    const auto others = [members](const Call &call, const QString &except) {
        QStringList list = members(call);
        list.removeAll(except);
        return list;
    };
    // The content is a JSON text inside the message, not a nested object. It lists the ringing
    // members too, so it must be built after the dial list has been filled. A call without a chat
    // has a null chatId.
    const auto handshake = [members](const Call &call) {
        Json data = { { "members", jsonTexts(members(call)) },
                      { "chatId", call.chatId ? Json(text(*call.chatId)) : Json() },
                      { "callType", text(call.callType) } };
        return QString::fromStdString(data.dump());
    };
    // Who of `requested` can be called (an account whose app takes calls) and who of those is
    // free to be dialled.
    struct Reach
    {
        // Includes the accounts that are busy at the moment.
        QStringList compatible;
        // The part of the compatible accounts that will really ring.
        QStringList dialled;
    };
    // Keeps the requested order and silently drops unknown accounts. If B is in a call and C is
    // free, asking for an unknown A, B and C gives B and C as compatible and only C as dialled.
    const auto reach = [this, calls](const QStringList &requested) {
        Reach result;
        for (const QString &id : requested) {
            if (!_model.accountByServerId(id) || !calls->isCompatible(id))
                continue;
            result.compatible << id;
            if (!calls->isBusy(id))
                result.dialled << id;
        }
        return result;
    };
    // One free receiver is enough to go on. The call is refused when nobody can take calls or when
    // everybody who can is busy. An empty request passes both tests, so a route that needs
    // receivers has to check for that itself.
    const auto reachError = [](const QStringList &requested, const Reach &found) {
        if (!requested.isEmpty() && found.compatible.isEmpty())
            return std::optional(
                GatewayReply::error(42601, QStringLiteral("Receivers cannot take calls")));
        if (!found.compatible.isEmpty() && found.dialled.isEmpty())
            return std::optional(
                GatewayReply::error(42300, QStringLiteral("Receivers are in a call")));
        return std::optional<GatewayReply>();
    };
    // Ends the call when it cannot go on: nobody left in the room, or fewer than two members.
    const auto endIfOver = [calls, media, members, postAll](Call &call, const QString &by) {
        // Taken after the caller of this helper has removed the one who left, so that account is
        // not told again.
        const QStringList left = members(call);
        // Two ringing accounts do not keep a call going: when the caller hangs up before anyone
        // has accepted, the active list is empty and the call ends although two members are left.
        if (!call.active.isEmpty() && left.size() >= 2)
            return;
        postAll(left, "RTC_END_CALL", by);
        // Copied because the reference into the model must not be used once the call is removed,
        // and the media server still needs the id.
        const QString id = call.id;
        calls->removeCall(id);
        media->endCall(id);
    };

    // Starts a call. Every refusal comes before the call is added and anyone joins it, so a
    // refused request leaves the call model as it was.
    route("POST", kCallManager + QStringLiteral("call"), [=, this](const GatewayRequest &request) {
        const Json body = request.json();
        const Json offer = body.value("description", Json());
        if (sdpOf(offer).isEmpty())
            return GatewayReply::error(40000, QStringLiteral("No offer"));
        if (calls->isBusy(request.serverId))
            return GatewayReply::error(42300, QStringLiteral("Already in a call"));
        // Duplicates and the caller's own id are removed before the check for emptiness, so
        // calling only oneself is refused as having no receivers.
        QStringList requested = textsOf(body.value("receivers", Json()));
        requested.removeDuplicates();
        requested.removeAll(request.serverId);
        if (requested.isEmpty())
            return GatewayReply::error(40000, QStringLiteral("No receivers"));
        const Reach found = reach(requested);
        if (auto refused = reachError(requested, found))
            return *refused;

        Call call;
        call.id = uuidV1();
        call.admin = request.serverId;
        // Set only for a text value; a missing or null chatId leaves the call without a chat.
        if (body.contains("chatId") && body["chatId"].is_string())
            call.chatId = textOf(body, "chatId");
        call.callType = textOf(body, "callType", QStringLiteral("AUDIO"));
        // One reading of the clock serves both as the start of the call and as the dialling time
        // of the first receivers.
        call.startedAtMs = Clock::instance().nowMs();
        call.active = { request.serverId };
        call.dial = found.dialled;
        call.descriptions.insert(request.serverId, offer);
        call.devices.insert(request.serverId, deviceOf(request.serverId));
        for (const QString &member : found.dialled)
            call.dialedAtMs.insert(member, call.startedAtMs);
        // The made-up answer is the default, for offers without ICE and DTLS data.
        QString answer = answerTo(sdpOf(offer));
        if (isWebRtcOffer(sdpOf(offer))) {
            // The configuration goes in before the media server builds its answer for this call.
            configureMedia();
            const std::optional<QString> answered
                = media->answer(call.id, request.serverId, sdpOf(offer));
            if (!answered)
                return GatewayReply::error(50000, QStringLiteral("The media server refused"));
            answer = *answered;
            // Stays with the call and steers the later requests: accept, renegotiation, answers
            // and candidates reach the media server only when it is set.
            call.media = true;
        }
        // From here on the stored call is used, not the local one that was copied or moved into
        // the model.
        const Call &added = calls->addCall(call);
        calls->join(request.serverId, added.id);
        for (const QString &member : found.dialled)
            calls->join(member, added.id);
        // Sent after the joins, so a receiver that reacts to the message finds the call in place.
        postAll(found.dialled, "RTC_HANDSHAKE", request.serverId, handshake(added));
        // Both lists are returned, so the caller can tell busy accounts, which are compatible but
        // not dialled, from the ones that ring.
        return GatewayReply::ok(Json { { "receivers", jsonTexts(found.dialled) },
                                       { "compatibleReceivers", jsonTexts(found.compatible) },
                                       { "description", description(answer, "answer") } });
    });

    // Takes a ringing member into the room, or renews the connection of one who is already there.
    // Both paths answer the offer in the body.
    route("POST", kCallManager + QStringLiteral("accept"),
          [=, this](const GatewayRequest &request) {
              const Json body = request.json();
              // The pointer leads into the model, so the changes below take effect at once. A
              // ringing account finds its call here too, because dialling joined it.
              Call *call = calls->callOf(request.serverId);
              // A member still in the room comes back with a new peer connection (its program
              // restarted or lost its link).
              const bool rejoining = call && call->active.contains(request.serverId);
              // An account that has a call but neither rings nor is active has nothing to accept.
              if (!call || (!call->dial.contains(request.serverId) && !rejoining))
                  return GatewayReply::error(40400, QStringLiteral("No call to accept"));
              if (sdpOf(body).isEmpty())
                  return GatewayReply::error(40000, QStringLiteral("No offer"));
              QString answer = answerTo(sdpOf(body));
              if (call->media) {
                  // The extra true is passed only here, where the member arrives with a new peer
                  // connection. The PUT route, which renegotiates, leaves it out.
                  const std::optional<QString> answered
                      = media->answer(call->id, request.serverId, sdpOf(body), true);
                  if (!answered)
                      return GatewayReply::error(50000, QStringLiteral("The media server refused"));
                  answer = *answered;
              }
              // The member changes lists only after the offer has been answered, so a refusal by
              // the media server leaves it ringing.
              call->dial.removeAll(request.serverId);
              call->dialedAtMs.remove(request.serverId);
              call->disconnected.removeAll(request.serverId);
              // Copied before the newcomer is appended, so that the offer made for the others does
              // not go to the newcomer as well.
              const QStringList inRoom = call->active;
              // A returning member is in the list already and must not appear twice.
              if (!rejoining)
                  call->active.append(request.serverId);
              call->descriptions.insert(request.serverId, body);
              call->devices.insert(request.serverId, deviceOf(request.serverId));
              // Members who are still ringing hear of it too, and a return is announced just like
              // a first arrival.
              postAll(others(*call, request.serverId), "RTC_ACCEPT", request.serverId);
              // Without media the members already in the room get the newcomer's stream by a
              // made-up offer; the media server offers each stream once its media arrives.
              if (!call->media && !rejoining)
                  postAll(inRoom, "RTC_OFFER", QString(), offerFor(*call));
              return GatewayReply::ok(description(answer, "answer"));
          });

    // Renegotiates for a member who already has a call: the new offer replaces the stored one and
    // gets an answer.
    route("PUT", kCallManager + QStringLiteral("call"),
          [calls, media](const GatewayRequest &request) {
              const Json body = request.json();
              Call *call = calls->callOf(request.serverId);
              if (!call)
                  return GatewayReply::error(40400, QStringLiteral("No call"));
              if (sdpOf(body).isEmpty())
                  return GatewayReply::error(40000, QStringLiteral("No offer"));
              call->descriptions.insert(request.serverId, body);
              // A call without media has no connection to change, so the answer is again made from
              // the offer's own lines.
              if (!call->media)
                  return GatewayReply::ok(description(answerTo(sdpOf(body)), "answer"));
              const std::optional<QString> answered
                  = media->answer(call->id, request.serverId, sdpOf(body));
              if (!answered)
                  return GatewayReply::error(40900, QStringLiteral("The offer was not applied"));
              return GatewayReply::ok(description(*answered, "answer"));
          });

    // Brings a member's answer to an offer that reached it as a message.
    route("POST", kCallManager + QStringLiteral("answer"),
          [calls, media](const GatewayRequest &request) {
              const Json body = request.json();
              Call *call = calls->callOf(request.serverId);
              if (!call)
                  return GatewayReply::error(40400, QStringLiteral("No call"));
              call->descriptions.insert(request.serverId, body);
              // Only the media server has an offer waiting that the answer can complete. The
              // RTC_OFFER of a call without media is made up, so its answer is merely stored.
              if (call->media && !media->takeAnswer(call->id, request.serverId, sdpOf(body)))
                  return GatewayReply::error(40900, QStringLiteral("No offer to answer"));
              return GatewayReply::ok();
          });

    // Passes on one ICE candidate of a member.
    route("POST", kCallManager + QStringLiteral("candidate"),
          [calls, media](const GatewayRequest &request) {
              const Json body = request.json();
              const QString candidate = textOf(body, "candidate");
              // The type is checked first because get<int>() throws on a text. A missing or odd
              // index counts as the first media section, 0.
              const int mline
                  = body.contains("sdpMLineIndex") && body["sdpMLineIndex"].is_number_integer()
                  ? body["sdpMLineIndex"].get<int>()
                  : 0;
              Call *call = calls->callOf(request.serverId);
              if (!call) {
                  // It may overtake the offer that starts the call.
                  if (!candidate.isEmpty())
                      media->addCandidate(QString(), request.serverId, candidate, mline);
                  // The candidate has been handed over with an empty call id, since none is known
                  // yet, but the client is still told that there is no call.
                  return GatewayReply::error(40400, QStringLiteral("No call"));
              }
              if (candidate.isEmpty())
                  return GatewayReply::error(40000, QStringLiteral("No candidate"));
              // The whole body is kept per member, whether or not media is in use. The first
              // candidate creates the member's list.
              call->candidates[request.serverId].append(body);
              if (call->media)
                  media->addCandidate(call->id, request.serverId, candidate, mline);
              return GatewayReply::ok();
          });

    // Serves both for hanging up and for declining; the difference is only whether the account was
    // still ringing.
    route("DELETE", kCallManager + QStringLiteral("call"), [=](const GatewayRequest &request) {
        Call *call = calls->callOf(request.serverId);
        if (!call)
            return GatewayReply::error(40400, QStringLiteral("No call"));
        // Has to be read before the dial list is cleared below, or a refusal would look like a
        // hang-up.
        const bool declined = call->dial.contains(request.serverId);
        call->active.removeAll(request.serverId);
        call->dial.removeAll(request.serverId);
        call->dialedAtMs.remove(request.serverId);
        // Someone who left, was dialled again and leaves once more is still listed once.
        if (!call->disconnected.contains(request.serverId))
            call->disconnected.append(request.serverId);
        calls->leave(request.serverId);
        media->leave(call->id, request.serverId);
        // Sent to those who remain, as the lists no longer hold the one who declined. A member who
        // hangs up causes no message here; the others hear of it only if the call ends.
        if (declined)
            postAll(members(*call), "RTC_REJECT", request.serverId);
        // Must come last, because it may remove the call that the pointer refers to. In a call of
        // two, one hanging up leaves a single member, who gets RTC_END_CALL.
        endIfOver(*call, request.serverId);
        return GatewayReply::ok();
    });

    // Describes the call from the asking member's side, so the same call reads differently for the
    // caller, a ringing member and one in the room.
    route("GET", kCallManager + QStringLiteral("call"),
          [this, calls](const GatewayRequest &request) {
              const Call *call = calls->callOf(request.serverId);
              if (!call)
                  return GatewayReply::error(40400, QStringLiteral("No call"));
              const qint64 now = Clock::instance().nowMs();
              // Covers those who have left as well. The nickname stands in for an empty alias, and
              // an account with neither is left out.
              Json aliases = Json::object();
              for (const QString &member : call->active + call->dial + call->disconnected) {
                  const auto *account = _model.accountByServerId(member);
                  const QString alias = account
                      ? (account->alias.isEmpty() ? account->nickname : account->alias)
                      : QString();
                  if (!alias.isEmpty())
                      aliases[text(member)] = text(alias);
              }
              // Unlike in the handshake, a missing chatId is left out here and not sent as null.
              Json room = { { "admin", text(call->admin) } };
              if (call->chatId)
                  room["chatId"] = text(*call->chatId);
              room["callType"] = text(call->callType);
              room["startedAt"] = call->startedAtMs;
              room["active"] = jsonTexts(call->active);
              room["dial"] = jsonTexts(call->dial);
              room["disconnected"] = jsonTexts(call->disconnected);
              room["aliases"] = aliases;
              // A ringing member counts down from its own dialling time, anyone else from the
              // start of the call. Part seconds are dropped: dialled 12'900 ms ago, 12 seconds are
              // taken from the ring time. Without a noted dialling time the full ring time
              // remains.
              const bool ringing = call->dial.contains(request.serverId);
              const qint64 remaining = ringing
                  ? CallsModel::kRingSeconds
                      - (now - call->dialedAtMs.value(request.serverId, now)) / 1000
                  : CallsModel::kCallLimitSeconds - (now - call->startedAtMs) / 1000;
              // The time never goes below 0, even when the limit has passed and the call still
              // exists.
              Json state = { { "room", room },
                             { "timeRemaining", std::max<qint64>(0, remaining) },
                             { "state", ringing ? "handshake" : "inRoom" } };
              // The caller itself gets no "caller" field, so its presence marks a call started by
              // somebody else.
              if (call->admin != request.serverId)
                  state["caller"] = text(call->admin);
              // The device the member takes part from, so that its other devices leave the
              // call alone.
              if (const QString device = call->devices.value(request.serverId); !device.isEmpty())
                  state["deviceId"] = text(device);
              return GatewayReply::ok(state);
          });

    // A ringing member may ask for the link too, as having a call is the only condition.
    route("GET", kCallManager + QStringLiteral("link"), [calls](const GatewayRequest &request) {
        const Call *call = calls->callOf(request.serverId);
        if (!call)
            return GatewayReply::error(40400, QStringLiteral("No call"));
        return GatewayReply::ok(Json {
            { "link", text(QStringLiteral("https://vantrelux.com/call/join/") + call->id) } });
    });

    // Dials further accounts into a running call.
    route("POST", kCallManager + QStringLiteral("members"), [=](const GatewayRequest &request) {
        const Json body = request.json();
        Call *call = calls->callOf(request.serverId);
        if (!call)
            return GatewayReply::error(40400, QStringLiteral("No call"));
        // A member who is only ringing cannot invite others.
        if (!call->active.contains(request.serverId))
            return GatewayReply::error(40300, QStringLiteral("Not in the room"));
        // Cleaned as when a call starts, but an empty list is no error here: nobody is dialled and
        // the reply holds empty lists.
        QStringList requested = textsOf(body.value("receivers", Json()));
        requested.removeDuplicates();
        requested.removeAll(request.serverId);
        Reach found = reach(requested);
        if (auto refused = reachError(requested, found))
            return *refused;
        // Taken before the new members are added, so that these get only the handshake and the
        // earlier ones only the news about them.
        const QStringList before = others(*call, request.serverId);
        for (const QString &member : found.dialled) {
            // Someone who left earlier can be called again and must then no longer count as
            // disconnected.
            call->disconnected.removeAll(member);
            call->dial.append(member);
            // The ring time runs from this moment, not from the start of the call.
            call->dialedAtMs.insert(member, Clock::instance().nowMs());
            calls->join(member, call->id);
        }
        // Built after the loop, so each new member sees the complete list, the others dialled with
        // it included.
        postAll(found.dialled, "RTC_HANDSHAKE", request.serverId, handshake(*call));
        const Json added = { { "members", jsonTexts(found.dialled) } };
        postAll(before, "RTC_ADD_MEMBERS", request.serverId, QString::fromStdString(added.dump()));
        return GatewayReply::ok(Json { { "receivers", jsonTexts(found.dialled) },
                                       { "compatibleReceivers", jsonTexts(found.compatible) } });
    });

    route("DELETE", kCallManager + QStringLiteral("members"), [=](const GatewayRequest &request) {
        const Json body = request.json();
        Call *call = calls->callOf(request.serverId);
        if (!call)
            return GatewayReply::error(40400, QStringLiteral("No call"));
        // The admin is the account that started the call, and it stays so for the life of the
        // call.
        if (call->admin != request.serverId)
            return GatewayReply::error(40300, QStringLiteral("Only the caller removes members"));
        QStringList kicked;
        // Ids outside the call and the admin's own are skipped. A repeated id is skipped as well,
        // since after the first time it is no longer a member, so it is listed as disconnected
        // only once.
        for (const QString &member : textsOf(body.value("members", Json()))) {
            if (member == request.serverId || !members(*call).contains(member))
                continue;
            call->active.removeAll(member);
            call->dial.removeAll(member);
            call->dialedAtMs.remove(member);
            call->disconnected.append(member);
            calls->leave(member);
            media->leave(call->id, member);
            kicked << member;
        }
        if (!kicked.isEmpty()) {
            const Json data = { { "members", jsonTexts(kicked) } };
            // The removed accounts are no longer in the call's lists and have to be added by hand
            // to hear that they were removed.
            postAll(others(*call, request.serverId) + kicked, "RTC_KICK_MEMBERS", request.serverId,
                    QString::fromStdString(data.dump()));
        }
        return GatewayReply::ok();
    });

    // Only passes a wish to be called back to the receiver. No call is created and none is needed.
    route("POST", QStringLiteral("/api/server/rtc/v2/callback"),
          [=, this](const GatewayRequest &request) {
              const QString receiver = textOf(request.json(), "receiver");
              if (receiver.isEmpty() || receiver == request.serverId)
                  return GatewayReply::error(40000, QStringLiteral("No receiver"));
              if (!_model.accountByServerId(receiver))
                  return GatewayReply::error(40400, QStringLiteral("No such user"));
              post(receiver, "RTC_CALLBACK", request.serverId);
              return GatewayReply::ok();
          });

    // --- telephony

    route("GET", kSip + QStringLiteral("account"), [calls](const GatewayRequest &request) {
        // The only telephony route that goes through openSipAccount. The others use sipAccount and
        // answer 40400 when there is no account.
        const auto *account = calls->openSipAccount(request.serverId);
        if (!account)
            return GatewayReply::error(40400, QStringLiteral("No telephony account"));
        return GatewayReply::ok(Json { { "encryptedPassword", text(account->encryptedPassword) },
                                       { "balance", account->balance } });
    });

    route("GET", kSip + QStringLiteral("balance"), [calls](const GatewayRequest &request) {
        const auto *account = calls->sipAccount(request.serverId);
        if (!account)
            return GatewayReply::error(40400, QStringLiteral("No telephony account"));
        // The data is the bare number here, whereas the account and charge routes wrap it in an
        // object.
        return GatewayReply::ok(account->balance);
    });

    // Starts a paid call and answers with the number of whole minutes the balance covers.
    route("POST", kSip + QStringLiteral("call"), [calls](const GatewayRequest &request) {
        auto *account = calls->sipAccount(request.serverId);
        if (!account)
            return GatewayReply::error(40400, QStringLiteral("No telephony account"));
        // The start time doubles as the mark of a running call, so there can be only one per
        // account until it is charged.
        if (account->callStartedMs)
            return GatewayReply::error(42300, QStringLiteral("A call is running"));
        const QString countryCode = bareText(request.body);
        const double price = calls->minutePrice(countryCode);
        // Rounded down, as a minute that cannot be paid in full is not granted: a balance of 1.00
        // at 0.30 a minute gives 3. Below one minute the call is refused and nothing is changed.
        const qint64 minutes = qint64(std::floor(account->balance / price));
        if (minutes < 1)
            return GatewayReply::error(40000, QStringLiteral("Balance too low"));
        account->callStartedMs = Clock::instance().nowMs();
        // Kept with the call, so that the charge uses the price from its start and needs no
        // country code.
        account->minutePrice = price;
        return GatewayReply::ok(minutes);
    });

    route("POST", kSip + QStringLiteral("charge"), [calls](const GatewayRequest &request) {
        auto *account = calls->sipAccount(request.serverId);
        if (!account)
            return GatewayReply::error(40400, QStringLiteral("No telephony account"));
        // Without a running call nothing is charged and "cost" is missing from the reply, so a
        // second charge for the same call leaves the balance alone.
        if (!account->callStartedMs)
            return GatewayReply::ok(Json { { "balance", account->balance } });
        // Every begun minute counts; amounts are kept in cents.
        const qint64 seconds = (Clock::instance().nowMs() - *account->callStartedMs) / 1000;
        // Adding 59 rounds the division up: 60 s give 119 / 60 = 1 and 61 s give 120 / 60 = 2. A
        // call of less than a full second counts 0 seconds and costs nothing.
        const qint64 minutes = (seconds + 59) / 60;
        // Two minutes at 0.333 make 0.666, charged as 0.67. The balance is rounded again after the
        // subtraction, so that floating-point remainders do not pile up over many calls.
        const double cost = std::round(double(minutes) * account->minutePrice * 100) / 100;
        account->balance = std::round((account->balance - cost) * 100) / 100;
        // Ends the running call; until then another start is refused.
        account->callStartedMs.reset();
        return GatewayReply::ok(Json { { "balance", account->balance }, { "cost", cost } });
    });
}

} // namespace vx::gateway
