#pragma once

#include "ui/connectors/call_screen_connectors.h"

#include <QVariantMap>

namespace vx {

// One member over the whole window. The name, status and pin mark are those of the moment it
// opened; the video, the waves and the voice level stay live. Pointer movement shows the controls
// (at most every 750 ms) and hides them 2 s after it stops; a tap toggles them.
class CallMemberViewExpandedConnector : public vx::CallDialogConnector
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(QVariantMap member READ member CONSTANT)
    Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY callChanged)
    Q_PROPERTY(double level READ level NOTIFY levelsChanged)
    Q_PROPERTY(bool controlsShown READ controlsShown NOTIFY controlsChanged)
    Q_PROPERTY(bool titleBarShown READ titleBarShown NOTIFY controlsChanged)
public:
    static constexpr std::chrono::milliseconds kHideAfter { 2000 };
    static constexpr std::chrono::milliseconds kShowThrottle { 750 };

    CallMemberViewExpandedConnector(AppStore *store, std::shared_ptr<CallManager> calls,
                                    Navigator *navigator, CallMemberViewParams params,
                                    QObject *parent = nullptr);
    ~CallMemberViewExpandedConnector() override;

    QVariantMap member() const { return _member.toMap(); }
    const CallMemberTile &tile() const { return _member; }
    bool hasVideo() const;
    double level() const { return levels().value(_member.id, -1).toDouble(); }
    bool controlsShown() const { return _controls; }
    bool titleBarShown() const { return _titleBar; }

    Q_INVOKABLE void pointerMoved();
    Q_INVOKABLE void tap();
    // A double tap: gives whether the window is to be in full screen now.
    Q_INVOKABLE bool toggleFullScreen(bool isFullScreen);
    // Any key leaves full screen: gives the new full-screen state (always off).
    Q_INVOKABLE bool keyPressed(bool isFullScreen);
    Q_INVOKABLE void minimize();

Q_SIGNALS:
    void controlsChanged();

private:
    void setControls(bool shown);

    CallMemberTile _member;
    bool _controls = false;
    bool _titleBar = true;
    std::unique_ptr<Timer> _hide;
    Throttler _throttle { kShowThrottle };
    QPointer<Navigator> _nav;
};

} // namespace vx
