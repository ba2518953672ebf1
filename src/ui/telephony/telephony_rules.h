#pragma once

#include "model/dto/sip_call_do.h"
#include "sip/sip_call.h"

#include <QColor>
#include <QList>
#include <QLocale>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace vx::telephony {

// Call status colours of every call view.
inline constexpr QRgb kGreen = 0xFF21B490;
inline constexpr QRgb kRed = 0xFFDE3C5A;

// The number field of the dial pad: its text and caret.
struct FieldEdit
{
    QString text;
    int caret = 0;
    bool operator==(const FieldEdit &) const = default;
};
using Formatter = std::function<QString(const QString &)>;

// A full field holds this many characters, the format's separators included.
inline constexpr int kFieldCapacity = 16;

// A dial-pad key at the caret; none when the field is full.
std::optional<FieldEdit> pressKey(const FieldEdit &field, const QString &symbol,
                                  const Formatter &format);
// The character before the caret removed; none when there is none. A separator the format puts
// back leaves the text and moves the caret back by one.
std::optional<FieldEdit> backspace(const FieldEdit &field, const Formatter &format);

// Green while a call can start (balance known, registered); none: the theme's disabled colour.
std::optional<QColor> callButtonColor(bool balanceKnown, bool registered);

// Why a call does not start, checked in this order.
enum class StartRefusal { None, LowBalance, Unavailable, InvalidNumber };
StartRefusal checkStart(std::optional<double> balance, bool registered, bool numberValid);

// When the paid minutes run out: a second before the last one ends; at once for none.
std::chrono::milliseconds paidMinutesDelay(qint64 minutes);

// "01:05"; from one hour on "1:02:05" rather than starting again from 00:00.
QString talkTimerText(std::chrono::seconds elapsed);

// The states whose status is the timer text rather than "Connecting...".
bool showsTalkTime(sip::SipCallState state);
bool isConfirmedFamily(sip::SipCallState state);

enum class CallButton { Empty, Mute, KeyPad, Speaker, HangUp, HangUpInactive, HideKeyPad };
struct CallButtons
{
    QList<CallButton> upper;
    // The twelve DTMF keys above the bottom row.
    bool keys = false;
    QList<CallButton> bottom;
    bool operator==(const CallButtons &) const = default;
};
CallButtons callButtons(sip::SipCallState state, bool keyPadShown);

// One row of the call history as its tile shows it.
struct CallTileView
{
    bool failed = false;
    QString icon;
    QColor iconColor;
    QString title;
    // The values of the "Phone" and "Price" lines; empty when the line is not shown.
    QString phone;
    QString price;
    bool operator==(const CallTileView &) const = default;
};
CallTileView callTile(const SipCallDO &call);

// The shortest decimal form with at least one fractional digit: 1 gives "1.0", 0.25 "0.25".
QString costText(double cost);
// The balance with 0 to 2 fraction digits and "$": "12.5$", "3$".
QString balanceText(double balance, const QLocale &locale);

} // namespace vx::telephony
