#pragma once

#include "model/dto/status_do.h"
#include "redux/reducer.h"
#include "redux/store_ref.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

namespace vx {

class AppStore;
class Timer;

// Asks the service once for the status of the first 100 persons of the chats list and, unless
// the setting "invisibleMode" is on, tells them that the user is online.
struct UpdateContactsOnlineStatusAction : Action
{
    QCoro::Task<std::optional<AppState>> reduce();
};

// Starts the process-wide status poll (ContactStatusPoller); a poll already running stays the
// only one.
struct StartPeriodicContactOnlineStatusUpdaterAction : Action
{
    QCoro::Task<std::optional<AppState>> reduce();
};

// Stops the poll: the user signs out.
struct StopPeriodicContactOnlineStatusUpdaterAction : Action
{
    QCoro::Task<std::optional<AppState>> reduce();
};

// One tick of the poll: the status of every person of the contacts list while the realtime
// connection is up. The own presence is not announced.
struct PollContactsOnlineStatusAction : Action
{
    QCoro::Task<std::optional<AppState>> reduce();
};

// Someone types in a chat: a person chat shows TYPING_PERSON, a group the set of members
// typing. The indication ends 6 s after that sender's last signal in that chat.
struct TypingSignalAction : Action
{
    QString chatId;
    QString senderId;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Ends the sender's typing indication in the chat.
struct ResetTypingSignalAction : Action
{
    ContactState chat;
    QString senderId;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Stores the statuses (last visits in the rows) and shows them; the open chat of a person seen
// going offline shows now as the last visit.
QCoro::Task<> applyOnlineStatuses(StoreRef store, QHash<QString, StatusDO> statuses);

// The one poll of the contacts' online status in the process: a repeating 30 s timer, started
// once per signed-in run, stopped while the app is suspended and when the user signs out,
// started again when the app resumes. Each tick dispatches PollContactsOnlineStatusAction.
class ContactStatusPoller : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval { 30000 };

    explicit ContactStatusPoller(std::shared_ptr<AppStore> store);
    ~ContactStatusPoller() override;

    // The registered poller, made and registered on first use.
    static std::shared_ptr<ContactStatusPoller> instance(const std::shared_ptr<AppStore> &store);

    void start();
    void stop();
    // Wanted by the signed-in run (it may be paused while suspended).
    bool isStarted() const { return _started; }
    // The timer runs.
    bool isTicking() const;

private:
    void followState();
    void tick();

    std::weak_ptr<AppStore> _store;
    std::unique_ptr<Timer> _timer;
    bool _started = false;
};

} // namespace vx
