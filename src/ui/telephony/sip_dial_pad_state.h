#pragma once

#include "l10n/keys.h"
#include "sip/sip_user_agent.h"
#include "ui/calls/call_elements.h"
#include "ui/connectors/sip_connectors.h"
#include "ui/telephony/sip_call_screen_state.h"
#include "ui/telephony/telephony_rules.h"
#include "utils/stopwatch_extended.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vx {

class Logger;

// What the telephone screen reaches outside itself; the program's by default, a test's fakes.
struct SipDialEnvironment
{
    // The transport to the provider (a WebSocket unless a test gives another).
    sip::SipUserAgent::TransportFactory transport;
    // The media of one call: the microphone stream and its offer. None when it cannot be made.
    std::function<std::unique_ptr<sip::SipMediaSession>(const std::optional<IceServers> &)> media;
    // The provider's SIP WebSocket address.
    QUrl sipAddress;
    std::function<void(QString)> toast;

    static SipDialEnvironment &current();
    // A test's environment; none restores the program's.
    static void set(std::optional<SipDialEnvironment> environment);
};

// The provider's SIP address: VANTRELUX_SIP_URL when it is a secure WebSocket (or a plain one to
// a loopback host), else the provider's secure WebSocket.
QUrl defaultSipAddress();

// The state of the telephone dial screen: the user agent of this screen, the account and
// balance, the number field with its dial pad, the start and end of a call and its record.
class SipDialPadState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vx::SipMainScreenConnector *connector READ connector WRITE setConnector NOTIFY
                   connectorChanged)
    Q_PROPERTY(bool error READ error NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY changed)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed)
    Q_PROPERTY(bool registered READ registered NOTIFY changed)
    Q_PROPERTY(QColor callButtonColor READ callButtonColor NOTIFY changed)
    Q_PROPERTY(bool callButtonEnabledLook READ callButtonEnabledLook NOTIFY changed)
    Q_PROPERTY(QString fieldText READ fieldText NOTIFY fieldChanged)
    Q_PROPERTY(int caret READ caret WRITE setCaret NOTIFY fieldChanged)
    Q_PROPERTY(QString contactName READ contactName NOTIFY changed)
    Q_PROPERTY(QString region READ region WRITE setRegion NOTIFY changed)
    Q_PROPERTY(QString dialCode READ dialCode NOTIFY changed)
    Q_PROPERTY(bool callShown READ callShown NOTIFY changed)
    Q_PROPERTY(vx::SipCallScreenState *callScreen READ callScreen CONSTANT)
    Q_PROPERTY(vx::DialPadModel *keys READ keys CONSTANT)
public:
    explicit SipDialPadState(QObject *parent = nullptr);
    ~SipDialPadState() override;

    SipMainScreenConnector *connector() const { return _connector; }
    void setConnector(SipMainScreenConnector *connector);

    bool error() const { return _error; }
    bool loading() const { return !_error && !_balance; }
    bool hasAccount() const { return _hasAccount; }
    std::optional<double> balance() const { return _balance; }
    QString balanceText() const;
    bool registered() const;
    QColor callButtonColor() const;
    bool callButtonEnabledLook() const;
    QString fieldText() const { return _field.text; }
    int caret() const { return _field.caret; }
    void setCaret(int caret);
    QString contactName() const { return _contactName; }
    QString region() const { return _region; }
    void setRegion(const QString &region);
    QString dialCode() const;
    bool callShown() const { return _callState != sip::SipCallState::None; }
    SipCallScreenState *callScreen() { return &_callScreen; }
    DialPadModel *keys() { return &_keys; }
    std::optional<qint64> minutes() const { return _minutes; }
    sip::SipUserAgent *userAgent() { return _agent.get(); }
    sip::SipCallPtr call() const { return _call; }
    bool paidMinutesRunning() const { return _paidMinutes != nullptr; }

    Q_INVOKABLE void pressKey(const QString &symbol);
    Q_INVOKABLE void backspace();
    Q_INVOKABLE void clearField();
    // The field's text as typed (keyboard or paste): formatted, the caret at its end.
    Q_INVOKABLE void editField(const QString &text);
    // Saving the form: the field's number for its country starts a call.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void retry();
    // The call history's choice: a number in international form and the row's name.
    Q_INVOKABLE void selectPhoneContact(const QString &number, const QString &name);
    // Pushes the call history, whose choice comes back to selectPhoneContact.
    Q_INVOKABLE void openHistory();

Q_SIGNALS:
    void connectorChanged();
    void changed();
    void fieldChanged();

private:
    void initSip();
    void registerEndpoint(const QString &password);
    QString format(const QString &text) const;
    void startCall(const QString &number);
    void onCallState(const sip::SipCallPtr &call, const sip::SipCallStateEvent &event);
    void setCallState(sip::SipCallState state);
    void endCall();
    void toast(l10n::Key key) const;

    QPointer<SipMainScreenConnector> _connector;
    std::unique_ptr<sip::SipUserAgent> _agent;
    std::shared_ptr<Logger> _logger;
    SipCallScreenState _callScreen;
    DialPadModel _keys;
    telephony::FieldEdit _field;
    sip::SipCallPtr _call;
    sip::SipCallState _callState = sip::SipCallState::None;
    StreamPtr _localStream;
    bool _error = false;
    bool _hasAccount = false;
    std::optional<QString> _dialledNumber;
    QString _contactName;
    QString _region;
    std::optional<double> _balance;
    std::optional<qint64> _minutes;
    std::unique_ptr<Timer> _paidMinutes;
    StopwatchExtended _stopwatch;
    // Ends with the screen: a late callback of an action finds it gone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace vx
