#pragma once

#include "redux/reducer.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vx {

class ContactDO;
class Logger;

// Deletes the chat's invitation notices, its service lines that name an inviter: found by what
// they are, since the chat's newest message may be another one. Gives their ids.
QCoro::Task<QStringList> deleteInvitationNotices(QString chatId);

// Invites a user by server id or personal id: a new pair key goes to the invitee under its RSA
// public key and to the own devices under the own public key, and the invitee is stored as
// INVITE_SENT with the line "You have sent an invite". Every path ends with one callback: an
// existing contact (or nothing, for the own ids) with `onFoundExistent`, a sent invitation with
// `onSuccess`, anything else (unknown user, no public key, a failure, a refusal) with
// `onFailure`.
struct InviteContactAction : Action
{
    QString id;
    std::function<void(std::optional<ContactState>)> onFoundExistent;
    std::function<void()> onSuccess;
    std::function<void()> onFailure;
    QCoro::Task<std::optional<AppState>> reduce();

private:
    QCoro::Task<> onGetContactInfo(ContactDO row);
    QCoro::Task<> onSendInvite(QStringList undelivered, ContactDO row);
    void fail() const;
};

// The steps every answer to received invitations shares: the inviters' notifications close,
// each receiver's stored row is handled by the handler of its type, one after another, and the
// views return to the main screen unless an archived group was answered. `onComplete` runs on
// every path, also when a receiver has no stored row or no handler.
struct AbstractInviteReactionAction : Action
{
    enum class Answer { Accept, Reject, Block };

protected:
    QCoro::Task<> respond(Answer answer, QList<ContactState> receivers,
                          std::function<void()> onComplete);
};

// Accepts person and group invitations: INVITE_RECEIVED becomes PERSON (the older half-key
// scheme completes the key), INVITE_GROUP and INVITE_GROUP_ARCHIVED become GROUP.
struct AcceptInvitesAction : AbstractInviteReactionAction
{
    QList<ContactState> receivers;
    std::function<void()> onComplete;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Rejects person and group invitations: the invitation goes, an archived group stays as
// GROUP_ARCHIVED with "Invitation canceled".
struct RejectInvitesAction : AbstractInviteReactionAction
{
    QList<ContactState> receivers;
    std::function<void()> onComplete;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Blocks the senders of person invitations, then removes the invitations as a rejection does.
struct BlockInvitesAction : AbstractInviteReactionAction
{
    QList<ContactState> receivers;
    std::function<void()> onComplete;
    QCoro::Task<std::optional<AppState>> reduce();
};

// The pair key of a received invitation, decrypted with the own private key: 128 hexadecimal
// digits, or 64 from an inviter of the older half-key scheme. A key that does not decrypt or is
// no such key gives none and one log line naming only the sender, whatever went wrong; the
// sender is never told.
std::optional<QString> decryptInvitationKey(const QString &privateKeyPem, const QString &inviteId,
                                            const QString &senderId, Logger &logger);

} // namespace vx
