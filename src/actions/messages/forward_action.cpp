/*
 * Carries out a forward by turning it into ordinary text sendings. ForwardAction::reduce puts the
 * messages in order and, for those with attachments, asks through requestFileAccess that the
 * receivers may read the files listed by mediaFileIdsOf. It then builds the new metadata with
 * forwardMetadata and dispatches one SendTextMessageAction for all receivers, awaited before the
 * next message starts. A failed access request does not hold the message back: keepGranting
 * repeats it in the background. Navigation comes last, after the final sending.
 */
#include "actions/messages/forward_action.h"

#include "actions/messages/chat_navigator.h"
#include "actions/messages/message_metadata.h"
#include "actions/messages/stored_metadata.h"
#include "actions/messages/text_message_actions.h"
#include "http/base/call_outcome.h"
#include "http/file_message_http_api.h"
#include "model/message_types.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "system/logger.h"
#include "utils/clock.h"

#include <QPointer>

namespace vx {

namespace {

using namespace std::chrono_literals;

// After the first attempt: at most this many more, this far apart.
constexpr int kAccessRetries = 5;
constexpr auto kAccessRetryDelay = 3s;

// An empty list becomes an absent one, so a forward to persons only passes no chat list at all,
// and the other way round.
std::optional<QStringList> unlessEmpty(const QStringList &ids)
{
    return ids.isEmpty() ? std::nullopt : std::optional<QStringList>(ids);
}

// The later attempts of a grant that failed: not awaited by the forward; the last failure is
// shown to the user.
QCoro::Task<> keepGranting(QPointer<AppStore> store, QStringList fileIds, QStringList chatIds,
                           QStringList receiverIds)
{
    FileAccessOutcome outcome;
    for (int retry = 1; retry <= kAccessRetries; ++retry) {
        // The wait comes before the request because the caller's own attempt has just failed; five
        // retries, three seconds apart, spread over at least 15 seconds. The store may be
        // destroyed during a wait or a request, so it is checked after both.
        co_await sleepFor(kAccessRetryDelay);
        if (!store)
            co_return;
        QCoro::Task<FileAccessOutcome> attempt = requestFileAccess(fileIds, chatIds, receiverIds);
        outcome = co_await std::move(attempt);
        // Gone ends the retries just as Granted does: repeating the request would not bring the
        // files back.
        if (!store || outcome.kind != FileAccessOutcome::Kind::Failed)
            co_return;
        store->logger().e(QStringLiteral("Add file permission error"), LogError(outcome.error),
                          outcome.stack);
    }
    store->logger().e(QStringLiteral("Add file permission failed, giving up"));
    store->showNoConnection();
}

} // namespace

// Bad entries are skipped one by one, so they do not cost the others their access: ids "a", "" and
// 5 give just "a". Metadata that is no object, or has no array of media files, gives an empty
// list.
QStringList mediaFileIdsOf(const Json &metadata)
{
    QStringList ids;
    const Json media
        = metadata.is_object() ? metadata.value(metadata::kMediaFiles, Json()) : Json();
    if (!media.is_array())
        return ids;
    for (const Json &entry : media) {
        if (!entry.is_object())
            continue;
        const Json id = entry.value("id", Json());
        if (id.is_string() && !id.get_ref<const std::string &>().empty())
            ids.append(QString::fromStdString(id.get<std::string>()));
    }
    return ids;
}

// Turns the two callbacks into one value. The kind starts as Failed and changes in two cases: a
// success makes it Granted, and neither a success nor an error makes it Gone.
QCoro::Task<FileAccessOutcome> requestFileAccess(QStringList fileIds, QStringList chatIds,
                                                 QStringList receiverIds)
{
    CallOutcome<> answer;
    co_await FileMessageHttpAPI::addFilePermission(unlessEmpty(chatIds), std::move(fileIds),
                                                   answer.failure(), answer.success(),
                                                   unlessEmpty(receiverIds));
    FileAccessOutcome outcome;
    outcome.error = answer.error;
    outcome.stack = answer.stack;
    // The API gives a "not found" to no callback at all.
    if (answer.succeeded())
        outcome.kind = FileAccessOutcome::Kind::Granted;
    else if (!outcome.error)
        outcome.kind = FileAccessOutcome::Kind::Gone;
    co_return outcome;
}

Json ForwardAction::forwardMetadata(const MessageState &message, bool hideSender,
                                    const QString &fallbackSender)
{
    Json copy = metadata::withoutLocalPaths(message.decodedMetadata());
    copy.erase(metadata::kSender);
    // Whatever the message held, the result has an object under both keys, even for a plain text
    // that had neither.
    if (!copy.contains(metadata::kFiles) || !copy[metadata::kFiles].is_object())
        copy[metadata::kFiles] = Json::object();
    if (!copy.contains(metadata::kUploading) || !copy[metadata::kUploading].is_object())
        copy[metadata::kUploading] = Json::object();

    const std::optional<QDateTime> created
        = message.createDate ? message.createDate : message.userTime;
    const QString from = hideSender ? QString() : message.sender.value_or(fallbackSender);
    Json result = Json::object();
    result[metadata::kForward]
        = { { "from", from.toStdString() },
            { "originDate", created ? Json(created->toMSecsSinceEpoch()) : Json(nullptr) } };
    // Runs after the new record is written, so a "forward" record already in the message replaces
    // it: a text by A, forwarded by B and then by C, still names A.
    for (const auto &[key, value] : copy.items())
        result[key] = value;
    // Set after the loop, since a media type among the copied keys would otherwise win over the
    // effective one.
    const std::optional<MessageType> type = message.actualType();
    result[metadata::kMediaType] = type ? Json(std::string(enumName(*type))) : Json(nullptr);
    return result;
}

QCoro::Task<std::optional<AppState>> ForwardAction::reduce()
{
    QList<MessageState> ordered = messages;
    // Messages without a date count as 0 and go first; equal dates keep their given order. Dates
    // 2000, none, 1000 become none, 1000, 2000.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const MessageState &a, const MessageState &b) {
                         const qint64 left = a.createDate ? a.createDate->toMSecsSinceEpoch() : 0;
                         const qint64 right = b.createDate ? b.createDate->toMSecsSinceEpoch() : 0;
                         return left < right;
                     });
    // Receivers of other kinds join neither list: no access is asked for them, yet they get the
    // message, as the sending uses the full list.
    QStringList chatIds;
    QStringList personIds;
    for (const ContactState &receiver : receivers) {
        if (receiver.type == ContactType::GROUP)
            chatIds.append(receiver.serverId);
        else if (receiver.type == ContactType::PERSON)
            personIds.append(receiver.serverId);
    }

    for (const MessageState &message : ordered) {
        const std::optional<MessageType> type = message.actualType();
        const QStringList fileIds = mediaFileIdsOf(message.decodedMetadata());
        if (type && isWithAttach(*type) && !fileIds.isEmpty()
            && !(chatIds.isEmpty() && personIds.isEmpty())) {
            // Awaited, so that a grant that works at once is in place before the message goes out.
            QCoro::Task<FileAccessOutcome> first = requestFileAccess(fileIds, chatIds, personIds);
            const FileAccessOutcome outcome = co_await std::move(first);
            if (outcome.kind == FileAccessOutcome::Kind::Failed) {
                logger().e(QStringLiteral("Add file permission error"), LogError(outcome.error),
                           outcome.stack);
                // Runs on by itself.
                keepGranting(QPointer<AppStore>(&store()), fileIds, chatIds, personIds);
            }
        }
        // A message without a sender of its own was written by the person of its chat.
        QString fallback;
        // In a group the fallback stays empty, so a message without a sender is forwarded with an
        // empty "from".
        const std::optional<ContactRef> chat = contactList().findById(message.chatId);
        if (chat && (*chat)->type == ContactType::PERSON)
            fallback = (*chat)->serverId;
        SendTextMessageAction forward { .text = message.content,
                                        .receivers = receivers,
                                        .type = MessageType::FORWARD,
                                        .metadata
                                        = forwardMetadata(message, hideSender, fallback) };
        co_await store().dispatchFuture(std::move(forward));
    }

    auto &registry = ServiceRegistry::instance();
    if (!registry.isReady<ChatNavigator>())
        co_return std::nullopt;
    const std::shared_ptr<ChatNavigator> navigator = registry.get<ChatNavigator>();
    if (receivers.size() == 1) {
        QCoro::Task<> opening = navigator->selectContact(receivers.first());
        co_await std::move(opening);
    } else {
        navigator->closeRightPanelTop();
    }
    co_return std::nullopt;
}

} // namespace vx
