/*
 * Drives the view of a single call member enlarged from the grid. The member's tile is captured
 * once at construction, while hasVideo() looks the member up again in the current tiles. Pointer
 * movement, taps and timer expiry all go through setControls(), which signals only real changes;
 * the title bar flag shares the same signal.
 */
#include "ui/connectors/call_member_expanded.h"

#include "router/navigator.h"
#include "utils/clock.h"

namespace vx {

CallMemberViewExpandedConnector::CallMemberViewExpandedConnector(AppStore *store,
                                                                 std::shared_ptr<CallManager> calls,
                                                                 Navigator *navigator,
                                                                 CallMemberViewParams params,
                                                                 QObject *parent)
    : CallDialogConnector(store, calls, navigator, parent)
    , _nav(navigator)
{
    if (calls) {
        const CallManagerState &state = calls->state().value();
        const CallMembers all = state.fullMembers();
        const std::ptrdiff_t i = all.indexOf(params.memberId);
        // A negative index means the member is not in the call; _member then keeps its defaults.
        if (i >= 0) {
            const auto &[contact, record] = all[std::size_t(i)];
            _member = makeCallMemberTile(state, contact, *record,
                                         calls->renderers().value(contact.serverId) != nullptr);
        }
    }
    // Set after the tile is made, because that assignment replaces the whole member, buttons
    // included.
    _member.buttons = { minimizeButtonEntity() };
}

CallMemberViewExpandedConnector::~CallMemberViewExpandedConnector()
{
    // A pending throttled call captures this, so it is cancelled before the members are destroyed.
    _throttle.cancel();
}

bool CallMemberViewExpandedConnector::hasVideo() const
{
    for (const QVariant &tile : gridMembers() + listMembers()) {
        const QVariantMap map = tile.toMap();
        if (map.value(QStringLiteral("id")).toString() == _member.id)
            return map.value(QStringLiteral("hasVideo")).toBool();
    }
    return false;
}

void CallMemberViewExpandedConnector::setControls(bool shown)
{
    if (_controls == shown)
        return;
    _controls = shown;
    Q_EMIT controlsChanged();
}

void CallMemberViewExpandedConnector::pointerMoved()
{
    if (!_hide) {
        _hide = Clock::instance().createTimer(true);
        connect(_hide.get(), &Timer::timeout, this, [this] { setControls(false); });
    }
    // Each movement restarts the countdown, so the controls hide kHideAfter after the last one,
    // not the first.
    _hide->stop();
    _throttle.runAndWait([this] { setControls(true); });
    _hide->start(kHideAfter);
}

void CallMemberViewExpandedConnector::tap()
{
    setControls(!_controls);
}

// Takes the state before the switch and returns the one to switch to: false hides the title bar
// and returns true.
bool CallMemberViewExpandedConnector::toggleFullScreen(bool isFullScreen)
{
    // The title bar is hidden exactly while the window is in full screen.
    _titleBar = isFullScreen;
    Q_EMIT controlsChanged();
    return !isFullScreen;
}

// Any key leads out of full screen: the result is always false, and the title bar is restored only
// if the window was in full screen.
bool CallMemberViewExpandedConnector::keyPressed(bool isFullScreen)
{
    if (isFullScreen) {
        _titleBar = true;
        Q_EMIT controlsChanged();
    }
    return false;
}

void CallMemberViewExpandedConnector::minimize()
{
    if (_nav)
        _nav->pop();
}

} // namespace vx
