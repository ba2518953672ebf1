/*
 * Sends contact invitations, removals, blocks, mutes and online statuses to the service and turns
 * its answers into lists or a status table. Most public methods wrap their request in callApi or
 * deliver, which route the outcome to the callbacks. The private fetch methods sit between the
 * client and deliver: they turn "not found" into an empty list or check the raw JSON before a
 * success is reported. Showing and hiding the online status have no callbacks, so their failures
 * reach the awaiting caller.
 */
#include "http/contacts_http_api.h"

#include "http/base/api_exceptions.h"
#include "http/base/base_http_client.h"

#include <functional>

namespace vx {

namespace {

// Each id encoded on its own, so that a "," inside an id cannot split it.
QString joinedPathIds(const QStringList &ids)
{
    // The order of the ids is kept: "u1" and "u2" give "u1,u2". An empty list gives an empty
    // string.
    QStringList encoded;
    encoded.reserve(ids.size());
    for (const QString &id : ids)
        encoded << encodePathSegment(id);
    return encoded.join(QLatin1Char(','));
}

// Being a coroutine, it owns the path and the body while the request runs, and an exception from
// httpClient() ends up in the task.
QCoro::Task<> sendVoid(HttpRequestType type, QString path, std::optional<RequestBody> body)
{
    co_await httpClient()->processAuthenticatedRequest<void>(type, std::move(path),
                                                             std::move(body));
}

// An invitation request; building it (the client version) fails like the request.
template<typename T>
QCoro::Task<> inviteCall(QString path, std::function<InviteRequest()> build,
                         FailureCallback onFailure, SuccessCallback<T> onSuccess)
{
    return deliver<T>(
        [path, build] {
            // build() runs when deliver calls the lambda, not when the invite method is entered,
            // so the client version is read at that moment.
            return httpClient()->processAuthenticatedRequest<T>(HttpRequestType::POST, path,
                                                                RequestBody(json::toText(build())));
        },
        std::move(onSuccess), std::move(onFailure));
}

} // namespace

QCoro::Task<> ContactsHttpAPI::sendInvites(OrderedMap<InviteData> invitations,
                                           FailureCallback onFailure,
                                           SuccessCallback<QStringList> onSuccess)
{
    // InviteRequest wants one text per receiver, so each InviteData is first written as JSON text.
    // In the final body that text is a string value, JSON within JSON.
    OrderedMap<QString> receivers;
    for (const auto &[serverId, data] : invitations)
        receivers.insert(serverId, json::toText(data));
    return inviteCall<QStringList>(
        QStringLiteral("contacts/invite"),
        [receivers] { return InviteRequest::create(receivers, clientVersion()); },
        std::move(onFailure), std::move(onSuccess));
}

// Here the receivers' values are already finished texts, so unlike in sendInvites they go into the
// request unchanged.
QCoro::Task<> ContactsHttpAPI::acceptInvite(OrderedMap<QString> receivers,
                                            FailureCallback onFailure,
                                            SuccessCallback<QStringList> onSuccess)
{
    return inviteCall<QStringList>(
        QStringLiteral("contacts/accept"),
        [receivers] { return InviteRequest::create(receivers, clientVersion()); },
        std::move(onFailure), std::move(onSuccess));
}

QCoro::Task<> ContactsHttpAPI::rejectInvite(QStringList serverIds, FailureCallback onFailure,
                                            SuccessCallback<void> onSuccess)
{
    // A rejection carries ids only, with no text per receiver, and therefore has its own factory.
    return inviteCall<void>(
        QStringLiteral("contacts/reject"),
        [serverIds] { return InviteRequest::rejection(serverIds, clientVersion()); },
        std::move(onFailure), std::move(onSuccess));
}

QCoro::Task<> ContactsHttpAPI::deleteContacts(QStringList serverIds, FailureCallback onFailure,
                                              SuccessCallback<void> onSuccess)
{
    return callApi<void>(HttpRequestType::DELETE, QStringLiteral("contacts"),
                         RequestBody(json::write(serverIds)), std::move(onSuccess),
                         std::move(onFailure));
}

// Blocking and unblocking share the path and the JSON list of ids; POST sets the restriction and
// DELETE lifts it.
QCoro::Task<> ContactsHttpAPI::blockContacts(QStringList serverIds, FailureCallback onFailure,
                                             SuccessCallback<void> onSuccess)
{
    return callApi<void>(HttpRequestType::POST, QStringLiteral("contacts/restriction"),
                         RequestBody(json::write(serverIds)), std::move(onSuccess),
                         std::move(onFailure));
}

QCoro::Task<> ContactsHttpAPI::unblockContacts(QStringList serverIds, FailureCallback onFailure,
                                               SuccessCallback<void> onSuccess)
{
    return callApi<void>(HttpRequestType::DELETE, QStringLiteral("contacts/restriction"),
                         RequestBody(json::write(serverIds)), std::move(onSuccess),
                         std::move(onFailure));
}

QCoro::Task<QList<ContactInfoResponse>> ContactsHttpAPI::fetchBlocked()
{
    try {
        co_return co_await httpClient()->processAuthenticatedRequest<QList<ContactInfoResponse>>(
            HttpRequestType::GET, QStringLiteral("contacts/restriction/senders"));
    } catch (const NotFoundException &) {
        // The service's way of saying nobody is blocked.
    }
    // Reached only after NotFoundException. Other exceptions leave the coroutine and are routed by
    // the deliver call in getBlockedContacts.
    co_return QList<ContactInfoResponse>();
}

QCoro::Task<>
ContactsHttpAPI::getBlockedContacts(FailureCallback onFailure,
                                    SuccessCallback<QList<ContactInfoResponse>> onSuccess)
{
    return deliver<QList<ContactInfoResponse>>([] { return fetchBlocked(); }, std::move(onSuccess),
                                               std::move(onFailure));
}

QCoro::Task<> ContactsHttpAPI::muteContacts(QList<MutedNotificationData> entries,
                                            FailureCallback onFailure,
                                            SuccessCallback<void> onSuccess)
{
    // Muting sends whole MutedNotificationData entries, the type getMutedContacts gives back,
    // whereas blocking sends bare ids.
    return callApi<void>(HttpRequestType::POST, QStringLiteral("contacts/notification/restriction"),
                         RequestBody(json::write(entries)), std::move(onSuccess),
                         std::move(onFailure));
}

QCoro::Task<> ContactsHttpAPI::unmuteContacts(QStringList serverIds, FailureCallback onFailure,
                                              SuccessCallback<void> onSuccess)
{
    return deliver<void>(
        [serverIds] {
            // The ids travel in the path and there is no body, unlike in unblockContacts: "u1" and
            // "u2" give a path ending in "restriction/u1,u2". The finished path is handed to
            // sendVoid, so the request does not need the captured list.
            return sendVoid(HttpRequestType::DELETE,
                            QStringLiteral("contacts/notification/restriction/")
                                + joinedPathIds(serverIds),
                            std::nullopt);
        },
        std::move(onSuccess), std::move(onFailure));
}

QCoro::Task<QList<MutedNotificationData>> ContactsHttpAPI::fetchMuted()
{
    try {
        co_return co_await httpClient()->processAuthenticatedRequest<QList<MutedNotificationData>>(
            HttpRequestType::GET, QStringLiteral("contacts/notification/restriction/senders"));
    } catch (const NotFoundException &) {
        // Nobody is muted.
    }
    // As in fetchBlocked, this line is reached only when the service answered "not found".
    co_return QList<MutedNotificationData>();
}

QCoro::Task<>
ContactsHttpAPI::getMutedContacts(FailureCallback onFailure,
                                  SuccessCallback<QList<MutedNotificationData>> onSuccess)
{
    return deliver<QList<MutedNotificationData>>([] { return fetchMuted(); }, std::move(onSuccess),
                                                 std::move(onFailure));
}

// Reads all or nothing: one malformed entry throws, and the entries read before it are dropped
// with the local table. An empty array gives an empty table, while null is refused because it is
// no array.
QHash<QString, StatusDO> ContactsHttpAPI::readStatuses(const Json &entries)
{
    if (!entries.is_array())
        json::throwMappingError(QStringLiteral("the statuses are no list"));
    QHash<QString, StatusDO> statuses;
    for (const Json &entry : entries) {
        if (!entry.is_object())
            json::throwMappingError(QStringLiteral("a status entry is no object"));
        const auto contactId = entry.find("contactId");
        // The comparison with end() must come first, since an end iterator may not be
        // dereferenced.
        if (contactId == entry.end() || !contactId->is_string())
            json::throwMappingError(QStringLiteral("a status entry has no contact id"));
        // A missing "status", one that is no string and a name the enum does not know all end as
        // std::nullopt, so the single check below refuses all three.
        const auto name = entry.find("status");
        const auto status = name != entry.end() && name->is_string()
            ? enumFromName<OnlineStatusType>(std::string_view(name->get_ref<const std::string &>()))
            : std::nullopt;
        if (!status)
            json::throwMappingError(QStringLiteral("a status entry names no status"));
        StatusDO value;
        value.status = *status;
        // The last visit is optional: when it is missing or null, the field keeps the default of
        // StatusDO. Any other value must be an integer, so 5 is accepted while 5.0 and "5" are
        // refused.
        const auto lastVisit = entry.find("lastVisit");
        if (lastVisit != entry.end() && !lastVisit->is_null()) {
            if (!lastVisit->is_number_integer())
                json::throwMappingError(QStringLiteral("a last visit is no integer"));
            value.lastVisit = lastVisit->get<qint64>();
        }
        // insert replaces an existing value, so if a contact id appears twice, the later entry
        // wins.
        statuses.insert(QString::fromStdString(contactId->get<std::string>()), value);
    }
    return statuses;
}

QCoro::Task<QHash<QString, StatusDO>> ContactsHttpAPI::fetchStatuses(QStringList serverIds)
{
    // The ids are sent twice, joined in the path and as a JSON list in the body. The raw JSON is
    // requested because readStatuses does the checking and mapping itself.
    const Json data = co_await httpClient()->authenticatedData(
        HttpRequestType::GET, QStringLiteral("contacts/v2/status/") + joinedPathIds(serverIds),
        RequestBody(json::write(serverIds)));
    co_return readStatuses(data);
}

QCoro::Task<> ContactsHttpAPI::getStatuses(QStringList serverIds, FailureCallback onFailure,
                                           SuccessCallback<QHash<QString, StatusDO>> onSuccess)
{
    // Nothing to ask: no request, and no callback waits for an answer.
    if (serverIds.isEmpty())
        return []() -> QCoro::Task<> {
            // co_return makes the lambda a coroutine, which gives the caller a finished task to
            // await. It captures nothing, so the temporary lambda may vanish at once.
            co_return;
        }();
    return deliver<QHash<QString, StatusDO>>([serverIds] { return fetchStatuses(serverIds); },
                                             std::move(onSuccess), std::move(onFailure));
}

// Shares its path with hideOnlineStatus; the verb alone decides, PUT to show and DELETE to hide.
QCoro::Task<> ContactsHttpAPI::showOnlineStatus()
{
    co_await sendVoid(HttpRequestType::PUT, QStringLiteral("contacts/status"), std::nullopt);
}

QCoro::Task<> ContactsHttpAPI::hideOnlineStatus()
{
    co_await sendVoid(HttpRequestType::DELETE, QStringLiteral("contacts/status"), std::nullopt);
}

QCoro::Task<> ContactsHttpAPI::notifyContactsAboutOnlineStatus(OnlineStatusType status,
                                                               QStringList contactIds,
                                                               FailureCallback onFailure)
{
    // Declared outside the try block because the request below needs it. Holding the shared_ptr in
    // the frame keeps the client alive until the request has ended.
    std::shared_ptr<BaseHttpClient> client;
    Json body;
    // Covers only the preparation, that is building the body and obtaining the client. A failure
    // there goes to `onFailure` and the task ends normally.
    try {
        body = Json::object();
        body["status"] = json::write(status);
        body["contactIds"] = json::write(contactIds);
        client = httpClient();
    } catch (...) {
        routeFailure(std::current_exception(), onFailure, {});
        co_return;
    }
    // Stands outside the try block, so an exception from the request itself reaches the awaiting
    // caller and not `onFailure`. Success is reported only by the task ending.
    co_await client->processAuthenticatedRequest<void>(
        HttpRequestType::POST, QStringLiteral("contacts/notification/status"), RequestBody(body));
}

} // namespace vx
