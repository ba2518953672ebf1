/*
 * Exposes one call's screen to QML as read-only properties, with invokable methods for the user's
 * actions. All changing properties share a single notification, so one emit makes QML read them
 * all again. The three button models are members with fixed addresses, hence constant properties;
 * their contents change instead. Until the first show() there is no call, and the actions that
 * need one do nothing.
 */
#pragma once

#include "sip/sip_call.h"
#include "ui/calls/call_elements.h"
#include "ui/telephony/telephony_rules.h"
#include "utils/clock.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vx {

// The in-call screen's state: talk timer, key pad, speaker, mute and the buttons by the call's
// state. The dial screen hands it the call and its events and starts and stops the timer.
class SipCallScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the dial screen")
    Q_PROPERTY(QString timerText READ timerText NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool onHold READ onHold NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(bool speakerOn READ speakerOn NOTIFY changed)
    Q_PROPERTY(bool keyPadShown READ keyPadShown NOTIFY changed)
    Q_PROPERTY(QString contactName READ contactName NOTIFY changed)
    Q_PROPERTY(QString remoteIdentity READ remoteIdentity NOTIFY changed)
    Q_PROPERTY(QString stateName READ stateName NOTIFY changed)
    Q_PROPERTY(vx::DialPadModel *upperButtons READ upperButtons CONSTANT)
    Q_PROPERTY(vx::DialPadModel *keys READ keys CONSTANT)
    Q_PROPERTY(vx::DialPadModel *bottomButtons READ bottomButtons CONSTANT)
    Q_PROPERTY(bool keysShown READ keysShown NOTIFY changed)
public:
    explicit SipCallScreenState(QObject *parent = nullptr);
    ~SipCallScreenState() override;

    // Replaces the call, stream and name as a whole, so each event must bring all of them again,
    // not just the new state.
    void show(sip::SipCallPtr call, sip::SipCallState state, StreamPtr localStream,
              QString contactName);
    void startTimer();
    void stopTimer();
    // The timer exists only between start and stop, so its presence is the running flag.
    bool timerRunning() const { return _timer != nullptr; }

    QString timerText() const { return _timerText; }
    QString statusText() const;
    bool onHold() const { return _state == sip::SipCallState::Hold; }
    bool muted() const { return _muted; }
    bool speakerOn() const { return _speakerOn; }
    bool keyPadShown() const { return _keyPadShown; }
    // Whether the keys are really visible, as decided from the call state and the toggle together;
    // keyPadShown() is the toggle alone.
    bool keysShown() const { return _buttons.keys; }
    QString contactName() const { return _contactName; }
    // Empty before a call is handed over.
    QString remoteIdentity() const { return _call ? _call->remoteIdentity() : QString(); }
    QString stateName() const { return sip::toString(_state); }
    sip::SipCallState state() const { return _state; }
    const telephony::CallButtons &buttons() const { return _buttons; }
    DialPadModel *upperButtons() { return &_upper; }
    DialPadModel *keys() { return &_keys; }
    DialPadModel *bottomButtons() { return &_bottom; }

    Q_INVOKABLE void toggleKeyPad();
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void toggleSpeaker();
    // With 603, as every hang-up of this screen.
    Q_INVOKABLE void hangUp();
    Q_INVOKABLE void sendKey(const QString &key);

Q_SIGNALS:
    void changed();

private:
    void rebuild();
    // Gives no value for an empty slot. The handlers it builds capture this object, so they must
    // not be run after it is gone.
    std::optional<DialButtonEntity> entity(telephony::CallButton button);

    sip::SipCallPtr _call;
    sip::SipCallState _state = sip::SipCallState::None;
    StreamPtr _localStream;
    QString _contactName;
    QString _timerText = QStringLiteral("00:00");
    // Follows the last Muted or Unmuted event, so it survives other states: muted and then put on
    // hold is still muted.
    bool _muted = false;
    bool _speakerOn = false;
    bool _keyPadShown = false;
    std::unique_ptr<Timer> _timer;
    // Monotonic milliseconds, so a change of the system clock does not disturb the talk time.
    qint64 _timerStartMs = 0;
    // The layout of the last rebuild(), kept so that getters need not compute it again.
    telephony::CallButtons _buttons;
    DialPadModel _upper;
    DialPadModel _keys;
    DialPadModel _bottom;
};

} // namespace vx
