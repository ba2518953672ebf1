#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vx {

// The contact actions the message processor factory runs: the synchronisation after a
// catch-up, the refresh of the contacts' online status and the typing indicator.
class RealtimeStateActions
{
public:
    virtual ~RealtimeStateActions() = default;

    // Brings unread counts, last messages and the contact list in line with the database, and
    // the loaded conversations with the stored messages of `messageIds` (those a catch-up wrote
    // or changed; its first change was made at `from`); completes when done.
    virtual QCoro::Task<> synchronize(QDateTime from, QStringList messageIds) = 0;
    virtual void updateContactsOnlineStatus() = 0;
    // Shows that the sender types in the chat; the indicator ends by itself.
    virtual void typingSignal(QString chatId, QString senderId) = 0;
};

} // namespace vx
