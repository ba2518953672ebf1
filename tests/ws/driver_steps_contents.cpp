/*
 * Sends the peer message contents of several kinds through the store's actions, or waits for an
 * invitation, and reports what the local database then holds. runContentsStep picks one of three
 * coroutines by the step's name, and each takes its arguments by value so that they live as long
 * as the coroutine does. The sending steps need the peer in the contact list beforehand, tell
 * their progress on standard output and end with the chat's rows as JSON. The waiting step reads
 * the contact table directly and needs no contact at the start.
 */
#include "driver_steps_contents.h"

#include "actions/channels/channel_management_actions.h"
#include "actions/messages/file_message_actions.h"
#include "actions/messages/forward_action.h"
#include "actions/messages/text_message_actions.h"
#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "mappers/enum_table.h"
#include "model/dto/contact_do.h"
#include "utils/clock.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace vx::driver {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Serves as the text sent and as the key to find its row again before forwarding, so it should
// differ from the other contents of the chat.
const QString kForwarded = QStringLiteral("Forward me to Ann");

void tell(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    // Without the flush a line could stay in the buffer of a piped output until the step ends, too
    // late for a process waiting on it.
    std::fflush(stdout);
}

QCoro::Task<> send(AppStore &store, ContactState peer, MessageType type, QString text,
                   std::optional<Json> metadata)
{
    SendTextMessageAction action { .text = std::move(text),
                                   .receivers = QList<ContactState> { std::move(peer) },
                                   .type = type,
                                   .metadata = std::move(metadata) };
    co_await store.dispatchFuture(std::move(action));
}

// Returns the rows of all types in the order the database gives them; nothing is sorted or left
// out here.
QCoro::Task<std::vector<MessageDO>> rowsOf(QString chatId)
{
    ColumnMap conditions;
    conditions.set(QStringLiteral("chatId"), chatId);
    co_return co_await MessageDAO().getList(std::move(conditions));
}

QCoro::Task<Json> report(QString chatId)
{
    Json rows = Json::array();
    // A row without a type is reported with an empty one, so the fields are the same for all rows.
    for (const MessageDO &row : co_await rowsOf(chatId))
        rows.push_back({ { "type", row.type ? enumText(*row.type).toStdString() : "" },
                         { "content", row.content.value_or(QString()).toStdString() },
                         { "status", enumText(row.status).toStdString() } });
    co_return Json { { "messages", rows } };
}

QCoro::Task<Json> sendContents(GroupStepArguments a)
{
    AppStore &store = *a.store;
    const std::optional<ContactRef> found = store.state().contactList.findById(a.peer);
    if (!found)
        co_return Json { { "error", "no peer" } };
    // A copy, because the store's list may change during the awaits below while the same peer is
    // used for all the sends.
    const ContactState peer = **found;
    // The channel comes first because its id is part of a later message, the channel link.
    CreateChannelAction create { .alias = QStringLiteral("Feed"),
                                 .description = QStringLiteral("News of the club"),
                                 .category = QStringLiteral("news"),
                                 .languageCode = QStringLiteral("en") };
    co_await store.dispatchFuture(std::move(create));
    if (store.state().channelList.my.isEmpty())
        co_return Json { { "error", "no channel" } };
    const QString channelId = store.state().channelList.my.first()->id;
    tell(QStringLiteral("channel ") + channelId);

    const Json sticker { { "mediaType", "STICKER" } };
    // The content carries the sticker's ids as JSON text, while the metadata names the media type.
    // The two links below follow the same pattern with a plain id as content.
    co_await send(store, peer, MessageType::STICKER,
                  QStringLiteral(R"({"id":"smile","packId":"pack-1"})"), sticker);
    const Json contact { { "mediaType", "LINK_CONTACT" } };
    co_await send(store, peer, MessageType::LINK_CONTACT, a.target, contact);
    const Json channel { { "mediaType", "LINK_CHANNEL" } };
    co_await send(store, peer, MessageType::LINK_CHANNEL, channelId, channel);
    co_await send(store, peer, MessageType::TEXT, kForwarded, std::nullopt);
    std::optional<MessageDO> text;
    // The loop does not stop at a match, so the last row with this content is the one forwarded.
    for (const MessageDO &row : co_await rowsOf(peer.serverId))
        if (row.content == kForwarded)
            text = row;
    if (!text)
        co_return Json { { "error", "no text to forward" } };
    ForwardAction forward { .messages = { MessageState::fromModel(*text) }, .receivers = { peer } };
    co_await store.dispatchFuture(std::move(forward));
    tell(QStringLiteral("sent"));
    co_return co_await report(peer.serverId);
}

// Sends the peer the recording at --target as a voice note, and waits until it is sent.
QCoro::Task<Json> sendVoice(GroupStepArguments a)
{
    AppStore &store = *a.store;
    const std::optional<ContactRef> found = store.state().contactList.findById(a.peer);
    if (!found)
        co_return Json { { "error", "no peer" } };
    // Checked before anything is dispatched, so a wrong path gives an error answer and no message.
    if (!QFileInfo(a.target).isFile())
        co_return Json { { "error", "no recording" } };
    SendFileMessageAction send { .receivers = QList<ContactState> { **found },
                                 .files
                                 = QList<FileData> { FileData(QFileInfo(a.target).fileName(),
                                                              a.target, MediaType::VOICE) } };
    co_await store.dispatchFuture(std::move(send));
    // Looks at most 600 times, 100 ms apart. The message counts as done when it has a status other
    // than PENDING; one finished voice row in the chat is enough.
    for (auto waited = 0ms; waited < 60s; waited += 100ms) {
        const std::vector<MessageDO> rows = co_await rowsOf(a.peer);
        if (std::any_of(rows.begin(), rows.end(), [](const MessageDO &row) {
                return row.type == MessageType::VOICE && row.status != MessageStatus::PENDING;
            }))
            break;
        co_await sleepFor(100ms);
    }
    tell(QStringLiteral("sent"));
    co_return co_await report(a.peer);
}

QCoro::Task<Json> awaitInvitation(GroupStepArguments a)
{
    for (auto waited = 0ms; waited < 150s; waited += 200ms) {
        for (const ContactDO &row : co_await ContactDAO().getList()) {
            // The database row holds the type as text, so the enum value is turned into its text
            // for the comparison. The contact must also be the expected peer; an invitation from
            // someone else does not end the wait.
            if (row.serverId == a.peer && row.type == enumText(ContactType::INVITE_RECEIVED))
                co_return Json { { "invitedBy", row.serverId.toStdString() } };
        }
        co_await sleepFor(200ms);
    }
    co_return Json { { "error", "not invited" } };
}

} // namespace

bool isContentsStep(const QString &step)
{
    return step == QLatin1String("contents") || step == QLatin1String("invited")
        || step == QLatin1String("voice");
}

// Any name other than the first two runs the wait for an invitation, so callers ask isContentsStep
// first.
QCoro::Task<Json> runContentsStep(GroupStepArguments arguments)
{
    if (arguments.step == QLatin1String("contents"))
        co_return co_await sendContents(std::move(arguments));
    if (arguments.step == QLatin1String("voice"))
        co_return co_await sendVoice(std::move(arguments));
    co_return co_await awaitInvitation(std::move(arguments));
}

} // namespace vx::driver
