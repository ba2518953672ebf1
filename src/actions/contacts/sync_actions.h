#pragma once

#include "redux/reducer.h"
#include "system/version.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vx {

class MessageDO;

// Brings the contact list and the loaded conversations up to date after the realtime
// connection has caught up: fresh unread counts, activity times and last messages for every
// contact, the caught-up messages merged into their conversations (loading those not loaded),
// and the read confirmation of the open chat while the user can see it.
struct SynchronizeAction : Action
{
    // Messages created at or after this time were caught up.
    QDateTime from;
    // When given, the stored messages of these ids are the caught-up ones (what the catch-up
    // wrote or changed): only they are read and merged, whatever else was created since `from`.
    std::optional<QStringList> messageIds;
    QCoro::Task<std::optional<AppState>> reduce();

private:
    QCoro::Task<> mergeMessages();
    // Into the chat's conversation (loaded first when it is not), in slices, each after a turn
    // of the event loop.
    QCoro::Task<> mergeChat(QString chatId, std::vector<MessageDO> rows);
};

// Uploads the previous run's log dump (below 30 MiB) as "errors.log" and removes the dump; a
// failure is logged and the dump stays for the next sign-in.
struct UploadLogAction : Action
{
    static constexpr qint64 kMaxBytes = 31457280;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Stores the window geometry and the left panel's width in the row "layout".
struct UpdateLayoutSettingsAction : Action
{
    std::optional<double> navPanelWidth;
    std::optional<double> windowWidth;
    std::optional<double> windowHeight;
    // Stored only when greater than 0.
    std::optional<double> windowTop;
    std::optional<double> windowLeft;
    std::optional<bool> isWindowMaximized;
    QCoro::Task<std::optional<AppState>> reduce();
};

// The version "a.b.c.d" of a version text "a.b.c" or "a.b.c.d": d is the fourth part, else the
// build number when one is given, else 0. None for a text of fewer than three or more than four
// whole numbers.
std::optional<Version> extendedVersion(const QString &version, const QString &build = {});
// Whether the updater's version text names a newer version than the running one.
bool isNewerVersion(const QString &downloaded, const QString &running, const QString &build);

// Tells whether a downloaded update is ready. Only Windows has an updater: elsewhere it does
// nothing.
struct CheckIsUpdateReady : Action
{
    QCoro::Task<std::optional<AppState>> reduce();
};

struct DismissUpdateReady : Action
{
    QCoro::Task<std::optional<AppState>> reduce();
};

// The right panel shows the idle screen alone and no chat stays selected.
struct CloseConversation : Action
{
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
