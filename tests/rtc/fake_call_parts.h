/*
 * Replaces what surrounds the call manager with in-memory doubles: the engine, the server
 * requests, the host program and the sounds. They note the requests made of them and take their
 * results from public fields that the test sets beforehand. The engine reports back through the
 * hooks given to its constructor and awaits them, so such a task ends only after the hook has
 * finished. Optional events keep a step suspended, which lets a test act in the middle of
 * connecting, media setup or disposal.
 */
#pragma once

#include "rtc/call_manager_state_notifier.h"
#include "rtc/server_mixing_call_manager.h"
#include "rtc/sound_engine.h"
#include "utils/async_event.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>

namespace vx::test {

// An engine that records what the manager asks, one line each ("startCall VIDEO",
// "acceptCall", "dispose", "disposeUserMedia", "muteMic on", ...). A call it starts or accepts
// has a peer connection at once unless `connectionWaits` holds it back; `dispose` reports Closed.
class FakeCallEngine : public CallEngine
{
public:
    explicit FakeCallEngine(CallEngineHooks hooks)
        : hooks(std::move(hooks))
    {
    }

    QCoro::Task<> startCall(CallType callType, std::optional<QString>) override
    {
        calls << QStringLiteral("startCall ") + enumText(callType);
        co_await opened();
        // Runs once the connection is open, so the outcome finds pc and hasMedia true and may
        // itself call report() or dispose() on this engine. While connectionWaits holds the call
        // back, the outcome has not run.
        if (startOutcome)
            co_await startOutcome(*this);
    }
    QCoro::Task<> acceptCall() override
    {
        calls << QStringLiteral("acceptCall");
        co_await opened();
    }
    QCoro::Task<> initLocalStream(CallType callType) override
    {
        calls << QStringLiteral("initLocalStream ") + enumText(callType);
        // The request is already in calls while this waits, but hasMedia stays false until the
        // event completes. The peer connection is not involved: pc keeps its value.
        if (mediaWaits)
            co_await *mediaWaits;
        hasMedia = true;
    }
    QCoro::Task<> processOffer(QString sdp) override
    {
        calls << QStringLiteral("offer ") + sdp;
        co_return;
    }
    QCoro::Task<> processCandidate(Candidate candidate) override
    {
        calls << QStringLiteral("candidate ") + candidate.candidate;
        co_return;
    }
    void muteMic(bool muted) override
    {
        calls << QStringLiteral("muteMic ") + (muted ? "on" : "off");
    }
    bool muteRemoteAudio(const ContactState &contact, bool muted) override
    {
        calls << QStringLiteral("muteRemote %1 %2").arg(contact.serverId, muted ? "on" : "off");
        // The result is the opposite of the request: muting returns false and unmuting returns
        // true. The contact is not looked up, so the answer is the same for an unknown one.
        return !muted;
    }
    QCoro::Task<> enableVideo(bool fromScreenSharing) override
    {
        calls << QStringLiteral("enableVideo") + (fromScreenSharing ? " fromSharing" : "");
        // The change goes straight to the shared call state, so hooks.state must be set before a
        // test reaches this. disableVideo() uses the same toggle without an argument; neither
        // keeps a camera flag of its own here.
        hooks.state->toggleCamera(fromScreenSharing);
        co_return;
    }
    QCoro::Task<> disableVideo() override
    {
        calls << QStringLiteral("disableVideo");
        hooks.state->toggleCamera();
        co_return;
    }
    QCoro::Task<> enableScreenSharing(std::function<QCoro::Task<>()> beforeShare,
                                      bool fromVideoCall) override
    {
        calls << QStringLiteral("enableScreenSharing") + (fromVideoCall ? " fromVideo" : "");
        // The callback may be empty. When given, it is awaited before the state toggles, so
        // whatever it does still sees the state from before sharing, and an exception from it
        // leaves sharing untouched.
        if (beforeShare)
            co_await beforeShare();
        hooks.state->toggleScreenSharing(fromVideoCall);
    }
    QCoro::Task<> disableScreenSharing() override
    {
        calls << QStringLiteral("disableScreenSharing");
        hooks.state->toggleScreenSharing();
        co_return;
    }
    // Every call is recorded, but Closed is reported only if a peer connection was open. Two calls
    // in a row on an open engine give two "dispose" lines and one Closed report; a call before any
    // connection gives a line and no report.
    QCoro::Task<> dispose() override
    {
        calls << QStringLiteral("dispose");
        if (disposeWaits)
            co_await *disposeWaits;
        if (!pc)
            co_return;
        // Cleared before the hook is awaited: if the handler of Closed disposes the engine again,
        // that inner call stops at the check above instead of reporting Closed a second time.
        pc = false;
        hasMedia = false;
        co_await hooks.onConnectionState(PeerConnectionState::Closed);
    }
    // Drops only the local media. The peer connection stays open and no connection state is
    // reported, unlike dispose().
    void disposeUserMedia() override
    {
        calls << QStringLiteral("disposeUserMedia");
        hasMedia = false;
    }
    bool hasPeerConnection() const override { return pc; }
    // Nothing in this class fills the map, so callers see no renderers. Returning a reference
    // needs a member to refer to.
    const QHash<QString, RendererPtr> &renderers() const override { return _renderers; }
    RendererPtr localRenderer() const override { return nullptr; }
    AudioLevelStreamPtr audioLevelStream(const QString &) const override { return nullptr; }

    // What the media server does next, as the engine reports it.
    QCoro::Task<> report(PeerConnectionState s) { co_await hooks.onConnectionState(s); }

    CallEngineHooks hooks;
    QStringList calls;
    // Set by opened() and cleared by dispose(). report() leaves it alone, so a test that reports
    // Closed by hand still has hasPeerConnection() returning true until the engine is disposed.
    bool pc = false;
    bool hasMedia = false;
    // Held until completed: the peer connection, the local media, the disposal.
    std::shared_ptr<AsyncEvent> connectionWaits;
    std::shared_ptr<AsyncEvent> mediaWaits;
    std::shared_ptr<AsyncEvent> disposeWaits;
    // What the server answers the first offer of an outgoing call (locked, ...).
    std::function<QCoro::Task<>(FakeCallEngine &)> startOutcome;

private:
    // Shared by outgoing and accepted calls. Both flags turn true together and only after the
    // wait, so a test holding connectionWaits can observe a call that was requested but has no
    // connection or media yet.
    QCoro::Task<> opened()
    {
        if (connectionWaits)
            co_await *connectionWaits;
        pc = true;
        hasMedia = true;
    }
    QHash<QString, RendererPtr> _renderers;
};

// The call manager's requests, answered as the test scripts them; each is recorded.
class FakeCallApi : public CallApi
{
public:
    // One set of answers for several requests, though not every request tells them all apart; see
    // answerPlain() and addMembers().
    enum class Answer { Ok, NotFound, Locked, RemoteUpdate, Error };

    QCoro::Task<> hangup(FailureCallback onFailure, NotFoundCases cases) override
    {
        requests << QStringLiteral("hangup");
        co_await answerPlain(hangupAnswer, onFailure, cases.onNotFound);
    }
    // The answer depends on serverCall alone: empty leads to onNotFound, a value is passed on as
    // the server's state. The failure callback is never used, so this request cannot be made to
    // fail.
    QCoro::Task<> getCallState(FailureCallback onFailure,
                               SuccessCallback<ServerCallState> onSuccess,
                               NotFoundCases cases) override
    {
        requests << QStringLiteral("getCallState");
        if (!serverCall) {
            co_await cases.onNotFound();
            co_return;
        }
        co_await onSuccess(*serverCall);
        (void)onFailure;
    }
    QCoro::Task<> getGuestLink(FailureCallback,
                               SuccessCallback<GuestLinkResponse> onSuccess) override
    {
        // Only the request itself is recorded, and it succeeds with whatever guestLink holds at
        // this moment.
        requests << QStringLiteral("link");
        GuestLinkResponse response { guestLink };
        co_await onSuccess(std::move(response));
    }
    QCoro::Task<> addMembers(FailureCallback onFailure,
                             Callback<QStringList, QStringList> onSuccess,
                             RemoteUpdateLockedCases cases, AddMembersRequest request) override
    {
        // Receivers are joined with commas and no space: "a" and "b" are recorded as "addMembers
        // a,b", and an empty list leaves "addMembers " with its trailing space.
        requests << QStringLiteral("addMembers ") + request.receivers.join(',');
        switch (addAnswer) {
        case Answer::Ok:
            // Both lists are empty by default, which reports no receiver as not dialled or
            // incompatible. They are not checked against the receivers of the request.
            co_await onSuccess(notDialled, incompatible);
            break;
        case Answer::Locked:
            co_await cases.onLocked();
            break;
        case Answer::RemoteUpdate:
            co_await cases.onRemoteUpdate();
            break;
        case Answer::NotFound:
        case Answer::Error:
            // This request has no separate not-found callback in use, so NotFound takes the same
            // path as Error. The failure callback is called directly and not awaited, unlike the
            // other outcomes.
            onFailure(std::make_exception_ptr(std::runtime_error("refused")), {});
            break;
        }
    }
    QCoro::Task<> kickMembers(FailureCallback, SuccessCallback<void> onSuccess,
                              MembersData members) override
    {
        requests << QStringLiteral("kick ") + members.members.join(',');
        co_await onSuccess();
    }

    QStringList requests;
    Answer hangupAnswer = Answer::Ok;
    // None: not found.
    std::optional<ServerCallState> serverCall;
    QString guestLink = QStringLiteral("https://vantrelux.com/call/join/secret-room");
    Answer addAnswer = Answer::Ok;
    QStringList notDialled;
    QStringList incompatible;

private:
    // Ok, Locked and RemoteUpdate all end without calling anything, so for a hangup they look the
    // same: the task simply finishes. The callbacks are taken by value, which keeps them in the
    // coroutine while onNotFound is awaited.
    static QCoro::Task<> answerPlain(Answer answer, FailureCallback onFailure,
                                     CaseCallback onNotFound)
    {
        if (answer == Answer::NotFound)
            co_await onNotFound();
        else if (answer == Answer::Error)
            onFailure(std::make_exception_ptr(std::runtime_error("refused")), {});
    }
};

// The program around the manager: what it was asked, one line each.
class FakeCallHost : public CallHost
{
public:
    bool isConnected() const override { return connected; }
    ContactState ownContact() const override { return own; }
    std::optional<ContactState> findContact(const QString &serverId) const override
    {
        if (contacts.contains(serverId))
            return contacts.value(serverId);
        return std::nullopt;
    }
    // The call type is ignored: permitted answers for audio and video alike.
    QCoro::Task<bool> mayCall(CallType) override { co_return permitted; }
    void toast(const QString &text) override { events << QStringLiteral("toast ") + text; }
    void saveCallRecord(AddCallMessageAction record) override { records.append(record); }
    void showCallScreen() override { events << QStringLiteral("showCallScreen"); }
    void closeCallScreens() override { events << QStringLiteral("closeCallScreens"); }
    void showCallbackRequests() override { events << QStringLiteral("showCallbackRequests"); }
    void copyToClipboard(const QString &text) override { clipboard = text; }

    bool connected = true;
    bool permitted = true;
    ContactState own;
    QHash<QString, ContactState> contacts;
    // Toasts and screen requests share one list, so their relative order can be checked. Call
    // records and the clipboard are kept apart and carry no order relative to these lines.
    QStringList events;
    QList<AddCallMessageAction> records;
    QString clipboard;
};

// The alerts the manager plays: "ring", "dial", "stop", "disconnected", "failed".
class FakeCallSounds : public SoundEngine
{
public:
    void playAlert(AudioAsset asset) override { played << enumText(asset); }
    void playLoopedAlert(AudioAsset asset) override
    {
        // Only the two looped call sounds get short names. Another asset is recorded by its enum
        // text, exactly as playAlert() does, so such a line does not show whether the sound was
        // looped.
        played << (asset == AudioAsset::CALL_RINGTONE   ? QStringLiteral("ring")
                       : asset == AudioAsset::CALL_DIAL ? QStringLiteral("dial")
                                                        : enumText(asset));
    }
    void stopAlert() override { played << QStringLiteral("stop"); }
    void playDisconnectSound() override { played << QStringLiteral("disconnected"); }
    void playFailedSound() override { played << QStringLiteral("failed"); }
    // From here on the playback and recording part of the interface is inert: requests leave no
    // trace in played, handlers are dropped without being called, and recording reports false.
    QCoro::Task<double> allocPlayer(QString, QString) override { co_return 0.0; }
    void play(QString, QString, double, CancelHandler, ResumeHandler, FinishedHandler) override { }
    void pause(std::optional<QString>) override { }
    void resume(QString, double) override { }
    void stop(QString) override { }
    void setPlaybackPosition(QString, double) override { }
    void setPlaybackSpeed(double) override { }
    double playbackRate() const override { return 1.0; }
    double getPosition(const QString &) const override { return 0.0; }
    double currentPosition() const override { return 0.0; }
    double getCachedDuration(const QString &) const override { return 0.0; }
    bool isCurrentlyPlaying(const QString &) const override { return false; }
    void subscribe(ResumeHandler, CancelHandler, FinishedHandler) override { }
    QCoro::Task<bool> startRecord(QString) override { co_return false; }
    QCoro::Task<bool> stopRecord(QString) override { co_return false; }

    QStringList played;
};

} // namespace vx::test
