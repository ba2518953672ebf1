#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

namespace vx {

// The contact actions the message processor factory runs: the synchronisation after a
// catch-up, the refresh of the contacts' online status and the typing indicator.
class RealtimeStateActions
{
public:
    virtual ~RealtimeStateActions() = default;

    // Brings unread counts, last messages, the contact list and the loaded conversations in
    // line with the database for the messages created from `from` on; completes when done.
    virtual QCoro::Task<> synchronize(QDateTime from) = 0;
    virtual void updateContactsOnlineStatus() = 0;
    // Shows that the sender types in the chat; the indicator ends by itself.
    virtual void typingSignal(QString chatId, QString senderId) = 0;
};

} // namespace vx
