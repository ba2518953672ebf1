#pragma once

#include "actions/calls/call_record_actions.h"
#include "http/base/async_lock.h"
#include "rtc/call_api.h"
#include "rtc/call_manager.h"

#include <QObject>
#include <QSet>

#include <memory>

namespace vx {

class Logger;
class SoundEngine;
class Timer;

// What the call manager needs of the program around it.
class CallHost
{
public:
    virtual ~CallHost() = default;

    // The realtime connection is up (connected or synchronizing).
    virtual bool isConnected() const = 0;
    virtual ContactState ownContact() const = 0;
    // The contact of the contact list with that id, or none.
    virtual std::optional<ContactState> findContact(const QString &serverId) const = 0;
    // The media permissions of a call of that kind.
    virtual QCoro::Task<bool> mayCall(CallType callType) = 0;
    virtual void toast(const QString &text) = 0;
    virtual void saveCallRecord(AddCallMessageAction record) = 0;
    virtual void showCallScreen() = 0;
    // Closes the expanded member view and the call screen where they are open.
    virtual void closeCallScreens() = 0;
    virtual void showCallbackRequests() = 0;
    virtual void copyToClipboard(const QString &text) = 0;
};

// The one call engine of the program: every call, person or group, is one peer connection to
// the service's media server, which mixes it. It runs the call's states, timers and sounds,
// drives the engine it makes at the first call, and writes the call record when a call ends.
class ServerMixingCallManager : public QObject, public CallManager
{
    Q_OBJECT
public:
    struct Setup
    {
        CallEngineFactory makeEngine;
        std::shared_ptr<CallApi> api;
        std::shared_ptr<SoundEngine> sounds;
        std::shared_ptr<Logger> logger;
        std::shared_ptr<CallHost> host;
        // This installation's device id, which a call running here is known by.
        QString deviceId;
    };

    // An unanswered outgoing call, and a restored one in the room, end after this.
    static constexpr std::chrono::milliseconds kOutgoingTimeout { 60000 };
    static constexpr std::chrono::milliseconds kRingtoneDelay { 1000 };
    // How long a new call waits for the previous one to be reset.
    static constexpr std::chrono::milliseconds kCallEndWait { 5000 };

    explicit ServerMixingCallManager(Setup setup);
    ~ServerMixingCallManager() override;

    void startOutgoingCall(QList<ContactState> contacts, CallType callType,
                           std::optional<QString> chatId = std::nullopt,
                           std::function<void()> onSuccess = {}) override;
    void startIncomingCall(QString caller, QString chatId, std::chrono::milliseconds ringTime,
                           QStringList members, CallType callType, QDateTime madeAt) override;
    void acceptCall() override;
    void hangup() override;
    void initCallIfExists() override;
    void addCallbackRequest(const ContactState &contact, qint64 requestedAtMs) override;

    void addMembersToCall(QList<ContactState> contacts) override;
    void kickMembersFromCall(QList<ContactState> contacts) override;
    void toggleMicrophoneMute() override;
    void toggleCamera() override;
    void toggleScreenSharing() override;
    void toggleMemberAudio(const ContactState &contact) override;
    void getGuestLink(std::function<void()> onCopied) override;

    CallType callType() const override { return _callType; }
    std::chrono::milliseconds callDuration() const override;
    void showCallScreen() override;
    std::optional<CurrentCall> currentCall() const override;
    QHash<QString, RendererPtr> renderers() const override;
    AudioLevelStreamPtr audioLevelStream(const QString &serverId) const override;

    CallEngine *engine() const { return _engine.get(); }
    CallDirection direction() const { return _direction; }

    // The tasks behind the operations above, for those who wait for them.
    QCoro::Task<> startOutgoing(QList<ContactState> contacts, CallType callType,
                                std::optional<QString> chatId, std::function<void()> onSuccess);
    QCoro::Task<> startIncoming(QString caller, QString chatId, std::chrono::milliseconds ringTime,
                                QStringList members, CallType callType, QDateTime madeAt);
    QCoro::Task<> accept();
    QCoro::Task<> hangUp();
    QCoro::Task<> restoreIfExists();

protected:
    QCoro::Task<> takeOffer(QString description) override;
    QCoro::Task<> takeCandidate(Candidate candidate) override;
    QCoro::Task<> takeAddedMembers(QStringList members) override;
    void takeKick() override;
    QCoro::Task<> takeReject(QString memberId) override;
    QCoro::Task<> takeAllyDeviceReject() override;
    QCoro::Task<> takeEndCall() override;

private:
    QString ownId() const;
    ContactState contactOf(const QString &serverId) const;
    void beginCall(QDateTime since);
    void ensureEngine();
    void startTimeout(std::chrono::milliseconds after, CallResult result);
    void cancelTimeout();
    QCoro::Task<> finish(CallResult result);
    QCoro::Task<> resetCallState();
    QCoro::Task<> finishSpoiledCall();
    // After a wait: the call of `serial` ended meanwhile, so what the engine opened goes.
    QCoro::Task<bool> endedWhileWaiting(quint64 serial);
    QCoro::Task<> takeServerCall(ServerCallState call);
    QCoro::Task<> restore(ServerCallState call);
    QCoro::Task<> onConnectionState(PeerConnectionState state);
    void onAddStream(const QString &streamId);
    void onRemoveStream(const QString &streamId);
    // Puts members known only by id back under the room's aliases, keeping their records.
    QCoro::Task<> takeAliases(QStringList serverIds);
    void saveCallInfo();
    FailureCallback logFailure(QString what) const;

    Setup _setup;
    std::unique_ptr<CallEngine> _engine;
    CallDirection _direction = CallDirection::INCOMING;
    CallResult _result = CallResult::CALL_REJECTED;
    CallType _callType = CallType::AUDIO;
    std::optional<QString> _chatId;
    QSet<QString> _memberIds;
    std::optional<CallState> _stateBeforeDisconnect;
    std::optional<qint64> _stopwatchStartMs;
    qint64 _offsetMs = 0;
    // A restored call's time in the room before this run; counted once it is accepted.
    qint64 _restoredOffsetMs = 0;
    std::unique_ptr<Timer> _timeout;
    CallResult _timeoutResult = CallResult::CALL_CANCELED;
    bool _noCallConnectedYet = true;
    std::shared_ptr<AsyncEvent> _callEnd;
    QDateTime _since;
    AsyncLock _resetLock;
    // Counts ended calls: a wait that finds it changed belongs to a call that is over.
    quint64 _serial = 0;
    // A connection being closed after its call ended reports nothing to the manager.
    bool _discarding = false;
};

} // namespace vx
