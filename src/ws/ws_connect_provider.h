#pragma once

#include "model/app_enums.h"
#include "model/dto/status_do.h"
#include "model/wire/messages.h"
#include "model/wire_enums.h"
#include "modules/wait_source.h"
#include "redux/state/contact_state.h"
#include "ws/stomp/stomp_client.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace vx {

class AppContextHolder;
class AppStore;
class AsyncEvent;
class BaseHttpClient;
class Logger;
class Throttler;
class Timer;

// The connect-and-catch-up run that follows every lost connection; the message processor
// factory implements it.
class CommunicationStarter
{
public:
    virtual ~CommunicationStarter() = default;
    virtual void startCommunication() = 0;
};

// The realtime connection to the gateway: one STOMP session over a WebSocket at "/ws", or over
// the SockJS WebSocket transport at "/sock" after the WebSocket failed repeatedly. It keeps the
// connection status in the store, subscribes the user and the device topics, hands every frame
// body to the listeners by its kind, marks the person contacts offline when the connection is
// lost and has the communication started again, and sends the typing signal.
class WSConnectProvider : public QObject, public WaitSource
{
    Q_OBJECT
public:
    struct Timings
    {
        // Of one connection attempt.
        std::chrono::milliseconds attempt { 5000 };
        // Before the restart after a switch of transport or a lost network.
        std::chrono::milliseconds restartDelay { 3000 };
        std::chrono::milliseconds typingWindow { 5000 };
        // The back-off after a failed authorization: doubles from `backoffFirst` to `backoffMax`.
        std::chrono::milliseconds backoffFirst { 1000 };
        std::chrono::milliseconds backoffMax { 60000 };
    };

    // The gateway's origin is the HTTP client's.
    WSConnectProvider(std::shared_ptr<AppStore> store, std::shared_ptr<BaseHttpClient> http,
                      std::shared_ptr<AppContextHolder> context, std::shared_ptr<Logger> logger,
                      Timings timings);
    WSConnectProvider(std::shared_ptr<AppStore> store, std::shared_ptr<BaseHttpClient> http,
                      std::shared_ptr<AppContextHolder> context, std::shared_ptr<Logger> logger);
    ~WSConnectProvider() override;

    // The registry's factory: the store, the HTTP client, the context holder and the WS logger.
    static QCoro::Task<std::shared_ptr<WSConnectProvider>> init();

    // Held weakly: the starter (the message processor factory) holds this connection.
    void setCommunicationStarter(const std::shared_ptr<CommunicationStarter> &starter);

    // Starts an attempt, or joins the running one; ends within the attempt's time.
    QCoro::Task<ConnectionResult> connect();
    // Deactivates the current client; the caller sets the status.
    void disconnect();
    bool isConnected() const;
    // Stores the status; DISCONNECTED also marks the person contacts offline and has the
    // communication started again, at once or after the restart delay.
    QCoro::Task<> setConnectionStatus(ConnectionStatus status, bool immediately = true);

    using MessageHandler = std::function<void(const ServerMessage &)>;
    using ObjectPayload = std::variant<ContactOnlineStatusMessage, Json>;
    using ObjectHandler = std::function<void(const ObjectPayload &)>;
    // Every MESSAGE frame of that type on the device topic.
    void addMessageHandler(ServerMessageType type, MessageHandler handler);
    // CONTACT_STATUS (a ContactOnlineStatusMessage) and TYPING_SIGNAL (the data object) frames
    // of the user topic.
    void addObjectHanlder(ObjectType type, ObjectHandler handler);

    // To the other members of the open chat; at most once per typing window unless the members
    // change.
    void sendTypingSignal(const ContactState &selectedContact);

    // After an authorization that failed: the communication is started again after a growing,
    // jittered delay; not at all when the service refused the credentials themselves.
    void retryAfterFailedAuthorization(bool credentialsRefused);

    bool usesWebSocket() const { return _useWebSocket; }

    // The program is ending: the connection stops, a running attempt ends as FAILED, later ones
    // fail at once and the communication is not started again.
    void closeWaits() override;

private:
    struct Attempt;

    stomp::Client &current() const;
    void configure(stomp::Client &client);
    void onConnect();
    void onDone();
    void onStompError(const stomp::Frame &frame);
    QCoro::Task<> refreshTokenAndReconnect();
    void timedOut(std::shared_ptr<Attempt> attempt);
    void finish(ConnectionResult result);
    bool attemptPending() const;
    void switchClient();
    void onUserTopic(const stomp::Frame &frame);
    void onDeviceTopic(const stomp::Frame &frame);
    void scheduleStart(std::chrono::milliseconds delay);

    std::shared_ptr<AppStore> _store;
    std::shared_ptr<BaseHttpClient> _http;
    std::shared_ptr<AppContextHolder> _context;
    std::shared_ptr<Logger> _logger;
    std::weak_ptr<CommunicationStarter> _starter;
    Timings _timings;
    std::unique_ptr<stomp::Client> _stompClient;
    std::unique_ptr<stomp::Client> _sockJsStompClient;
    bool _useWebSocket = true;
    bool _isTokenRefreshing = false;
    bool _closed = false;
    std::shared_ptr<Attempt> _connectionCompleter;
    int _reconnectionAttempt = 0;
    QString _deviceSubscription;
    QHash<ServerMessageType, QList<MessageHandler>> _messageHandlers;
    QHash<ObjectType, QList<ObjectHandler>> _objectHandlers;
    std::unique_ptr<Throttler> _typingThrottler;
    QSet<QString> _lastTypingRecipients;
    std::chrono::milliseconds _backoff { 0 };
};

} // namespace vx
