#pragma once

#include "gateway_types.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx::gateway {

// The call manager's calls and the telephony accounts. An account takes part in at most one
// call at a time; a call lives while at least two members are active or dialled.
class CallsModel
{
public:
    // Seconds a dialled member rings before the call gives up on it.
    static constexpr qint64 kRingSeconds = 55;
    // Seconds a call may last.
    static constexpr qint64 kCallLimitSeconds = 4 * 60 * 60;

    struct Call
    {
        QString id;
        QString admin;
        std::optional<QString> chatId;
        QString callType;
        qint64 startedAtMs = 0;
        QStringList active;
        QStringList dial;
        QStringList disconnected;
        // Dialled member to when its ringing began.
        QHash<QString, qint64> dialedAtMs;
        // Member to the candidates it sent.
        QHash<QString, QList<Json>> candidates;
        // Member to the last description it sent (offer or answer).
        QHash<QString, Json> descriptions;
        // Member to the device it took part from.
        QHash<QString, QString> devices;
        // The media server carries the call's media; false when the members' offers are no
        // WebRTC offers (signalling-only tests), which get made-up descriptions.
        bool media = false;
    };

    struct SipAccount
    {
        QString encryptedPassword;
        double balance = 0;
        // The running call: its start and the price of a minute.
        std::optional<qint64> callStartedMs;
        double minutePrice = 0;
    };

    // --- calls
    // The call the account takes part in (active or dialled), or none.
    Call *callOf(const QString &serverId);
    const Call *callOf(const QString &serverId) const;
    Call &addCall(Call call);
    // Forgets the call and every member's link to it.
    void removeCall(const QString &callId);
    // Links the account to the call (it is dialled or active in it).
    void join(const QString &serverId, const QString &callId) { _current.insert(serverId, callId); }
    void leave(const QString &serverId) { _current.remove(serverId); }
    bool isBusy(const QString &serverId) const { return _current.contains(serverId); }

    // The device the account last signed in from (the service knows each session's device).
    void setDevice(const QString &serverId, const QString &deviceId)
    {
        _devices.insert(serverId, deviceId);
    }
    QString device(const QString &serverId) const { return _devices.value(serverId); }

    // Accounts whose app is too old to take part in calls.
    void setCompatible(const QString &serverId, bool compatible);
    bool isCompatible(const QString &serverId) const { return !_incompatible.contains(serverId); }

    // --- telephony
    void setSipAccount(const QString &serverId, QString encryptedPassword, double balance);
    SipAccount *sipAccount(const QString &serverId);
    // Every account that asks for its telephony account gets one with this balance and a
    // password of its own (run by hand, so a person can call at once); none by default.
    void setOpenSipBalance(std::optional<double> balance) { _openSipBalance = balance; }
    // The account's telephony account, opened now when accounts are open.
    SipAccount *openSipAccount(const QString &serverId);
    // The price of a minute to a country (its calling code); others cost the default.
    void setMinutePrice(const QString &countryCode, double price)
    {
        _prices.insert(countryCode, price);
    }
    double minutePrice(const QString &countryCode) const
    {
        return _prices.value(countryCode, kDefaultMinutePrice);
    }

    static constexpr double kDefaultMinutePrice = 0.1;

private:
    QHash<QString, Call> _calls;
    // Account to the id of its call.
    QHash<QString, QString> _current;
    QSet<QString> _incompatible;
    QHash<QString, QString> _devices;
    QHash<QString, SipAccount> _sip;
    std::optional<double> _openSipBalance;
    QHash<QString, double> _prices;
};

} // namespace vx::gateway
