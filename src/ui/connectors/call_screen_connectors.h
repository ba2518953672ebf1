#pragma once

#include "rtc/call_manager.h"
#include "ui/connectors/call_buttons.h"
#include "ui/connectors/connector.h"
#include "ui/connectors/contact_selector_connectors.h"
#include "utils/throttler.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QVideoSink>

namespace vx {

class Navigator;
class Timer;

// The call screen's title: its first line by the call state (empty while the live timer shows),
// its second line, and the member count ("3 members"; empty below two other members).
struct CallDialogTitle
{
    static QString retrieveTopText(CallState state, CallType type);
    static bool showsTimer(CallState state) { return state == CallState::CALL_IN_PROGRESS; }
    static QString retrieveStatusText(CallState state, int otherMembers);
    static QString membersCountText(int otherMembers);
};

// Which member's tile shows its action buttons, and whether that selection belongs to the grid
// or to the side list. A selection clears itself 2 s after it was made; pointer movement over the
// selected member restarts that at most every 750 ms (one throttle for the grid, one for the list).
class CallSelection
{
public:
    static constexpr std::chrono::milliseconds kClearAfter { 2000 };
    static constexpr std::chrono::milliseconds kHoverThrottle { 750 };

    explicit CallSelection(std::function<void()> changed);
    ~CallSelection();

    const std::optional<QString> &selected() const { return _selected; }
    bool isSelectionInGrid() const { return _inGrid; }
    // The selection as the grid or the list shows it: none when it belongs to the other.
    std::optional<QString> selectedIn(bool grid) const
    {
        return _inGrid == grid ? _selected : std::nullopt;
    }

    void onSelectMember(const QString &member, bool inGrid = true, bool toggle = true);
    // Pointer movement over a tile of the grid or the list.
    void hover(const QString &member, bool inGrid);

private:
    std::function<void()> _changed;
    std::optional<QString> _selected;
    bool _inGrid = true;
    std::unique_ptr<Timer> _timer;
    Throttler _gridThrottle { kHoverThrottle };
    Throttler _listThrottle { kHoverThrottle };
};

// One member tile as QML draws it.
struct CallMemberTile
{
    QString id;
    QString alias;
    QString initials;
    QColor color;
    CallMemberStatus status = CallMemberStatus::DIAL;
    QString statusText;
    // "dial", "calling", "muted", "busy", "level" or empty (the own tile).
    QString statusIcon;
    bool isMe = false;
    bool isPinned = false;
    bool hasVideo = false;
    bool mirror = false;
    QList<MemberButtonEntity> buttons;

    QVariantMap toMap() const;
};

// A tile for one member of the call state; `buttons` as the selection gives them.
CallMemberTile makeCallMemberTile(const CallManagerState &state, const ContactState &contact,
                                  const CallMemberState &member, bool hasVideo);

// The status line of a tile: "Connecting..." or "Member is busy", else empty.
QString memberStatusText(const CallMemberState &member);
// The first matching rule: dots while dialling or reconnecting, the handset for the caller, the
// red microphone when muted here, the crossed handset when busy, nothing for the user, else bars.
QString memberStatusIcon(const CallMemberState &member);

// The dialog view model: the call settings and the call-back request; it compares equal to every
// other, so store changes never rebuild the call screen (what it shows comes from the call).
struct CallDialogViewModel
{
    bool operator==(const CallDialogViewModel &) const { return true; }
};

// The call screen over the call manager's state: title, members grid and side list, the
// call-back offer and the buttons bar. Every action goes to the call manager, its notifier or,
// for the call-back request, to the store.
class CallDialogConnector : public VX_CONNECTOR(CallDialogViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(QString topText READ topText NOTIFY callChanged)
    Q_PROPERTY(bool showsTimer READ showsTimer NOTIFY callChanged)
    // The duration when the timer was first shown; the view's stopwatch runs on from it.
    Q_PROPERTY(double durationMs READ durationMs NOTIFY callChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY callChanged)
    Q_PROPERTY(bool callbackOffered READ callbackOffered NOTIFY callChanged)
    Q_PROPERTY(int membersCount READ membersCount NOTIFY callChanged)
    Q_PROPERTY(QVariantList gridMembers READ gridMembers NOTIFY callChanged)
    Q_PROPERTY(QVariantList listMembers READ listMembers NOTIFY callChanged)
    Q_PROPERTY(double nameFontScale READ nameFontScale NOTIFY callChanged)
    // Latest voice level by member id.
    Q_PROPERTY(QVariantMap levels READ levels NOTIFY levelsChanged)
    // The buttons bar's controls.
    Q_PROPERTY(QVariantMap bar READ bar NOTIFY callChanged)
public:
    static constexpr int kGridLimit = 6;

    CallDialogConnector(AppStore *store, std::shared_ptr<CallManager> calls,
                        Navigator *navigator = nullptr, QObject *parent = nullptr);
    ~CallDialogConnector() override;

    QString topText() const;
    bool showsTimer() const;
    double durationMs() const { return double(_durationMs); }
    QString statusText() const;
    bool callbackOffered() const;
    int membersCount() const;
    QVariantList gridMembers() const { return tiles(true); }
    QVariantList listMembers() const { return tiles(false); }
    double nameFontScale() const;
    QVariantMap levels() const { return _levels; }
    QVariantMap bar() const;
    const CallSelection &selection() const { return _selection; }

    // "Call me back" for the one busy member.
    Q_INVOKABLE void requestCallback();
    Q_INVOKABLE void tapMember(const QString &id) { _selection.onSelectMember(id, true, true); }
    Q_INVOKABLE void hoverMember(const QString &id, bool inGrid) { _selection.hover(id, inGrid); }
    Q_INVOKABLE void expandMember(const QString &id, bool fromGrid = true);
    // A member button by its MemberButton index.
    Q_INVOKABLE void memberAction(const QString &id, int button, bool fromGrid = true);
    Q_INVOKABLE void hangup();
    Q_INVOKABLE void acceptCall();
    Q_INVOKABLE void toggleCamera();
    Q_INVOKABLE void toggleMicrophone();
    Q_INVOKABLE void toggleScreenSharing();
    // Opens the members selector while the add-member control is enabled.
    Q_INVOKABLE void addMember();
    // Hands the member's frames to a VideoOutput's sink.
    Q_INVOKABLE void attachVideo(const QString &id, QVideoSink *sink);
    Q_INVOKABLE void back();

    // The tile values for the grid (the first six) or the side list (the rest).
    QList<CallMemberTile> memberTiles(bool grid) const;

    // What the add-member control opens the members selector with: the call's members are not
    // offered, at most as many as the call still takes may be chosen, the chosen ones are added
    // to the call, and the guest-link row copies the call's link.
    static SelectMembersParams membersToAdd(std::shared_ptr<CallManager> calls);
    // Shows the members selector; by default as a dialog over the window.
    using MembersOpener = std::function<void(SelectMembersParams)>;
    void setMembersOpener(MembersOpener opener) { _openMembers = std::move(opener); }

Q_SIGNALS:
    void callChanged();
    void levelsChanged();

protected:
    CallDialogViewModel factory(const AppState &) const override { return {}; }

private:
    void callStateChanged();
    void followLevels();
    QVariantList tiles(bool grid) const;
    std::optional<std::pair<ContactState, CallMemberRef>> memberById(const QString &id) const;

    std::shared_ptr<CallManager> _calls;
    QPointer<Navigator> _navigator;
    MembersOpener _openMembers;
    int _listener = -1;
    qint64 _durationMs = 0;
    bool _timerShown = false;
    CallSelection _selection;
    QVariantMap _levels;
    QHash<QString, std::pair<AudioLevelStreamPtr, int>> _levelStreams;
};

// What the expanded member view is opened with.
struct CallMemberViewParams
{
    QString memberId;
    // The tile's name style: the grid's (scaled) or none (the side list's).
    bool gridNameStyle = true;
};

} // namespace vx
