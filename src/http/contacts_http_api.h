#pragma once

#include "http/base/api_call.h"
#include "mappers/ordered_map.h"
#include "model/dto/status_do.h"
#include "model/model_enums.h"
#include "model/wire/contacts.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace vx {

// Contacts: invitations, deleting, blocking and muting, and online status. Stateless; every
// call uses the registered BaseHttpClient and hands its outcome to the callbacks (api_call.h).
class ContactsHttpAPI
{
public:
    // POST "contacts/invite": each receiver gets the JSON text of its InviteData. The answer's
    // list reaches the success callback unchanged.
    static QCoro::Task<> sendInvites(OrderedMap<InviteData> invitations, FailureCallback onFailure,
                                     SuccessCallback<QStringList> onSuccess);

    // POST "contacts/accept": each inviter to the text it is to receive.
    static QCoro::Task<> acceptInvite(OrderedMap<QString> receivers, FailureCallback onFailure,
                                      SuccessCallback<QStringList> onSuccess);

    // POST "contacts/reject": each id to the empty text.
    static QCoro::Task<> rejectInvite(QStringList serverIds, FailureCallback onFailure,
                                      SuccessCallback<void> onSuccess);

    // DELETE "contacts" with the list of ids.
    static QCoro::Task<> deleteContacts(QStringList serverIds, FailureCallback onFailure,
                                        SuccessCallback<void> onSuccess);

    // POST and DELETE "contacts/restriction": the own list of blocked senders.
    static QCoro::Task<> blockContacts(QStringList serverIds, FailureCallback onFailure,
                                       SuccessCallback<void> onSuccess);
    static QCoro::Task<> unblockContacts(QStringList serverIds, FailureCallback onFailure,
                                         SuccessCallback<void> onSuccess);
    // GET "contacts/restriction/senders"; a NotFoundException is an empty list.
    static QCoro::Task<> getBlockedContacts(FailureCallback onFailure,
                                            SuccessCallback<QList<ContactInfoResponse>> onSuccess);

    // POST "contacts/notification/restriction" with the entries.
    static QCoro::Task<> muteContacts(QList<MutedNotificationData> entries,
                                      FailureCallback onFailure, SuccessCallback<void> onSuccess);
    // DELETE contacts/notification/restriction/{ids joined by ","}.
    static QCoro::Task<> unmuteContacts(QStringList serverIds, FailureCallback onFailure,
                                        SuccessCallback<void> onSuccess);
    // GET "contacts/notification/restriction/senders"; a NotFoundException is an empty list.
    static QCoro::Task<> getMutedContacts(FailureCallback onFailure,
                                          SuccessCallback<QList<MutedNotificationData>> onSuccess);

    // GET contacts/v2/status/{ids joined by ","} with the ids as its body: contact id to status.
    // An entry that does not read (a status that names no value) fails the whole call. An empty
    // list sends nothing and calls nothing.
    static QCoro::Task<> getStatuses(QStringList serverIds, FailureCallback onFailure,
                                     SuccessCallback<QHash<QString, StatusDO>> onSuccess);

    // PUT and DELETE "contacts/status": the own status shown to contacts or hidden. Failures
    // reach the caller.
    static QCoro::Task<> showOnlineStatus();
    static QCoro::Task<> hideOnlineStatus();

    // POST "contacts/notification/status" {"status", "contactIds"}. `onFailure` takes only a
    // failure before the request is made; the request's own failure reaches the caller.
    static QCoro::Task<> notifyContactsAboutOnlineStatus(OnlineStatusType status,
                                                         QStringList contactIds,
                                                         FailureCallback onFailure);

    // The status entries of an answer, a later entry for a contact replacing an earlier one.
    // Throws JsonMappingException for an entry that does not read.
    static QHash<QString, StatusDO> readStatuses(const Json &entries);

private:
    static QCoro::Task<QHash<QString, StatusDO>> fetchStatuses(QStringList serverIds);
    static QCoro::Task<QList<ContactInfoResponse>> fetchBlocked();
    static QCoro::Task<QList<MutedNotificationData>> fetchMuted();
};

} // namespace vx
