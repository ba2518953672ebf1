/*
 * Derives the visible buttons from the call state and the local flags. Events arrive through
 * show(), taps through the button handlers; both end in rebuild(), which recreates the upper and
 * bottom rows and announces the change. Mute is the exception: a tap only asks the call, and the
 * flag follows when the matching event comes back through show(). The talk timer runs apart from
 * this and updates the text alone.
 */
#include "ui/telephony/sip_call_screen_state.h"

#include "l10n/text_lookup.h"

#include <QCoreApplication>

namespace vx {

using sip::SipCallState;
using telephony::CallButton;

SipCallScreenState::SipCallScreenState(QObject *parent)
    : QObject(parent)
    , _upper({})
    , _keys({})
    , _bottom({})
{
    // The digit keys are set once, as rebuild() does not replace them; their handlers can
    // therefore send the tone directly, without later().
    _keys.setEntities(CallDialPad::getEntities([this](QString key) { sendKey(key); }));
}

SipCallScreenState::~SipCallScreenState() = default;

void SipCallScreenState::show(sip::SipCallPtr call, SipCallState state, StreamPtr localStream,
                              QString contactName)
{
    _call = std::move(call);
    _state = state;
    _localStream = std::move(localStream);
    _contactName = std::move(contactName);
    // Muted follows the events the mute button brings; other states keep the flag.
    if (state == SipCallState::Muted)
        _muted = true;
    else if (state == SipCallState::Unmuted)
        _muted = false;
    // Must come last: the buttons are built from the state and mute flag set above.
    rebuild();
}

QString SipCallScreenState::statusText() const
{
    return telephony::showsTalkTime(_state) ? _timerText : l10n::text(l10n::Key::callConnecting);
}

void SipCallScreenState::startTimer()
{
    // A second start during a call keeps the running timer and its start time.
    if (_timer)
        return;
    _timerStartMs = Clock::instance().monotonicMs();
    _timer = Clock::instance().createTimer(false);
    connect(_timer.get(), &Timer::timeout, this, [this] {
        // Measured from the start time rather than by counting ticks, so late ticks add no drift:
        // 65900 ms gives 65 seconds.
        const qint64 elapsed = (Clock::instance().monotonicMs() - _timerStartMs) / 1000;
        _timerText = telephony::talkTimerText(std::chrono::seconds(elapsed));
        Q_EMIT changed();
    });
    _timer->start(std::chrono::seconds(1));
}

void SipCallScreenState::stopTimer()
{
    // The last text stays and no change is announced. A later start counts from zero again, but
    // the text is replaced only at its first tick.
    _timer.reset();
}

void SipCallScreenState::toggleKeyPad()
{
    _keyPadShown = !_keyPadShown;
    rebuild();
}

void SipCallScreenState::toggleMute()
{
    if (!_call)
        return;
    if (_muted)
        _call->unmute();
    else
        _call->mute();
}

void SipCallScreenState::toggleSpeaker()
{
    // The flag flips even without a stream or audio track, so the button still reacts.
    _speakerOn = !_speakerOn;
    if (_localStream) {
        const auto tracks = _localStream->audioTracks();
        if (!tracks.isEmpty())
            tracks.first()->enableSpeakerphone(_speakerOn);
    }
    rebuild();
}

void SipCallScreenState::hangUp()
{
    // A call that has failed or ended is not hung up again. The state is not changed here; it
    // follows with the next show().
    if (_call && _state != SipCallState::Failed && _state != SipCallState::Ended)
        _call->hangup(603);
}

void SipCallScreenState::sendKey(const QString &key)
{
    if (_call)
        _call->sendDtmf(key);
}

namespace {

// A button's handler runs after the tap: what it changes rebuilds the buttons, and with them
// the handler itself.
std::function<void()> later(QObject *context, std::function<void()> action)
{
    return [context, action = std::move(action)] {
        // The context object receives the queued call, so Qt drops it if the screen state is
        // destroyed before it runs.
        QMetaObject::invokeMethod(context, action, Qt::QueuedConnection);
    };
}

} // namespace

std::optional<DialButtonEntity> SipCallScreenState::entity(CallButton button)
{
    DialButtonEntity e;
    switch (button) {
    case CallButton::Empty:
        // An empty slot is still appended to its row by rebuild(), so the other buttons keep their
        // places.
        return std::nullopt;
    case CallButton::Mute:
        e.asset
            = _muted ? QStringLiteral("microphone_crossed_32") : QStringLiteral("microphone_32");
        e.active = _muted;
        e.tapHandler = later(this, [this] { toggleMute(); });
        break;
    case CallButton::KeyPad:
        e.asset = QStringLiteral("dial_pad_32");
        e.tapHandler = later(this, [this] { toggleKeyPad(); });
        break;
    case CallButton::Speaker:
        e.asset = _speakerOn ? QStringLiteral("speaker_32") : QStringLiteral("speaker_crossed_32");
        e.active = _speakerOn;
        e.tapHandler = later(this, [this] { toggleSpeaker(); });
        break;
    case CallButton::HangUp:
        e.asset = QStringLiteral("call_end_32");
        e.fillColor = QColor::fromRgba(telephony::kRed);
        e.tapHandler = later(this, [this] { hangUp(); });
        break;
    case CallButton::HangUpInactive:
        // The theme's disabled colour, and no handler.
        e.asset = QStringLiteral("call_end_32");
        e.fillColor = QColor(0x9E, 0x9E, 0x9E);
        break;
    case CallButton::HideKeyPad:
        e.asset = QStringLiteral("arrow_down_simple_32");
        e.tapHandler = later(this, [this] { toggleKeyPad(); });
        break;
    }
    return e;
}

void SipCallScreenState::rebuild()
{
    // Stored before the signal, because keysShown() reads the key pad's visibility from this
    // result.
    _buttons = telephony::callButtons(_state, _keyPadShown);
    QList<std::optional<DialButtonEntity>> upper;
    for (const auto button : std::as_const(_buttons.upper))
        upper.append(entity(button));
    QList<std::optional<DialButtonEntity>> bottom;
    for (const auto button : std::as_const(_buttons.bottom))
        bottom.append(entity(button));
    _upper.setEntities(upper);
    _bottom.setEntities(bottom);
    Q_EMIT changed();
}

} // namespace vx
