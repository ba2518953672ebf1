/*
 * Helpers that read contacts and messages out of the application state, and the two requests that
 * announce the own online status. The lookups work on the values passed in and change none of
 * them. For the status, switchSelfOnlineStatus adds the invisible-mode check to
 * sendSelfOnlineStatus, which starts both requests through reportFailure and joins their results
 * in bothTaken.
 */
#include "context/contact_functions.h"

#include "app_context/app_context_holder.h"
#include "http/base/api_call.h"
#include "http/contacts_http_api.h"
#include "modules/service_registry.h"
#include "utils/value_utils.h"

#include <QHash>

namespace vx {

namespace {

// The media files under `key`, or none when absent, null or not readable as media files.
std::optional<QList<MediaFile>> mediaFilesOf(const Json &metadata, const char *key)
{
    const auto found = metadata.find(key);
    if (found == metadata.end() || found->is_null())
        return std::nullopt;
    // Only a mapping error counts as an absent entry; another exception goes on to the caller.
    try {
        return json::read<QList<MediaFile>>(*found);
    } catch (const JsonMappingException &) {
        return std::nullopt;
    }
}

bool namesMediaType(const Json &metadata, const char *key)
{
    const auto found = metadata.find(key);
    if (found == metadata.end() || !found->is_string())
        return false;
    const auto values = enumValues<MessageType>();
    return enumFromString(std::optional<QString>(QString::fromStdString(found->get<std::string>())),
                          values, [](MessageType type) { return enumText(type); })
        == MessageType::MEDIA;
}

bool isInvisible()
{
    auto &registry = ServiceRegistry::instance();
    // Before the context holder is ready the setting cannot be read, and the mode counts as off,
    // as it does when the setting has no value.
    if (!registry.isReady<AppContextHolder>())
        return false;
    return registry.get<AppContextHolder>()
        ->getSetting<bool>(QStringLiteral("invisibleMode"), false)
        .value_or(false);
}

// Runs a started request to its end; what it throws goes to `onError`. True when it went
// through.
QCoro::Task<bool> reportFailure(QCoro::Task<> request, OnlineStatusErrorCallback onError)
{
    std::exception_ptr failure;
    try {
        co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    // Called after the catch block has ended, with the failure kept in the exception pointer.
    // Without a callback the failure shows only in the false result.
    if (failure && onError)
        onError(failure, stackOf(failure));
    co_return !failure;
}

QCoro::Task<bool> bothTaken(QCoro::Task<bool> first, QCoro::Task<bool> second,
                            std::shared_ptr<bool> refused)
{
    // Both tasks are awaited even when the first gives false, so the result comes only after both
    // have ended. The refused flag is read last because the notification may set it while it runs.
    const bool a = co_await std::move(first);
    const bool b = co_await std::move(second);
    co_return a &&b && !*refused;
}

} // namespace

QList<ContactRef> buildContactsByIds(const UserState &user, const ContactList &contacts,
                                     const QStringList &ids)
{
    QHash<QString, ContactRef> firstById;
    firstById.reserve(contacts.size());
    for (const ContactRef &contact : contacts) {
        // insert would replace an earlier entry, so this test is what makes the first contact with
        // a repeated server id win.
        if (!firstById.contains(contact->serverId))
            firstById.insert(contact->serverId, contact);
    }
    QList<ContactRef> result;
    result.reserve(ids.size());
    // Each id adds exactly one entry, so the result lines up with ids and a repeated id is
    // repeated in it. With contacts A and B, own id C and ids B, C, X, the result is B, the own
    // account and a placeholder for X. A listed contact with the own id comes before the account
    // itself.
    for (const QString &id : ids) {
        const auto found = firstById.constFind(id);
        if (found != firstById.constEnd())
            result << *found;
        else if (id == user.serverId)
            result << ContactRef(ContactState::fromUserState(user));
        else
            result << ContactRef(ContactState::createTempContact(id));
    }
    return result;
}

std::function<bool(const ContactState &)> selectActiveChatByUserHandler(const UserState &user)
{
    // The own id is copied into the predicate, which can therefore outlive user. It is kept as a
    // std::string to compare with the JSON strings without converting each member.
    return [ownId = user.serverId.toStdString()](const ContactState &contact) {
        if (contact.type == ContactType::PERSON)
            return true;
        if (contact.type != ContactType::GROUP)
            return false;
        const Json &info = contact.infoOrEmpty();
        const auto members = info.find("members");
        // A group whose info has no member array is rejected, as membership cannot be shown.
        // Members that are not strings are passed over below.
        if (members == info.end() || !members->is_array())
            return false;
        for (const Json &member : *members) {
            if (member.is_string() && member.get_ref<const std::string &>() == ownId)
                return true;
        }
        return false;
    };
}

std::optional<QList<MediaFile>> retrieveMediaFilesFromMessage(const MessageState &message)
{
    if (!message.type)
        return std::nullopt;
    const Json &metadata = message.decodedMetadata();
    switch (*message.type) {
    case MessageType::FILE:
    case MessageType::MEDIA:
    case MessageType::FORWARD:
        return mediaFilesOf(metadata, "mediaFiles");
    case MessageType::QUOTE: {
        QList<MediaFile> files;
        // The reply's own files come before the quoted ones: a media reply with 2 files that
        // quotes a media message with 3 gives 5. The two checks are independent, so a text reply
        // can still give the quoted files.
        if (message.actualType() == MessageType::MEDIA) {
            if (auto own = mediaFilesOf(metadata, "mediaFiles"))
                files << *own;
        }
        // A quote that does not say what it quotes is taken as quoting no media message.
        if (namesMediaType(metadata, "quotedMessageType")) {
            if (auto quoted = mediaFilesOf(metadata, "quotedMediaFiles"))
                files << *quoted;
        }
        return files;
    }
    default:
        return std::nullopt;
    }
}

void switchSelfOnlineStatus(OnlineStatusErrorCallback onError, bool offline, const AppState &state)
{
    if (isInvisible())
        return;
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // task object.
    sendSelfOnlineStatus(std::move(onError), offline, state);
}

QCoro::Task<bool> sendSelfOnlineStatus(OnlineStatusErrorCallback onError, bool offline,
                                       const AppState &state)
{
    QStringList ids;
    // This function is not a coroutine itself, so the ids are gathered before it returns and state
    // need not live as long as the requests.
    for (const ContactRef &contact : state.contactList.contacts) {
        if (contact->type == ContactType::PERSON || contact->type == ContactType::BLOCKED)
            ids << contact->serverId;
    }
    // A notification that cannot even be made reports through its callback, not by throwing.
    const auto refused = std::make_shared<bool>(false);
    // A refusal reported this way may leave the notification task ending without an exception,
    // which reportFailure counts as success. The shared flag carries the refusal to bothTaken,
    // which then gives false.
    const OnlineStatusErrorCallback onRefused
        = [refused, onError](std::exception_ptr error, const QStringList &stack) {
              *refused = true;
              if (onError)
                  onError(error, stack);
          };
    // Both start before either is awaited.
    QCoro::Task<bool> status = reportFailure(offline ? ContactsHttpAPI::hideOnlineStatus()
                                                     : ContactsHttpAPI::showOnlineStatus(),
                                             onError);
    QCoro::Task<bool> notice
        = reportFailure(ContactsHttpAPI::notifyContactsAboutOnlineStatus(
                            offline ? OnlineStatusType::OFFLINE : OnlineStatusType::ONLINE,
                            std::move(ids), onRefused),
                        onError);
    return bothTaken(std::move(status), std::move(notice), refused);
}

} // namespace vx
