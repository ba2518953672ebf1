/*
 * Keeps a STOMP session over a WebSocket or a SockJS client and passes its frames to registered
 * handlers. connect() opens an attempt that several callers may wait on, and finish() ends it
 * once, on success or failure. A lost session or a timed-out attempt sets the DISCONNECTED status,
 * which marks persons offline and asks the starter, at once or after a delay, to begin again. User
 * topic frames go to object handlers and device topic frames to message handlers; a frame that
 * does not read is logged and dropped. After closeWaits() no further start is made.
 */
#include "ws/ws_connect_provider.h"

#include "app_context/app_context_holder.h"
#include "http/base/base_http_client.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/store.h"
#include "system/logger.h"
#include "system/logger_factory.h"
#include "utils/async_event.h"
#include "utils/clock.h"
#include "utils/throttler.h"

#include <QRandomGenerator>

namespace vx {

using namespace std::chrono_literals;

// The outcome of one connection attempt; the first to end it decides.
struct WSConnectProvider::Attempt
{
    // Awaited by the caller that opened the attempt and by those that joined it while it was
    // pending.
    AsyncEvent done;
    ConnectionResult result = ConnectionResult::FAILED;
    // Kept apart from `done` because a finished attempt stays in _connectionCompleter until the
    // next one replaces it.
    bool completed = false;
};

namespace {

// "ConnectionStatus.CONNECTING".
QString logForm(ConnectionStatus status)
{
    return QStringLiteral("ConnectionStatus.") + enumText(status);
}

// Keeps the gateway's host and port but replaces its path and drops its query. Scheme http gives
// ws; any other scheme gives wss. With path /ws, an http gateway at /api?x=1 becomes ws at /ws.
QUrl realtimeUrl(const QUrl &gateway, const QString &path)
{
    QUrl url = gateway;
    url.setScheme(gateway.scheme() == QLatin1String("http") ? QStringLiteral("ws")
                                                            : QStringLiteral("wss"));
    url.setPath(path);
    url.setQuery(QString());
    return url;
}

} // namespace

// Builds both transports up front but activates neither; connect() does that for the one in use.
WSConnectProvider::WSConnectProvider(std::shared_ptr<AppStore> store,
                                     std::shared_ptr<BaseHttpClient> http,
                                     std::shared_ptr<AppContextHolder> context,
                                     std::shared_ptr<Logger> logger, Timings timings)
    : _store(std::move(store))
    , _http(std::move(http))
    , _context(std::move(context))
    , _logger(std::move(logger))
    , _timings(timings)
    , _typingThrottler(std::make_unique<Throttler>(timings.typingWindow))
{
    stomp::ClientConfig webSocket;
    webSocket.url = realtimeUrl(_http->gateway(), QStringLiteral("/ws"));
    stomp::ClientConfig sockJs = webSocket;
    sockJs.url = realtimeUrl(_http->gateway(), QStringLiteral("/sock"));
    sockJs.sockJs = true;
    _stompClient = std::make_unique<stomp::Client>(webSocket, _logger);
    _sockJsStompClient = std::make_unique<stomp::Client>(sockJs, _logger);
    // Both clients stay wired for good. Each signal is checked against current() when it arrives,
    // so a late close from the transport just switched away from cannot disturb the new one.
    for (stomp::Client *client : { _stompClient.get(), _sockJsStompClient.get() }) {
        QObject::connect(client, &stomp::Client::connected, this, [this, client] {
            if (client == &current())
                onConnect();
        });
        QObject::connect(client, &stomp::Client::closed, this, [this, client] {
            if (client == &current())
                onDone();
        });
        QObject::connect(client, &stomp::Client::errorFrame, this,
                         [this, client](const stomp::Frame &frame) {
                             if (client == &current())
                                 onStompError(frame);
                         });
    }
}

WSConnectProvider::WSConnectProvider(std::shared_ptr<AppStore> store,
                                     std::shared_ptr<BaseHttpClient> http,
                                     std::shared_ptr<AppContextHolder> context,
                                     std::shared_ptr<Logger> logger)
    : WSConnectProvider(std::move(store), std::move(http), std::move(context), std::move(logger),
                        Timings {})
{
}

WSConnectProvider::~WSConnectProvider() = default;

// Takes its collaborators from the registry, so they must be registered before this runs.
QCoro::Task<std::shared_ptr<WSConnectProvider>> WSConnectProvider::init()
{
    auto &registry = ServiceRegistry::instance();
    co_return std::make_shared<WSConnectProvider>(
        registry.get<AppStore>(), registry.get<BaseHttpClient>(), registry.get<AppContextHolder>(),
        registry.get<LoggerFactory>()->getLogger(Module::WS));
}

void WSConnectProvider::setCommunicationStarter(
    const std::shared_ptr<CommunicationStarter> &starter)
{
    // Held weakly: the starter's owner must keep it alive, and a start that finds it gone does
    // nothing.
    _starter = starter;
}

// The answer changes with switchClient(), so code that means the old transport must use it before
// switching.
stomp::Client &WSConnectProvider::current() const
{
    return _useWebSocket ? *_stompClient : *_sockJsStompClient;
}

bool WSConnectProvider::isConnected() const
{
    return current().isActive() && current().isConnected();
}

// False both before the first connect() and after finish(), since a finished attempt is not
// cleared.
bool WSConnectProvider::attemptPending() const
{
    return _connectionCompleter && !_connectionCompleter->completed;
}

void WSConnectProvider::configure(stomp::Client &client)
{
    // The token as it is, in the handshake and in CONNECT; never in the address.
    const QString token = _http->accessToken();
    // Set anew for each attempt, before activation, so that a token refreshed since the last one
    // is used. The assignment replaces whatever headers were there.
    client.config().webSocketHeaders = { { "Authorization", token.toUtf8() } };
    client.config().connectHeaders = { { QStringLiteral("Authorization"), token } };
}

void WSConnectProvider::closeWaits()
{
    if (_closed)
        return;
    // Set before deactivate(), so that a close it brings about cannot schedule another start.
    // Nothing here resets it: connect() fails from now on and starts already scheduled do nothing.
    _closed = true;
    current().deactivate();
    finish(ConnectionResult::FAILED);
}

QCoro::Task<ConnectionResult> WSConnectProvider::connect()
{
    if (_closed)
        co_return ConnectionResult::FAILED;
    if (isConnected()) {
        _logger->w(QStringLiteral("connect: already connected"));
        co_return ConnectionResult::ALREADY_CONNECTED;
    }
    // The local pointer keeps this caller's attempt alive across the waits below, even if a later
    // attempt takes its place in _connectionCompleter. While an attempt is pending, a second
    // caller skips the block and shares its outcome.
    std::shared_ptr<Attempt> attempt = _connectionCompleter;
    if (!attemptPending()) {
        attempt = std::make_shared<Attempt>();
        _connectionCompleter = attempt;
        // Counts from 1: the first three closes raise it to 4, and the fourth finds it above 3 in
        // onDone().
        _reconnectionAttempt = 1;
        configure(current());
        current().activate();
        // The timer is not cancelled when the attempt ends, so it holds the attempt only weakly
        // and timedOut() checks whether it still matters.
        const std::weak_ptr<Attempt> weak = attempt;
        Clock::instance().singleShot(_timings.attempt, this, [this, weak] {
            if (std::shared_ptr<Attempt> pending = weak.lock())
                timedOut(pending);
        });
        QCoro::Task<> status = setConnectionStatus(ConnectionStatus::CONNECTING);
        co_await std::move(status);
    }
    co_await attempt->done;
    co_return attempt->result;
}

void WSConnectProvider::timedOut(std::shared_ptr<Attempt> attempt)
{
    // The timer also fires for attempts that have ended or been replaced; acting on those would
    // tear down a later, working connection.
    if (attempt->completed || attempt != _connectionCompleter)
        return;
    _logger->w(QStringLiteral("onTimeout connector future"));
    // Must come before switchClient(), after which current() is the other transport and this one
    // would be left running.
    current().deactivate();
    finish(ConnectionResult::FAILED);
    // A transport that hangs without closing is as unusable as one that keeps closing.
    switchClient();
    setConnectionStatus(ConnectionStatus::DISCONNECTED);
}

// The first call decides the result and later ones do nothing, so callers need not check whether
// an attempt is pending.
void WSConnectProvider::finish(ConnectionResult result)
{
    if (!attemptPending())
        return;
    // The flag and the result are set before the event completes: a waiter that resumes reads the
    // result and may call connect() again, which must not join this attempt.
    _connectionCompleter->completed = true;
    _connectionCompleter->result = result;
    _connectionCompleter->done.complete();
}

// Unlike closeWaits(), this leaves connect() usable. It does not finish a pending attempt itself;
// the attempt's timer does so if nothing else has.
void WSConnectProvider::disconnect()
{
    current().deactivate();
}

void WSConnectProvider::onConnect()
{
    stomp::Client &client = current();
    // The connection may be gone again by the time the signal is handled; the attempt then stays
    // pending for a reconnect or the timer.
    if (!client.isConnected())
        return;
    // A subscription id left from an earlier connect is dropped first, so that only one device
    // subscription is tracked.
    if (!_deviceSubscription.isEmpty()) {
        client.unsubscribe(_deviceSubscription);
        _deviceSubscription.clear();
    }
    const QString user = client.subscribe(
        QString(), { { QStringLiteral("subscribe-account-destination"), QString() } },
        [this](const stomp::Frame &frame) { onUserTopic(frame); });
    stomp::Headers deviceHeaders { { QStringLiteral("client-version"),
                                     _context->version().version() } };
    // A setting that is not there counts as false, and the header is then left out altogether.
    if (_context->getSetting<bool>(QStringLiteral("invisibleMode")).value_or(false))
        deviceHeaders.append({ QStringLiteral("hide-online-status"), QString() });
    _deviceSubscription = client.subscribe(
        QString(), deviceHeaders, [this](const stomp::Frame &frame) { onDeviceTopic(frame); });
    // An empty id counts as a failed subscription. The session needs both topics, so one missing
    // is enough to give up the connection and start over.
    if (user.isEmpty() || _deviceSubscription.isEmpty()) {
        client.deactivate();
        finish(ConnectionResult::FAILED);
        setConnectionStatus(ConnectionStatus::DISCONNECTED);
        return;
    }
    // Reset only once both subscriptions are in place, so that the next failed authorization
    // begins again at backoffFirst.
    _backoff = 0ms;
    finish(ConnectionResult::SUCCESSED);
    setConnectionStatus(ConnectionStatus::SYNCHRONIZATION);
}

void WSConnectProvider::onDone()
{
    // This close was caused by onStompError(). refreshTokenAndReconnect() finishes the attempt and
    // sets the status when the refresh ends; doing it here too would schedule a second start,
    // before the new token is there.
    if (_isTokenRefreshing)
        return;
    _deviceSubscription.clear();
    // With no attempt pending, an established session was lost. Deactivating keeps the client from
    // reopening the socket by itself, so the restart goes through the starter and connect() with
    // fresh headers.
    if (!attemptPending()) {
        current().deactivate();
        setConnectionStatus(ConnectionStatus::DISCONNECTED);
        return;
    }
    // The client opens a new socket by itself; the fourth close of an attempt changes transport.
    if (_reconnectionAttempt > 3) {
        finish(ConnectionResult::FAILED);
        current().deactivate();
        switchClient();
        // Passing false makes the start on the other transport wait for restartDelay instead of
        // following at once.
        setConnectionStatus(ConnectionStatus::DISCONNECTED, false);
        return;
    }
    // The attempt stays pending and its timer keeps running from the first activation, so a slow
    // series of closes may end by timeout before the fourth.
    ++_reconnectionAttempt;
}

void WSConnectProvider::switchClient()
{
    // Read before the flag flips, so the log names the transport being switched to.
    _logger->i(QStringLiteral("Switch client to ")
               + (_useWebSocket ? QStringLiteral("SockJs") : QStringLiteral("WS")));
    _useWebSocket = !_useWebSocket;
}

void WSConnectProvider::onStompError(const stomp::Frame &frame)
{
    const QString message = frame.header(QStringLiteral("message")).value_or(QString());
    _logger->w(QStringLiteral("WS error: ") + message);
    if (!_deviceSubscription.isEmpty()) {
        current().unsubscribe(_deviceSubscription);
        _deviceSubscription.clear();
    }
    // The server's message text alone tells this case apart, so the match depends on its exact
    // wording and case.
    if (message.contains(QLatin1String("Token has been compromised"))) {
        _logger->e(QStringLiteral("WS error: ") + message);
        // Must be set before deactivate(), so that onDone() ignores the close that follows.
        _isTokenRefreshing = true;
        current().deactivate();
        // The task is not awaited: this handler returns while the refresh is still under way.
        refreshTokenAndReconnect();
    }
    // Any other error ends the session: the client closes the socket and the close restarts.
}

QCoro::Task<> WSConnectProvider::refreshTokenAndReconnect()
{
    // The provider lives as long as the program.
    try {
        QCoro::Task<AuthResultType> refresh = _http->forceTokenRefresh();
        co_await std::move(refresh);
    } catch (...) {
        // Whatever the refresh gave, the next start tries with what the client holds.
    }
    // Reached after a failed refresh as well, because the exception is caught; left set, it would
    // make onDone() ignore all later closes.
    _isTokenRefreshing = false;
    // Releases callers still waiting in connect(); if the session was already established, this
    // does nothing.
    finish(ConnectionResult::FAILED);
    QCoro::Task<> status = setConnectionStatus(ConnectionStatus::DISCONNECTED);
    co_await std::move(status);
}

// The body has no co_await, so its work is done when the call returns, even where the caller drops
// the task. DISCONNECTED does more than record a state: each such call also schedules a start.
QCoro::Task<> WSConnectProvider::setConnectionStatus(ConnectionStatus status, bool immediately)
{
    _logger->w(QStringLiteral("setConnectionStatus ") + logForm(status) + QLatin1Char(' ')
               + (immediately ? QStringLiteral("true") : QStringLiteral("false")));
    _store->dispatch(SetConnectionStatusReducer({ .status = status }));
    if (status != ConnectionStatus::DISCONNECTED)
        co_return;
    // Without a connection no presence arrives, so persons would keep their last status. Contacts
    // of other types are left as they are.
    QHash<QString, StatusDO> offline;
    for (const ContactRef &contact : _store->state().contactList.contacts) {
        if (contact->type == ContactType::PERSON)
            offline.insert(contact->serverId, StatusDO { .status = OnlineStatusType::OFFLINE });
    }
    _store->dispatch(UpdateContactListOnlineStatusReducer({ .statuses = std::move(offline) }));
    scheduleStart(immediately ? 0ms : _timings.restartDelay);
}

// Calls are not merged: two of them schedule two starts.
void WSConnectProvider::scheduleStart(std::chrono::milliseconds delay)
{
    if (_closed)
        return;
    Clock::instance().singleShot(delay, this, [this] {
        // Checked again because closeWaits() may have run during the delay.
        if (_closed)
            return;
        if (const std::shared_ptr<CommunicationStarter> starter = _starter.lock())
            starter->startCommunication();
    });
}

void WSConnectProvider::retryAfterFailedAuthorization(bool credentialsRefused)
{
    // No timer is set here, so the next start has to come from elsewhere.
    if (credentialsRefused) {
        _logger->w(QStringLiteral("Authorization refused: no reconnect until it changes"));
        return;
    }
    // Doubles from backoffFirst up to backoffMax. With 1 s and 30 s, for example, the waits are 1,
    // 2, 4, 8, 16, 30 and then 30 s again.
    _backoff
        = _backoff == 0ms ? _timings.backoffFirst : std::min(_backoff * 2, _timings.backoffMax);
    // ±20 %, so that many clients do not come back at the same moment.
    const double jitter = 0.8 + 0.4 * QRandomGenerator::global()->generateDouble();
    // The factor runs from 0.8 to just under 1.2, so 1000 ms becomes 800 to 1200 ms, and a wait at
    // backoffMax may exceed it by a fifth. _backoff itself stays without jitter, so the doubling
    // is not skewed.
    scheduleStart(std::chrono::milliseconds(qint64(double(_backoff.count()) * jitter)));
}

void WSConnectProvider::addMessageHandler(ServerMessageType type, MessageHandler handler)
{
    // Handlers of one type add up and run in the order they were added.
    _messageHandlers[type].append(std::move(handler));
}

// onUserTopic() calls handlers for two types, with different arguments: CONTACT_STATUS handlers
// get a ContactOnlineStatusMessage, TYPING_SIGNAL handlers the frame's data as it came.
void WSConnectProvider::addObjectHanlder(ObjectType type, ObjectHandler handler)
{
    _objectHandlers[type].append(std::move(handler));
}

namespace {

// The body of a user topic frame. A text body is read by the fast reader where it takes it; a
// binary body is read one character per byte. Throws for a body that does not read.
FrameBody frameBodyOf(const stomp::Frame &frame)
{
    FrameBody body;
    // The fast reader takes only valid UTF-8, which reads the same as its text.
    if (!frame.binaryBody
        && json::withParsed(
            std::string_view(frame.body.constData(), std::size_t(frame.body.size())),
            [&body](const json::ParsedValue &document) {
                return json::readParsed(document, body);
            }))
        return body;
    // Latin-1 maps each byte to the character of the same number, so the bytes C3 A9 become two
    // characters here, where UTF-8 would give one.
    const QString text
        = frame.binaryBody ? QString::fromLatin1(frame.body) : QString::fromUtf8(frame.body);
    // Builds a new value, so nothing a fast read left half filled in `body` is used.
    return json::fromText<FrameBody>(text);
}

} // namespace

void WSConnectProvider::onUserTopic(const stomp::Frame &frame)
{
    try {
        const FrameBody body = frameBodyOf(frame);
        // Frames of other object types are dropped without a log entry.
        if (body.objectType == ObjectType::CONTACT_STATUS) {
            const ContactOnlineStatusMessage status
                = ContactOnlineStatusMessage::fromMap(body.data);
            const QList<ObjectHandler> handlers = _objectHandlers.value(ObjectType::CONTACT_STATUS);
            for (const ObjectHandler &handler : handlers)
                handler(status);
        } else if (body.objectType == ObjectType::TYPING_SIGNAL) {
            const QList<ObjectHandler> handlers = _objectHandlers.value(ObjectType::TYPING_SIGNAL);
            for (const ObjectHandler &handler : handlers)
                handler(body.data);
        }
    } catch (const Exception &e) {
        // Exceptions of this type thrown by a handler land here too; the handlers after it are
        // then skipped for this frame.
        _logger->w(QStringLiteral("Unreadable frame on the user topic: ") + e.message());
    }
}

namespace {

// The server message of a device frame read from the parsed text, as messageOfDeviceFrame reads
// it from the Json; false when it leaves the frame to that reading.
bool readDeviceFrame(const json::ParsedValue &document, std::optional<ServerMessage> *message)
{
    if (!document.isObject())
        return false;
    const json::ParsedObject members(document);
    std::optional<json::ParsedValue> data;
    // "body" goes before "data", and a null counts as absent: with "body" null and "data" an
    // object, the object is taken.
    for (const char *key : { "body", "data" }) {
        std::optional<json::ParsedValue> found = members.member(key);
        if (found && !found->isNull()) {
            data = found;
            break;
        }
    }
    // FrameBody reads nothing else of the document: a named type and a carried value, which
    // the full reading takes out before reading it.
    const std::optional<json::ParsedValue> type = members.member("objectType");
    if (!type || type->kind() != json::ParsedValue::Kind::Text || !data)
        return false;
    // A type name not known here is left to the full reading, which decides whether it is an
    // error.
    const std::optional<ObjectType> objectType = enumFromWireName<ObjectType>(type->text());
    if (!objectType)
        return false;
    // True with no message means the frame was understood and is of another kind; false would have
    // it parsed a second time.
    if (*objectType != ObjectType::MESSAGE) {
        message->reset();
        return true;
    }
    // If this fails, the message may be half filled. The caller then ignores it and reads the
    // frame again in full.
    return json::readParsed(*data, message->emplace());
}

// The server message a device frame carries; none for a frame of another kind. Throws for a
// frame that does not read.
std::optional<ServerMessage> messageOfDeviceFrame(const QByteArray &text)
{
    std::optional<ServerMessage> message;
    const bool read = json::withParsed(std::string_view(text.constData(), std::size_t(text.size())),
                                       [&message](const json::ParsedValue &document) {
                                           return readDeviceFrame(document, &message);
                                       });
    if (read)
        return message;
    // The message is read from the document itself: FrameBody would copy it first.
    Json document = json::parse(text);
    Json data;
    if (document.is_object()) {
        for (const char *key : { "body", "data" }) {
            const auto found = document.find(key);
            if (found != document.end() && !found->is_null()) {
                // The payload is moved out and an empty object put in its place, so that reading
                // FrameBody below still finds a value under the key but has nothing large to copy.
                data = std::move(*found);
                *found = Json::object();
                break;
            }
        }
    }
    const FrameBody body = json::read<FrameBody>(document);
    // The type is checked before the payload is read, so the payload of another kind is never read
    // as a ServerMessage.
    if (body.objectType != ObjectType::MESSAGE)
        return std::nullopt;
    return json::read<ServerMessage>(data);
}

} // namespace

void WSConnectProvider::onDeviceTopic(const stomp::Frame &frame)
{
    try {
        // Unlike on the user topic, binaryBody plays no part here: the bytes are parsed as they
        // are.
        const std::optional<ServerMessage> message = messageOfDeviceFrame(frame.body);
        if (!message)
            return;
        // Only the message's kind, never its content.
        if (_logger->isEnabled(LogLevel::info))
            _logger->i(QStringLiteral("Server message ") + enumText(message->type));
        // A shared copy, iterated const: a handler may add handlers, and iterating the temporary
        // would detach it (a copy of every handler per message).
        const QList<MessageHandler> handlers = _messageHandlers.value(message->type);
        for (const MessageHandler &handler : handlers)
            handler(*message);
    } catch (const Exception &e) {
        _logger->w(QStringLiteral("Unreadable frame on the device topic: ") + e.message());
    }
}

void WSConnectProvider::sendTypingSignal(const ContactState &selectedContact)
{
    if (selectedContact.type != ContactType::PERSON && selectedContact.type != ContactType::GROUP)
        return;
    const QString own = _store->state().user.serverId;
    QSet<QString> recipients;
    if (selectedContact.type == ContactType::PERSON) {
        recipients.insert(selectedContact.serverId);
    } else {
        const Json members = selectedContact.getInfoOrDefault("members");
        // Without an array of members nobody is addressed, and entries that are not strings are
        // passed over.
        if (members.is_array()) {
            for (const Json &member : members) {
                if (member.is_string())
                    recipients.insert(QString::fromStdString(member.get<std::string>()));
            }
        }
    }
    // Keeps the user's own signal from coming back to them; a chat with oneself is left with no
    // recipients.
    recipients.remove(own);
    if (isConnected()) {
        // The chat is named as the recipient sees it. When A types to B, B knows that chat by A's
        // id, so chatId is A; in group G it is G for all members.
        const QString chatId
            = selectedContact.type == ContactType::PERSON ? own : selectedContact.serverId;
        // Typing to B and then to C gives true, to B twice false. Sets are compared, so the order
        // of a group's members does not matter.
        const bool force = recipients != _lastTypingRecipients;
        // The ids are captured by value, so the action does not depend on this call's locals;
        // current() is looked up when it runs.
        _typingThrottler->runAndWait(
            [this, recipients, chatId, own] {
                FrameBody body;
                body.objectType = ObjectType::TYPING_SIGNAL;
                body.data = Json { { "chatId", chatId.toStdString() },
                                   { "senderId", own.toStdString() } };
                // Encoded once, since the same text goes to each recipient.
                const QByteArray text = json::toText(body, JsonTextForm::Compact).toUtf8();
                for (const QString &recipient : recipients)
                    current().send(
                        QStringLiteral("/topic/") + recipient,
                        { { QStringLiteral("typing-signal"), QString() },
                          { QStringLiteral("content-type"), QStringLiteral("text/plain") } },
                        text);
            },
            force);
    }
    // Updated even without a connection, so after a reconnect the same recipients do not count as
    // new.
    _lastTypingRecipients = recipients;
}

} // namespace vx
