/*
 * Takes a typed or chosen telephone number through to a finished SIP call and keeps the QML
 * properties of the dial screen in step. The first connector fetches the account, whose password
 * registers the user agent. A submitted number is checked, booked through the connector and
 * dialled only after the booking succeeds. From there the agent's state events drive the call,
 * until endCall() reports its record and clears it after a short wait. Connector callbacks and
 * timers hold a weak reference to _alive and do nothing once it has expired.
 */
#include "ui/telephony/sip_dial_pad_state.h"

#include "l10n/text_lookup.h"
#include "services/notices.h"
#include "services/services.h"
#include "sip/sip_digest.h"
#include "system/deployment_config.h"
#include "system/logger_factory.h"
#include "ui/telephony/sip_engine_media_factory.h"
#include "ui/telephony/telephone_numbers.h"

namespace vx {

using sip::SipCallState;
using namespace std::chrono_literals;

namespace {

// The provider's SIP host outside tests.
const QString kProviderSipHost = QStringLiteral("sip.vantrelux.app");

// A function-local static is built at first use, so set() and current() share one slot whatever
// order other statics start in.
std::optional<SipDialEnvironment> &testEnvironment()
{
    static std::optional<SipDialEnvironment> environment;
    return environment;
}

// Null when no logger factory is available, so each use of _logger tests it first.
std::shared_ptr<Logger> callsLogger()
{
    if (const auto loggers = optionalService<LoggerFactory>())
        return loggers->getLogger(Module::CALLS);
    return nullptr;
}

} // namespace

QUrl defaultSipAddress()
{
    const QString fromEnvironment = qEnvironmentVariable("VANTRELUX_SIP_URL");
    if (!fromEnvironment.isEmpty()) {
        // Secure, or plain to a loopback host only (a test's registrar).
        const QUrl url(fromEnvironment);
        const bool webSocket
            = url.scheme() == QStringLiteral("wss") || url.scheme() == QStringLiteral("ws");
        // An address that fails either test is passed over silently for the default below. The
        // scheme is tested separately, so an https address falls through even if isAllowed()
        // accepts it.
        if (webSocket && DeploymentConfig::isAllowed(url))
            return url;
    }
    return QUrl(QStringLiteral("wss://") + kProviderSipHost);
}

SipDialEnvironment &SipDialEnvironment::current()
{
    if (auto &test = testEnvironment())
        return *test;
    // Built once, at the first call that finds no test environment, so a later change to
    // VANTRELUX_SIP_URL does not reach it. The notices service is looked up at each toast instead,
    // and without one the toast is dropped.
    static SipDialEnvironment program {
        {},
        [](const std::optional<IceServers> &ice) { return makeEngineMediaSession(ice); },
        defaultSipAddress(),
        [](QString text) {
            if (const auto notices = optionalService<UiNotices>())
                notices->toast(text);
        },
    };
    return program;
}

// References from current() may point into this slot, so none should be kept across a call of
// set(). A screen reads the transport only in its constructor, but the address, media and toast at
// each use; a test therefore sets its environment before it creates the screen.
void SipDialEnvironment::set(std::optional<SipDialEnvironment> environment)
{
    testEnvironment() = std::move(environment);
}

SipDialPadState::SipDialPadState(QObject *parent)
    : QObject(parent)
    , _keys({})
    , _region(telephony::systemRegion())
{
    _logger = callsLogger();
    _agent = std::make_unique<sip::SipUserAgent>(SipDialEnvironment::current().transport);
    // Nothing is stored here: registered() and the call button's getters read the agent itself, so
    // QML only has to be told to read them again.
    connect(_agent.get(), &sip::SipUserAgent::registrationStateChanged, this,
            [this](sip::SipRegistrationState) { Q_EMIT changed(); });
    connect(_agent.get(), &sip::SipUserAgent::callStateChanged, this,
            &SipDialPadState::onCallState);
    QList<std::optional<DialButtonEntity>> keys
        = CallDialPad::getEntities([this](QString key) { pressKey(key); });
    _keys.setEntities(keys);
}

SipDialPadState::~SipDialPadState()
{
    *_alive = false;
    // The screen hears nothing more of its agent while it goes.
    _agent->disconnect(this);
    // Ended and Failed are excluded because _call stays set for two seconds after the end, until
    // the timer of endCall() drops it.
    if (_call && _callState != SipCallState::Ended && _callState != SipCallState::Failed)
        _call->hangup(603);
    // Each screen's agent goes with it, unregistered.
    _agent->stop();
}

void SipDialPadState::setConnector(SipMainScreenConnector *connector)
{
    if (_connector == connector)
        return;
    // _connector is a QPointer and turns null when its object is destroyed, so a connector set
    // after that counts as first and fetches the account again. Replacing a living connector only
    // swaps the pointer.
    const bool first = !_connector;
    _connector = connector;
    Q_EMIT connectorChanged();
    if (first && connector)
        initSip();
}

void SipDialPadState::initSip()
{
    if (!_connector)
        return;
    std::weak_ptr<bool> alive = _alive;
    _connector->retrieveSipAccountData(
        [this, alive](std::optional<QString> password, double balance) {
            if (alive.expired())
                return;
            // The balance is stored with or without a password, and that ends loading(). Without a
            // password the agent is not started. changed() comes last, so QML sees the balance,
            // the account and any error from registerEndpoint() together.
            _balance = balance;
            if (password) {
                _hasAccount = true;
                registerEndpoint(*password);
            }
            Q_EMIT changed();
        },
        [this, alive] {
            if (alive.expired())
                return;
            _error = true;
            Q_EMIT changed();
        });
}

void SipDialPadState::registerEndpoint(const QString &password)
{
    const auto hashed = sip::sipPasswordHash(password);
    if (!hashed) {
        // One byte per character cannot hold it; a lossy hash would only be refused.
        if (_logger)
            _logger->e("The telephony password has characters beyond Latin-1 and is not used");
        // No signal is sent here, because the callback in initSip() emits changed() right after
        // this returns.
        _error = true;
        return;
    }
    const QUrl address = SipDialEnvironment::current().sipAddress;
    const QString serverId = _connector ? _connector->serverId() : QString();
    sip::SipSettings settings;
    settings.webSocketUrl = address;
    // The host of the WebSocket address doubles as the SIP domain, so server id 42 gives "sip:42@"
    // followed by that host.
    settings.uri = QStringLiteral("sip:%1@%2").arg(serverId, address.host());
    settings.authorizationUser = serverId;
    settings.password = *hashed;
    _agent->start(settings);
}

QString SipDialPadState::balanceText() const
{
    return _balance ? telephony::balanceText(*_balance, QLocale()) : QString();
}

bool SipDialPadState::registered() const
{
    return _agent->registrationState() == sip::SipRegistrationState::Registered;
}

// An invalid QColor stands for "no colour" until the balance is known and the agent is registered;
// callButtonEnabledLook() gives the same answer as a bool.
QColor SipDialPadState::callButtonColor() const
{
    return telephony::callButtonColor(_balance.has_value(), registered()).value_or(QColor());
}

bool SipDialPadState::callButtonEnabledLook() const
{
    return telephony::callButtonColor(_balance.has_value(), registered()).has_value();
}

// A failure to format is only logged. The text then comes back unchanged, so the user can go on
// typing.
QString SipDialPadState::format(const QString &text) const
{
    QString error;
    const QString formatted = telephony::formatNumber(_region, text, &error);
    if (!error.isEmpty() && _logger)
        _logger->w(QStringLiteral("Number formatting: ") + error);
    return formatted;
}

void SipDialPadState::setCaret(int caret)
{
    caret = std::clamp(caret, 0, int(_field.text.size()));
    // An unchanged caret sends no signal, which keeps a QML field that writes its cursor position
    // back from looping.
    if (caret == _field.caret)
        return;
    _field.caret = caret;
    Q_EMIT fieldChanged();
}

void SipDialPadState::setRegion(const QString &region)
{
    if (region == _region || region.isEmpty())
        return;
    // The field keeps its present text; the next edit formats it for the new region.
    _region = region;
    Q_EMIT changed();
}

QString SipDialPadState::dialCode() const
{
    return telephony::dialCodeOf(_region);
}

void SipDialPadState::pressKey(const QString &symbol)
{
    const auto next
        = telephony::pressKey(_field, symbol, [this](const QString &text) { return format(text); });
    // None means the field is already full, so there is no change to announce.
    if (!next)
        return;
    _field = *next;
    Q_EMIT fieldChanged();
}

void SipDialPadState::backspace()
{
    const auto next
        = telephony::backspace(_field, [this](const QString &text) { return format(text); });
    if (!next)
        return;
    _field = *next;
    _contactName.clear();
    Q_EMIT fieldChanged();
    // Needed besides fieldChanged(), because contactName notifies through changed().
    Q_EMIT changed();
}

void SipDialPadState::clearField()
{
    _field = {};
    _contactName.clear();
    Q_EMIT fieldChanged();
    Q_EMIT changed();
}

void SipDialPadState::editField(const QString &text)
{
    // The cut comes before formatting, so a long paste is limited by its raw characters and not by
    // the separators added afterwards.
    const QString formatted = format(text.left(telephony::kFieldCapacity));
    _field = { formatted, int(formatted.size()) };
    Q_EMIT fieldChanged();
}

void SipDialPadState::submit()
{
    // This parse is only a gate: text that cannot be read, such as an empty field, is ignored
    // without a toast. startCall() parses again and reports a number that can be read but is not
    // valid.
    const auto parsed = telephony::parseNumber(_field.text, _region);
    if (!parsed)
        return;
    startCall(_field.text);
}

void SipDialPadState::retry()
{
    // Cleared before the new request, so that loading() is true again if no balance has arrived
    // yet.
    _error = false;
    Q_EMIT changed();
    initSip();
}

void SipDialPadState::toast(l10n::Key key) const
{
    if (const auto &show = SipDialEnvironment::current().toast)
        show(l10n::text(key));
}

void SipDialPadState::startCall(const QString &number)
{
    QString parseError;
    const auto parsed = telephony::parseNumber(number, _region, &parseError);
    // checkNumber() runs only on a parsed number, so an unreadable one counts as invalid. Past the
    // switch, parsed is therefore sure to hold a value.
    const auto refusal
        = telephony::checkStart(_balance, registered(), parsed && telephony::checkNumber(*parsed));
    switch (refusal) {
    case telephony::StartRefusal::LowBalance:
        toast(l10n::Key::sipLowBalance);
        return;
    case telephony::StartRefusal::Unavailable:
        toast(l10n::Key::sipError);
        return;
    case telephony::StartRefusal::InvalidNumber:
        if (_logger)
            _logger->w(QStringLiteral("The number is not valid for its country"));
        toast(l10n::Key::sipInvalidNumber);
        return;
    case telephony::StartRefusal::None:
        break;
    }
    // Only one call at a time: the dial pad is hidden while one exists.
    if (_call || !_connector)
        return;
    _dialledNumber = parsed->international;
    // The international form without its plus: "+4930123456" is dialled as "4930123456".
    const QString target = parsed->international.mid(1);
    std::weak_ptr<bool> alive = _alive;
    SipMainScreenConnector::StartCallbacks callbacks;
    callbacks.onSuccess = [this, alive, target](qint64 minutes) {
        if (alive.expired())
            return;
        if (_logger)
            _logger->i(QStringLiteral("Estimated minutes to call: %1").arg(minutes));
        // Kept until the call is confirmed, when onCallState() turns it into the delay of the
        // hang-up timer.
        _minutes = minutes;
        _stopwatch = StopwatchExtended();
        auto media = SipDialEnvironment::current().media(_connector ? _connector->iceServers()
                                                                    : std::nullopt);
        // The result only tells whether dialling began. _call is set by onCallState(), from the
        // first state event of the agent.
        const auto call = media ? _agent->call(target, std::move(media)) : nullptr;
        if (!call) {
            // The service booked the call; without a microphone it must hear of its end.
            _minutes.reset();
            SipCallDO record;
            record.number = target;
            record.date = Clock::instance().now();
            if (_connector)
                _connector->endSipCall(record, [this, alive](double balance) {
                    if (alive.expired())
                        return;
                    _balance = balance;
                    Q_EMIT changed();
                });
        }
    };
    callbacks.onLowBalance = [this, alive] {
        if (!alive.expired())
            toast(l10n::Key::sipInvalidNumber);
    };
    callbacks.onCallInProgress = [this, alive] {
        if (!alive.expired())
            toast(l10n::Key::sipAlreadyInProgress);
    };
    // The connector is given the calling code alone, such as "49"; the full number stays in the
    // onSuccess callback, which does the dialling.
    _connector->startSipCall(parsed->countryCallingCode, std::move(callbacks));
}

void SipDialPadState::onCallState(const sip::SipCallPtr &call, const sip::SipCallStateEvent &event)
{
    // The first event after an idle time adopts its call. Events of any other call are then
    // ignored until endCall() has cleared this one.
    if (!_call)
        _call = call;
    if (call != _call)
        return;
    if (_logger)
        _logger->i(QStringLiteral("CallState: ") + sip::toString(event.state));
    switch (event.state) {
    case SipCallState::Stream:
        // A stream event brings media and no progress, so it returns before setCallState() and the
        // shown state stays. The local stream is kept because endCall() must stop its tracks and
        // dispose of it.
        if (event.local && event.stream) {
            const auto tracks = event.stream->audioTracks();
            if (!tracks.isEmpty())
                tracks.first()->enableSpeakerphone(false);
            _localStream = event.stream;
        }
        return;
    case SipCallState::Confirmed: {
        // Limits the talk to the estimated minutes: an estimate of 3 hangs up after 179 seconds,
        // and a missing one counts as 0 and gives no delay. endCall() destroys the timer, so it
        // cannot cut off a later call.
        _paidMinutes = Clock::instance().createTimer(true);
        connect(_paidMinutes.get(), &Timer::timeout, this, [this] {
            if (_call)
                _call->hangup(603);
        });
        _paidMinutes->start(telephony::paidMinutesDelay(_minutes.value_or(0)));
        _stopwatch.start();
        _callScreen.startTimer();
        break;
    }
    case SipCallState::Ended:
    case SipCallState::Failed:
        // Runs before setCallState(), so the call screen gets the final state with the local
        // stream already released.
        endCall();
        break;
    default:
        break;
    }
    setCallState(event.state);
}

void SipDialPadState::setCallState(SipCallState state)
{
    _callState = state;
    _callScreen.show(_call, state, _localStream, _contactName);
    Q_EMIT changed();
}

void SipDialPadState::endCall()
{
    // Stopped now and read only in the callback below, so that the two seconds of waiting do not
    // count as talk time.
    _stopwatch.stop();
    _callScreen.stopTimer();
    _paidMinutes.reset();
    _minutes.reset();
    if (_localStream) {
        for (const auto &track : _localStream->tracks())
            track->stop();
        _localStream->dispose();
        _localStream.reset();
    }
    std::weak_ptr<bool> alive = _alive;
    // The final state stays visible for two seconds, as callShown() turns false only in this
    // callback. Should endCall() run twice for one call, the later callback finds _call null and
    // sends no second record.
    Clock::instance().singleShot(2s, this, [this, alive] {
        if (alive.expired() || !_call)
            return;
        const auto elapsed
            = std::chrono::duration_cast<std::chrono::milliseconds>(_stopwatch.elapsed());
        SipCallDO record;
        record.number = _call->remoteIdentity();
        if (!_contactName.isEmpty())
            record.name = _contactName;
        record.duration = elapsed;
        // The start is counted back from now by the talk time: 90 seconds of talk give a date 90
        // seconds ago.
        record.date = Clock::instance().now().addMSecs(-elapsed.count());
        if (_connector)
            _connector->endSipCall(record, [this, alive](double balance) {
                if (alive.expired())
                    return;
                _balance = balance;
                Q_EMIT changed();
            });
        // Cleared without waiting for the connector's answer, which brings only the new balance.
        // From here startCall() accepts another number.
        _call.reset();
        _callState = SipCallState::None;
        _callScreen.show(nullptr, SipCallState::None, nullptr, {});
        Q_EMIT changed();
    });
}

void SipDialPadState::selectPhoneContact(const QString &number, const QString &name)
{
    QString error;
    const auto parsed = telephony::parseNumber(number, _region, &error);
    if (!parsed) {
        if (_logger)
            _logger->e(QStringLiteral("Parse phone number error: ") + error);
        toast(l10n::Key::sipInvalidNumber);
        return;
    }
    _dialledNumber = parsed->international;
    // The region follows the number before the field is filled, because both format() and submit()
    // below read _region. A "+49" number chosen while the region is "US" switches it to "DE".
    _region = parsed->region;
    _contactName = name;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = _alive;
    Clock::instance().singleShot(300ms, this, [this, alive, parsed] {
        if (alive.expired())
            return;
        // The field gets the national form, which submit() can read back because _region now
        // matches it.
        const QString shown = format(parsed->nationalSignificant);
        _field = { shown, int(shown.size()) };
        Q_EMIT fieldChanged();
        submit();
    });
}

} // namespace vx

namespace vx {

// The chosen row goes through selectPhoneContact(), which ends in submit(), so a choice from the
// history dials at once.
void SipDialPadState::openHistory()
{
    if (!_connector)
        return;
    std::weak_ptr<bool> alive = _alive;
    _connector->openHistory([this, alive](QString number, QString name) {
        if (!alive.expired())
            selectPhoneContact(number, name);
    });
}

} // namespace vx
