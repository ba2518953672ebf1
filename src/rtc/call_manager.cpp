/*
 * Matches incoming call signals to the current call and picks the plural form for a member count.
 * Each signal operation asks isOfCurrentCall first and then hands its payload to the take
 * operation an engine overrides; a signal that does not match ends there without an error. The
 * coroutine ones finish only once the engine's handling has finished.
 */
#include "rtc/call_manager.h"

namespace vx {

// The last digit picks the form, except from 10 to 20: 12 takes membersFromFive, while 22 takes
// membersBeforeFive and 21 membersOne.
l10n::Key callMembersWord(qsizetype count)
{
    if (count == 1)
        return l10n::Key::member;
    if (count >= 10 && count <= 20)
        return l10n::Key::membersFromFive;
    if (count % 10 == 1)
        return l10n::Key::membersOne;
    if (count % 10 >= 2 && count % 10 <= 4)
        return l10n::Key::membersBeforeFive;
    return l10n::Key::membersFromFive;
}

QList<ContactState> CallManager::members() const
{
    QList<ContactState> contacts;
    for (const auto &[contact, record] : _state.value().members)
        contacts.append(contact);
    return contacts;
}

bool CallManager::isOfCurrentCall(const CallSignal &signal) const
{
    const std::optional<CurrentCall> call = currentCall();
    if (!call)
        return false;
    // Age counts only when both dates are known; a signal made exactly at `since` still belongs to
    // the call.
    if (signal.date.isValid() && call->since.isValid() && signal.date < call->since)
        return false;
    return signal.chatId.isEmpty() || signal.chatId == call->chatId
        || call->members.contains(signal.chatId);
}

QCoro::Task<> CallManager::onReceivedOffer(CallSignal signal, QString description)
{
    if (isOfCurrentCall(signal))
        co_await takeOffer(std::move(description));
}

QCoro::Task<> CallManager::onReceivedCandidate(CallSignal signal, Candidate candidate)
{
    if (isOfCurrentCall(signal))
        co_await takeCandidate(std::move(candidate));
}

QCoro::Task<> CallManager::onAddedMembers(CallSignal signal, QStringList members)
{
    if (isOfCurrentCall(signal))
        co_await takeAddedMembers(std::move(members));
}

void CallManager::onReceiveKick(CallSignal signal)
{
    if (isOfCurrentCall(signal))
        takeKick();
}

QCoro::Task<> CallManager::onReceivedReject(CallSignal signal, QString memberId)
{
    if (isOfCurrentCall(signal))
        co_await takeReject(std::move(memberId));
}

QCoro::Task<> CallManager::onAllyDeviceRejectedCall(CallSignal signal)
{
    if (isOfCurrentCall(signal))
        co_await takeAllyDeviceReject();
}

QCoro::Task<> CallManager::onReceivedEndCall(CallSignal signal)
{
    if (isOfCurrentCall(signal))
        co_await takeEndCall();
}

} // namespace vx
