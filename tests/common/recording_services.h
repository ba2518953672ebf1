/*
 * In-memory doubles for notifications, calls and preferences. The first two turn requests into
 * lines in `calls` and answer questions from public fields that a test sets beforehand, so a test
 * arranges the fields, runs the code and then checks the lines or their count. The preferences are
 * a plain hash that tests can fill and read directly.
 */
#pragma once

#include "actions/lock/preferences.h"
#include "rtc/call_manager.h"
#include "services/notifications_bridge.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace vx::test {

// Remembers what it was asked: "popup:<chat>", "flash", "badges:<n>", "unread", "read",
// "close:<chat>".
class RecordingNotifications : public NotificationsBridge
{
public:
    bool isTrayIconVisible() const override { return trayIconVisible; }
    void closeToasts(const QString &chatId) override { calls << QStringLiteral("close:") + chatId; }
    void setBadgesUnread() override { calls << QStringLiteral("unread"); }
    void setBadgesRead() override { calls << QStringLiteral("read"); }
    void showIncomingMessage(const MessageDO &row, const ContactState &contact) override
    {
        // The line names only the chat; the message itself reaches a test through `onPopup`.
        calls << QStringLiteral("popup:") + contact.serverId;
        // The hook is optional, and calling an empty std::function would throw. It runs after the
        // line is added, so it already finds its own popup in `calls`.
        if (onPopup)
            onPopup(row);
    }
    void flashTaskbar() override { calls << QStringLiteral("flash"); }
    void setBadges(int totalUnread) override
    {
        calls << QStringLiteral("badges:") + QString::number(totalUnread);
    }
    // Compares whole lines, not beginnings: with "popup:a" and "popup:ab" recorded,
    // count("popup:a") is 1.
    int count(const QString &call) const { return int(calls.count(call)); }

    QStringList calls;
    bool trayIconVisible = false;
    std::function<void(const MessageDO &)> onPopup;
};

// Records what it was asked and the call signals it takes, one line each ("hangup", "screen",
// "kick", "offer:<sdp>", ...); `current` is its call (none: it is free), of kind `type`, in
// progress for `duration`.
class RecordingCallManager : public CallManager
{
public:
    void hangup() override { calls << QStringLiteral("hangup"); }
    // Counted apart from `calls`, so these checks do not show up among the lines a test compares.
    void initCallIfExists() override { ++checks; }
    CallType callType() const override { return type; }
    std::chrono::milliseconds callDuration() const override { return duration; }
    void showCallScreen() override { calls << QStringLiteral("screen"); }
    std::optional<CurrentCall> currentCall() const override { return current; }
    void startIncomingCall(QString caller, QString chatId, std::chrono::milliseconds ringTime,
                           QStringList members, CallType callType, QDateTime madeAt) override;
    void addCallbackRequest(const ContactState &contact, qint64 requestedAtMs) override;
    int count(const QString &call) const { return int(calls.count(call)); }

    QStringList calls;
    int checks = 0;
    // Set by the test: startIncomingCall() and hangup() add their lines but leave this as it is,
    // so a recorded hangup does not make the manager free.
    std::optional<CurrentCall> current;
    CallType type = CallType::AUDIO;
    std::chrono::milliseconds duration {};

protected:
    QCoro::Task<> takeOffer(QString description) override;
    QCoro::Task<> takeCandidate(Candidate candidate) override;
    QCoro::Task<> takeAddedMembers(QStringList members) override;
    void takeKick() override { calls << QStringLiteral("kick"); }
    QCoro::Task<> takeReject(QString memberId) override;
    QCoro::Task<> takeAllyDeviceReject() override;
    QCoro::Task<> takeEndCall() override;
};

// The preferences store in memory.
class FakePreferences : public Preferences
{
public:
    std::optional<QVariant> value(const QString &key) const override
    {
        // A key that was never set gives nullopt, while a key stored with an empty QVariant gives
        // an optional holding it, so the two cases stay apart.
        return values.contains(key) ? std::optional<QVariant>(values.value(key)) : std::nullopt;
    }
    void remove(const QString &key) override { values.remove(key); }
    void setValue(const QString &key, const QVariant &value) override { values[key] = value; }
    QHash<QString, QVariant> values;
};

} // namespace vx::test
