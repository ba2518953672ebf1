/*
 * Turns the call signals into lines of text in `calls`, so that a test can compare a whole
 * exchange with a list of strings. The coroutines wait for nothing: they add their line and
 * finish, and co_return is what makes each body a coroutine.
 */
#include "recording_services.h"

#include "redux/state/contact_state.h"

namespace vx::test {

void RecordingCallManager::startIncomingCall(QString caller, QString chatId,
                                             std::chrono::milliseconds ringTime,
                                             QStringList members, CallType callType, QDateTime)
{
    // Anna calling chat-1 for 30 seconds with members anna and ben starts as
    // "incoming:anna/chat-1/30000ms/anna,ben/" and ends with the call type's text. The time the
    // call was made is left out.
    calls << QStringLiteral("incoming:%1/%2/%3ms/%4/%5")
                 .arg(caller, chatId, QString::number(ringTime.count()),
                      members.join(QLatin1Char(',')), enumText(callType));
}

QCoro::Task<> RecordingCallManager::takeOffer(QString description)
{
    calls << QStringLiteral("offer:") + description;
    co_return;
}

QCoro::Task<> RecordingCallManager::takeCandidate(Candidate candidate)
{
    // All texts go into one arg() call, so a "%1" inside a candidate is not replaced in turn.
    calls << QStringLiteral("candidate:%1/%2/%3")
                 .arg(candidate.sdpMid, candidate.candidate,
                      QString::number(candidate.sdpMLineIndex));
    co_return;
}

QCoro::Task<> RecordingCallManager::takeAddedMembers(QStringList members)
{
    calls << QStringLiteral("added:") + members.join(QLatin1Char(','));
    co_return;
}

QCoro::Task<> RecordingCallManager::takeReject(QString memberId)
{
    calls << QStringLiteral("reject:") + memberId;
    co_return;
}

QCoro::Task<> RecordingCallManager::takeAllyDeviceReject()
{
    calls << QStringLiteral("ally-rejected");
    co_return;
}

QCoro::Task<> RecordingCallManager::takeEndCall()
{
    calls << QStringLiteral("end");
    co_return;
}

void RecordingCallManager::addCallbackRequest(const ContactState &contact, qint64 requestedAtMs)
{
    calls << QStringLiteral("callback:%1@%2").arg(contact.serverId, QString::number(requestedAtMs));
}

} // namespace vx::test
