/*
 * Holds the rules of the dial screen as functions without state: edits of the number field, the
 * conditions for starting a call, the buttons of each call state and the texts of times and
 * amounts. The callers pass in what they know and apply the result themselves. An empty optional
 * from the field edits means that nothing changes.
 */
#include "ui/telephony/telephony_rules.h"

#include <cmath>

namespace vx::telephony {

using sip::SipCallState;

std::optional<FieldEdit> pressKey(const FieldEdit &field, const QString &symbol,
                                  const Formatter &format)
{
    if (field.text.size() >= kFieldCapacity)
        return std::nullopt;
    const int caret = std::clamp(field.caret, 0, int(field.text.size()));
    const QString next = format(field.text.left(caret) + symbol + field.text.mid(caret));
    // The caret moves by the growth of the whole text, separators included: "03012" with the caret
    // at 5 that becomes "030 123" puts it at 5 + 2 = 7.
    return FieldEdit { next, caret + int(next.size() - field.text.size()) };
}

std::optional<FieldEdit> backspace(const FieldEdit &field, const Formatter &format)
{
    const int caret = std::min(std::max(field.caret, 0), int(field.text.size()));
    if (field.text.isEmpty() || caret <= 0)
        return std::nullopt;
    const QString next = format(field.text.left(caret - 1) + field.text.mid(caret));
    const int shrink = int(field.text.size() - next.size());
    // The caret moves back by as much as the text shrank: "030 1" with the caret at 5 that becomes
    // "030" gives 5 - 2 = 3. If the formatter added a character and the length stayed the same, it
    // still moves back by one.
    return FieldEdit { next, std::max(0, shrink == 0 ? caret - 1 : caret - shrink) };
}

std::optional<QColor> callButtonColor(bool balanceKnown, bool registered)
{
    if (balanceKnown && registered)
        return QColor::fromRgba(kGreen);
    return std::nullopt;
}

// The order decides which refusal the user hears of when several apply. An unknown balance counts
// as low; 0.99 is refused and 1 passes.
StartRefusal checkStart(std::optional<double> balance, bool registered, bool numberValid)
{
    if (!balance || *balance < 1)
        return StartRefusal::LowBalance;
    if (!registered)
        return StartRefusal::Unavailable;
    if (!numberValid)
        return StartRefusal::InvalidNumber;
    return StartRefusal::None;
}

// Ends one second before the minutes run out: 3 minutes give 179000 ms. For 0 minutes the result
// would be negative and is raised to 0.
std::chrono::milliseconds paidMinutesDelay(qint64 minutes)
{
    using namespace std::chrono;
    return std::max(milliseconds(0), duration_cast<milliseconds>(minutes * 60s - 1s));
}

// Hours appear only from 3600 seconds on: 75 gives "01:15" and 3675 gives "1:01:15". A negative
// time shows as "00:00".
QString talkTimerText(std::chrono::seconds elapsed)
{
    const qint64 t = std::max<qint64>(0, elapsed.count());
    const auto two = [](qint64 v) {
        return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    };
    if (t < 3600)
        return two(t / 60) + u':' + two(t % 60);
    return QString::number(t / 3600) + u':' + two(t / 60 % 60) + u':' + two(t % 60);
}

// Muting and holding arrive as states of their own, so a running call is known by any of these
// five.
bool isConfirmedFamily(SipCallState state)
{
    switch (state) {
    case SipCallState::Confirmed:
    case SipCallState::Muted:
    case SipCallState::Unmuted:
    case SipCallState::Hold:
    case SipCallState::Unhold:
        return true;
    default:
        return false;
    }
}

// The ended states are included so that the time stays on screen after the call.
bool showsTalkTime(SipCallState state)
{
    return isConfirmedFamily(state) || state == SipCallState::Failed
        || state == SipCallState::Ended;
}

CallButtons callButtons(SipCallState state, bool keyPadShown)
{
    using B = CallButton;
    // The last slot of the bottom row offers to hide the key pad only while the pad is open.
    const B third = keyPadShown ? B::HideKeyPad : B::Empty;
    CallButtons buttons;
    if (state == SipCallState::Connecting) {
        buttons.bottom = { B::Empty, B::HangUp, B::Empty };
    } else if (state == SipCallState::Progress) {
        buttons.bottom = { B::Empty, B::HangUp, third };
    } else if (isConfirmedFamily(state)) {
        if (!keyPadShown)
            buttons.upper = { B::Mute, B::KeyPad, B::Speaker };
        buttons.bottom = { B::Empty, B::HangUp, third };
    } else if (state == SipCallState::Failed || state == SipCallState::Ended) {
        buttons.bottom = { B::Empty, B::HangUpInactive, third };
    } else {
        // Any other state gets the default buttons, and the key pad is not shown even if it was
        // open.
        return buttons;
    }
    buttons.keys = keyPadShown;
    return buttons;
}

CallTileView callTile(const SipCallDO &call)
{
    CallTileView view;
    // A talk of less than one second counts as failed: 999 ms gives the red icon, 1000 ms the
    // green one.
    view.failed = call.duration < std::chrono::seconds(1);
    view.icon = view.failed ? QStringLiteral("call_failed_24") : QStringLiteral("call_waves_24");
    view.iconColor = QColor::fromRgba(view.failed ? kRed : kGreen);
    const bool named = call.name && !call.name->isEmpty();
    view.title = named ? *call.name : call.number;
    // The number moves to the second line only when a name takes the title, so it is not shown
    // twice.
    if (named)
        view.phone = call.number;
    if (call.cost && *call.cost > 0)
        view.price = u'$' + costText(*call.cost);
    return view;
}

// Uses the shortest digits that give the same value back, with at least one decimal: 2 gives "2.0"
// and 0.015 stays "0.015".
QString costText(double cost)
{
    QString text = QString::number(cost, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

// Rounds to cents, then drops trailing zeros: 12.346 gives "12.35$", or "12,35$" in a German
// locale, and 5 gives "5$".
QString balanceText(double balance, const QLocale &locale)
{
    const double rounded = std::round(balance * 100) / 100;
    return locale.toString(rounded, 'f', QLocale::FloatingPointShortest) + u'$';
}

} // namespace vx::telephony
