#pragma once

#include "sip/sip_call.h"
#include "sip/sip_digest.h"
#include "sip/sip_transport.h"
#include "utils/clock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace vx::sip {

struct SipSettings
{
    QUrl webSocketUrl;
    // "sip:user@host".
    QString uri;
    QString authorizationUser;
    // Already in the form the service expects (sipPasswordHash).
    QString password;
    QString userAgent = QStringLiteral("Vantrelux Desktop");
    std::chrono::seconds registerExpires { 600 };
};

// A SIP user agent over one transport: registers (digest, refresh, unregister) and places
// outgoing calls (INVITE, ACK, CANCEL, BYE, re-INVITE for hold). Incoming calls are refused with
// 486. The transport is reliable, so requests are not retransmitted; a request without a final
// answer fails after 64 × T1 (32 s), and answers that come again are absorbed.
class SipUserAgent : public QObject
{
    Q_OBJECT
public:
    using TransportFactory = std::function<std::unique_ptr<SipTransport>(const QUrl &)>;

    // The transport of the settings' address; a WebSocket one unless a test gives another.
    explicit SipUserAgent(TransportFactory factory = {}, QObject *parent = nullptr);
    ~SipUserAgent() override;

    SipRegistrationState registrationState() const { return _registration; }
    // Opens the transport and registers.
    void start(SipSettings settings);
    // Unregisters when registered, ends the calls and closes the transport.
    void stop();

    // A voice call to a number (or a URI) with this media; none when the agent is not started.
    SipCallPtr call(const QString &target, std::unique_ptr<SipMediaSession> media);

    static constexpr std::chrono::milliseconds kTransactionTimeout { 32'000 };

Q_SIGNALS:
    void registrationStateChanged(vx::sip::SipRegistrationState state);
    void callStateChanged(vx::sip::SipCallPtr call, vx::sip::SipCallStateEvent event);

private:
    friend class SipCall;
    struct Transaction;

    void onOpened();
    void onClosed();
    void onReceived(const QByteArray &bytes);
    void onResponse(const SipMessage &response);
    void onRequest(const SipMessage &request);

    void sendRegister(std::chrono::seconds expires, const QString &authorization = {});
    void onRegisterResponse(const SipMessage &response, std::chrono::seconds expires);
    void setRegistration(SipRegistrationState state);

    QCoro::Task<> startCall(SipCallPtr call);
    void sendInvite(const SipCallPtr &call, const QString &sdp, const QString &authorization = {});
    void onInviteResponse(const SipCallPtr &call, const SipMessage &response);
    void sendAck(const SipCallPtr &call, const SipMessage &response);
    // The ACK of a refused INVITE, in the INVITE's own transaction.
    void sendHopAck(const SipMessage &invite, const SipMessage &response);
    void sendCancel(const SipCallPtr &call);
    void sendBye(const SipCallPtr &call);
    void sendReinvite(const SipCallPtr &call, bool hold);
    void sendInfoDtmf(SipCall *call, QChar key);
    void hangup(SipCall *call);
    void setMuted(SipCall *call, bool muted);
    void setHold(SipCall *call, bool hold);
    void finish(const SipCallPtr &call, SipCallState state, QString cause, int status);
    void emitState(const SipCallPtr &call, SipCallState state);
    SipCallPtr shared(SipCall *call) const;

    // Sends a request in a new client transaction (branch + method); `onFinal` gets the final
    // answer, `onProvisional` each 1xx, `onTimeout` the end of the wait.
    void sendRequest(const SipMessage &request, std::function<void(const SipMessage &)> onAnswer,
                     std::function<void()> onTimeout);
    void respond(const SipMessage &request, int status, const QString &reason);
    SipMessage::Headers commonHeaders(const QString &branch) const;
    QString contact() const;
    QString host() const;
    std::optional<QString> answer(const SipMessage &challenge, const QString &method,
                                  const QString &uri, quint32 *nonceCount);

    TransportFactory _factory;
    std::unique_ptr<SipTransport> _transport;
    SipSettings _settings;
    bool _started = false;
    SipRegistrationState _registration = SipRegistrationState::None;
    QString _registerCallId;
    QString _registerTag;
    quint32 _registerCseq = 0;
    bool _registerAnswered = false;
    std::unique_ptr<Timer> _refresh;
    QString _contactUser;
    QHash<QString, std::shared_ptr<Transaction>> _transactions;
    // The answers to requests received lately, by branch and method, for their repeats.
    QHash<QString, QByteArray> _answered;
    QHash<QString, SipCallPtr> _calls;
    quint32 _nonceCount = 0;
};

} // namespace vx::sip
