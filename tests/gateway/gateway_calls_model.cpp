/*
 * Keeps calls by id and, apart from them, a link from each account to a call id, so finding an
 * account's call takes two lookups. Adding a call links nobody: join does that, member by member,
 * while removing a call also drops the links that name it. Telephony accounts have their own hash,
 * filled directly or on first request.
 */
#include "gateway_calls_model.h"

#include <QUuid>

namespace vx::gateway {

CallsModel::Call *CallsModel::callOf(const QString &serverId)
{
    auto current = _current.constFind(serverId);
    if (current == _current.constEnd())
        return nullptr;
    // join doesn't check the id, so a link may name a call that isn't stored; that gives null too.
    auto it = _calls.find(*current);
    return it == _calls.end() ? nullptr : &*it;
}

const CallsModel::Call *CallsModel::callOf(const QString &serverId) const
{
    return const_cast<CallsModel *>(this)->callOf(serverId);
}

CallsModel::Call &CallsModel::addCall(Call call)
{
    const QString id = call.id;
    // The reference points into the hash, so don't keep it across later insertions or removals.
    return *_calls.insert(id, std::move(call));
}

void CallsModel::removeCall(const QString &callId)
{
    _calls.remove(callId);
    _current.removeIf([&](const auto &entry) { return entry.value() == callId; });
}

void CallsModel::setCompatible(const QString &serverId, bool compatible)
{
    if (compatible)
        _incompatible.remove(serverId);
    else
        _incompatible.insert(serverId);
}

void CallsModel::setSipAccount(const QString &serverId, QString encryptedPassword, double balance)
{
    SipAccount account;
    account.encryptedPassword = std::move(encryptedPassword);
    account.balance = balance;
    // Replaces an existing account whole, including its running call.
    _sip.insert(serverId, std::move(account));
}

CallsModel::SipAccount *CallsModel::sipAccount(const QString &serverId)
{
    auto it = _sip.find(serverId);
    return it == _sip.end() ? nullptr : &*it;
}

CallsModel::SipAccount *CallsModel::openSipAccount(const QString &serverId)
{
    // An account that already exists keeps its password and balance.
    if (!sipAccount(serverId) && _openSipBalance && !serverId.isEmpty())
        setSipAccount(serverId, QUuid::createUuid().toString(QUuid::Id128), *_openSipBalance);
    return sipAccount(serverId);
}

} // namespace vx::gateway
