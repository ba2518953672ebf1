/*
 * Mirrors the call manager's state into the view model of the call strip and forwards its button
 * presses to the manager. The connector listens to the manager in addition to the store; either
 * source leads to factory(), which takes a fresh snapshot through CallStatusBarViewModel::of(). A
 * null manager is allowed: the strip stays hidden and the presses do nothing.
 */
#include "ui/connectors/call_connectors.h"

#include "l10n/text_lookup.h"

namespace vx {

QString callMembersText(const QStringList &aliases)
{
    if (aliases.isEmpty())
        return {};
    if (aliases.size() == 1)
        return aliases.first();
    // k counts the members beyond the first; it is both printed and used to choose the word's
    // form.
    const qsizetype k = aliases.size() - 1;
    return QStringLiteral("%1 + %2 %3")
        .arg(aliases.first())
        .arg(k)
        .arg(l10n::text(callMembersWord(k)));
}

CallStatusBarViewModel CallStatusBarViewModel::of(const CallManager &calls)
{
    const CallManagerState &state = calls.state().value();
    CallStatusBarViewModel model;
    model.shown = state.callState != CallState::FREE;
    model.title
        = (calls.callType() == CallType::VIDEO ? l10n::text(l10n::Key::mediaMessageMarkVideoCall)
                                               : l10n::text(l10n::Key::mediaMessageMarkCall))
        + QLatin1Char(' ');
    model.inProgress = state.callState == CallState::CALL_IN_PROGRESS;
    model.durationMs = model.inProgress ? calls.callDuration().count() : 0;
    QStringList aliases;
    for (const auto &[contact, record] : state.members)
        aliases << contact.alias;
    model.membersText = callMembersText(aliases);
    model.microphoneMuted = state.isMicrophoneMuted;
    return model;
}

CallStatusBarConnector::CallStatusBarConnector(AppStore *store, std::shared_ptr<CallManager> calls,
                                               QObject *parent)
    : Connector(store, parent)
    , _calls(std::move(calls))
{
    connectToStore();
    // The listener captures a bare this, so the destructor must remove it. The shared pointer
    // keeps the manager alive until then.
    if (_calls)
        _listener = _calls->state().addListener([this] { sourceChanged(); });
}

CallStatusBarConnector::~CallStatusBarConnector()
{
    // -1 means that no listener was registered.
    if (_calls && _listener >= 0)
        _calls->state().removeListener(_listener);
}

CallStatusBarViewModel CallStatusBarConnector::factory(const AppState &) const
{
    if (!_calls)
        return {};
    CallStatusBarViewModel next = CallStatusBarViewModel::of(*_calls);
    // The timer runs on its own from the duration it started with.
    if (next.inProgress && viewModel().inProgress)
        next.durationMs = viewModel().durationMs;
    return next;
}

void CallStatusBarConnector::hangup()
{
    if (_calls)
        _calls->hangup();
}

void CallStatusBarConnector::toggleMicrophoneMute()
{
    if (_calls)
        _calls->toggleMicrophoneMute();
}

void CallStatusBarConnector::showCallScreen()
{
    if (_calls)
        _calls->showCallScreen();
}

} // namespace vx
