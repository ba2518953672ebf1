#pragma once

#include "model/wire/rtc.h"
#include "model/wire_enums.h"
#include "rtc/media/media_engine.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vx {

struct ContactState;
class CallManagerStateNotifier;

// The voice levels (0 to 1) of one member, to every listener.
class AudioLevelStream
{
public:
    using Listener = std::function<void(double)>;

    int listen(Listener listener);
    void cancel(int id);
    void add(double level);
    // Drops every listener; later levels go nowhere.
    void close();
    bool isClosed() const { return _closed; }
    double last() const { return _last; }

private:
    QList<std::pair<int, Listener>> _listeners;
    int _next = 0;
    double _last = 0;
    bool _closed = false;
};
using AudioLevelStreamPtr = std::shared_ptr<AudioLevelStream>;

// The media side of a call as the call manager drives it: the local media, the one peer
// connection to the media server and what arrives on it.
class CallEngine
{
public:
    virtual ~CallEngine() = default;

    // Opens the local media and the peer connection whose first offer starts the call.
    virtual QCoro::Task<> startCall(CallType callType, std::optional<QString> chatId) = 0;
    // The peer connection whose first offer joins the call; the local media is open.
    virtual QCoro::Task<> acceptCall() = 0;
    virtual QCoro::Task<> initLocalStream(CallType callType) = 0;
    virtual QCoro::Task<> processOffer(QString sdp) = 0;
    virtual QCoro::Task<> processCandidate(Candidate candidate) = 0;
    virtual void muteMic(bool muted) = 0;
    // The new enabled flag of that member's audio; false when it has none.
    virtual bool muteRemoteAudio(const ContactState &contact, bool muted) = 0;
    virtual QCoro::Task<> enableVideo(bool fromScreenSharing) = 0;
    virtual QCoro::Task<> disableVideo() = 0;
    virtual QCoro::Task<> enableScreenSharing(std::function<QCoro::Task<>()> beforeShare,
                                              bool fromVideoCall)
        = 0;
    virtual QCoro::Task<> disableScreenSharing() = 0;
    // Ends the call's media and reports the connection closed.
    virtual QCoro::Task<> dispose() = 0;
    // Releases the local media of a call that never connected.
    virtual void disposeUserMedia() = 0;

    virtual bool hasPeerConnection() const = 0;
    virtual const QHash<QString, RendererPtr> &renderers() const = 0;
    virtual RendererPtr localRenderer() const = 0;
    virtual AudioLevelStreamPtr audioLevelStream(const QString &streamId) const = 0;
};

// What the call manager hands an engine it makes: the state to keep and its handlers, which
// the engine calls on the event loop.
struct CallEngineHooks
{
    CallManagerStateNotifier *state = nullptr;
    // The engine waits for the manager's handling.
    std::function<QCoro::Task<>(PeerConnectionState)> onConnectionState;
    std::function<void(QString)> onAddStream;
    std::function<void(QString)> onRemoveStream;
    std::function<void()> stopAlert;
};

using CallEngineFactory = std::function<std::unique_ptr<CallEngine>(CallEngineHooks)>;

} // namespace vx
