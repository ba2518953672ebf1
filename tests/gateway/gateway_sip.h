#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QWebSocketServer>

#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

namespace vx::sip {
class SipMessage;
}

namespace vx::gateway {

class CallsModel;
class SipCalleeMedia;

// An answer to a WebRTC offer that carries no media: the offer's sections with an active DTLS
// role, ICE credentials of the callee's and no candidates. The callee's default answer.
QString signallingAnswer(const QString &offer);

// The telephony provider's SIP side on loopback: a registrar over WebSocket (the "sip"
// subprotocol, a port of its own) that challenges every REGISTER once with a digest and then
// takes it, and a callee that rings and answers every INVITE, takes hold and resume, and ends on
// BYE or CANCEL. What happened is recorded per call, the keys as they came: in SIP INFO requests
// or, from the callee's media, as telephone events.
class SipRegistrar : public QObject
{
    Q_OBJECT
public:
    // The SDP answer to an offer; none refuses the call with 488.
    using Answerer
        = std::function<std::optional<QString>(const QString &callId, const QString &offer)>;

    struct CallRecord
    {
        QString callId;
        QString from;
        // The number called (the user part of the request URI).
        QString number;
        // "INVITE", "ACK", "HOLD", "RESUME", "BYE", "CANCEL" in order.
        QStringList events;
        // The keys that reached the callee in INFO requests ("application/dtmf-relay").
        QString infoKeys;
        // The keys the callee's media heard as telephone events, and how long each lasted.
        QString eventKeys;
        QList<int> eventMs;
        bool answered = false;
        bool ended = false;
    };

    explicit SipRegistrar(QObject *parent = nullptr);
    ~SipRegistrar() override;

    // Listens on 127.0.0.1; throws std::runtime_error when it cannot.
    quint16 listen(quint16 port = 0);
    // "ws://127.0.0.1:<port>".
    QUrl url() const;

    // The account's SIP password, as the service keeps it (the SHA-256 text of the password).
    void setPassword(const QString &user, const QString &password);
    // Takes the telephony accounts of the gateway's model, each with its password as the
    // service keeps it (sipPasswordHash of the account's password).
    void takeAccountsOf(CallsModel &calls);
    void setAnswerer(Answerer answerer) { _answerer = std::move(answerer); }
    // Calls are answered by this media, which ends with them and whose keys are recorded.
    void answerWith(SipCalleeMedia &media);
    // The callee rings this long before it answers (0: at once after 180).
    void setAnswerDelay(int ms) { _answerDelayMs = ms; }
    // Records a key the media heard for a call.
    void recordTelephoneEvent(const QString &callId, QChar key, int durationMs);

    QStringList registered() const;
    // REGISTERs that came with wrong credentials.
    int refused() const { return _refused; }
    QList<CallRecord> calls() const { return _calls; }

Q_SIGNALS:
    void registeredChanged();
    void callChanged(const QString &callId);

private:
    struct Session;
    void onConnection();
    void onMessage(Session *session, const QByteArray &bytes);
    void onRegister(Session *session, const sip::SipMessage &request);
    void onInvite(Session *session, const sip::SipMessage &request);
    void reply(Session *session, const sip::SipMessage &request, int status, const QString &reason,
               const QList<QPair<QString, QString>> &headers = {}, const QByteArray &body = {});
    CallRecord *record(const QString &callId);
    std::optional<QString> passwordOf(const QString &user) const;
    void ended(CallRecord *call, const QString &event);

    QWebSocketServer _server;
    QHash<QString, QString> _passwords;
    QHash<QString, QString> _bindings;
    QList<CallRecord> _calls;
    std::vector<std::unique_ptr<Session>> _sessions;
    Answerer _answerer;
    CallsModel *_accounts = nullptr;
    std::function<void(const QString &callId)> _onEnded;
    int _answerDelayMs = 0;
    int _refused = 0;
    QString _nonce;
};

} // namespace vx::gateway
