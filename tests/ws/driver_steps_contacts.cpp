/*
 * Drives one account of a two-process conversation through the app's own store actions and answers
 * with a JSON object a test can compare. runContactsStep sets the user's alias, waits for the
 * stored key pair and then runs the coroutine of the named step. Progress is judged by polling:
 * waitUntil repeats a check on the store's contacts or on the message table until it holds or its
 * time is up. A step that gets through ends in report, which reads the peer's messages back from
 * the database. A one-to-one chat has the peer's id as its chat id, so several calls pass the peer
 * twice.
 */
#include "driver_steps_contacts.h"

#include "actions/contacts/invitation_actions.h"
#include "actions/groups/group_creation_actions.h"
#include "actions/messages/message_actions.h"
#include "actions/messages/text_message_actions.h"
#include "db/dao/message_dao.h"
#include "db/dao/service_dao.h"
#include "http/base/call_outcome.h"
#include "http/user_http_api.h"
#include "model/wire/user.h"
#include "redux/reducers/common_reducers.h"
#include "redux/state/message_state.h"
#include "redux/store.h"
#include "utils/clock.h"
#include "utils/vantrelux_crypto_utils.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace vx::driver {

namespace {

using namespace std::chrono_literals;

// Both processes run these same steps and compare contents exactly, so one side's text must equal
// what the other side waits for. The first text and its edited form have to differ, or changesSeen
// could not tell that the edit arrived.
const QString kFirst = QStringLiteral("first text");
const QString kEdited = QStringLiteral("first text, edited");
const QString kDoomed = QStringLiteral("to be deleted");
const QString kAnswer = QStringLiteral("answer");

// Polls with a pause of 50 ms and gives up with false. Just the pauses are counted, not the time
// the condition itself takes, so 30 s means at most 600 checks and may last somewhat longer by the
// clock. A limit of zero answers false without checking at all.
QCoro::Task<bool> waitUntil(std::function<QCoro::Task<bool>()> condition,
                            std::chrono::milliseconds limit)
{
    for (auto waited = 0ms; waited < limit; waited += 50ms) {
        const bool held = co_await condition();
        if (held)
            co_return true;
        // Awaiting the pause hands control back to the event loop, so network messages can be
        // handled and change what the next check sees.
        co_await sleepFor(50ms);
    }
    co_return false;
}

// Returns a copy of the contact rather than the store's reference, so callers can keep it across a
// co_await while the contact list changes.
std::optional<ContactState> contactOf(const AppStore &store, const QString &id)
{
    const std::optional<ContactRef> found = store.state().contactList.findById(id);
    return found ? std::optional<ContactState>(**found) : std::nullopt;
}

// The chat's text messages, oldest first.
QCoro::Task<std::vector<MessageDO>> textsOf(QString chatId)
{
    ColumnMap conditions;
    conditions.set(QStringLiteral("chatId"), chatId);
    std::vector<MessageDO> rows = co_await MessageDAO().getList(std::move(conditions));
    // Service notices share the table with the chat's texts and would otherwise show up in the
    // reports and counts. A row without a type stays in.
    std::erase_if(rows, [](const MessageDO &row) { return row.type == MessageType::SERVICE; });
    // The stable sort leaves rows with the same creation time in the order the database gave them.
    std::stable_sort(rows.begin(), rows.end(), [](const MessageDO &a, const MessageDO &b) {
        return a.createDate < b.createDate;
    });
    co_return rows;
}

// Finds the oldest own message with this content that has left PENDING. A row still pending counts
// as not found, so callers treat "not sent yet" and "never stored" alike.
QCoro::Task<std::optional<MessageDO>> ownText(QString chatId, QString self, QString text)
{
    const std::vector<MessageDO> rows = co_await textsOf(chatId);
    for (const MessageDO &row : rows) {
        if (row.sender == self && row.content == text && row.status != MessageStatus::PENDING)
            co_return row;
    }
    co_return std::nullopt;
}

// Matches the current content of the stored row, so once an edit is stored the old text is no
// longer found and the new one is.
QCoro::Task<bool> hasPeerText(QString chatId, QString peer, QString text)
{
    const std::vector<MessageDO> rows = co_await textsOf(chatId);
    co_return std::any_of(rows.begin(), rows.end(), [&](const MessageDO &row) {
        return row.sender == peer && row.content == text;
    });
}

// The parameters are taken by value on purpose: the coroutine keeps its own copies while
// suspended, so the plain lambdas that call it need not outlive the call. An unknown contact or
// one without a type gives false.
QCoro::Task<bool> hasType(std::shared_ptr<AppStore> store, QString peer, ContactType type)
{
    const std::optional<ContactState> contact = contactOf(*store, peer);
    co_return contact && contact->type == type;
}

// Both changes must be in place at once. A missing doomed text alone proves nothing, since it is
// missing before it arrives too; the edited text shows that the peer has gone past sending it,
// because invite sends the doomed text first and edits afterwards.
QCoro::Task<bool> changesSeen(QString peer)
{
    const bool edited = co_await hasPeerText(peer, peer, kEdited);
    const bool doomed = co_await hasPeerText(peer, peer, kDoomed);
    co_return edited && !doomed;
}

// The start-up makes the account's key pair and hands the public key to the service; the
// invitation steps need it in the row "user".
QCoro::Task<bool> keysStored()
{
    const std::optional<Json> row
        = co_await ServiceDAO().retrieveEntityMapById(QStringLiteral("user"));
    // A missing row, a missing key, a value that is not a string and an empty string all count as
    // not stored, so the caller keeps waiting in these cases instead of failing on a half-written
    // row.
    const auto has = [&row](const char *key) {
        if (!row || !row->is_object())
            return false;
        const auto it = row->find(key);
        return it != row->end() && it->is_string() && !it->get<std::string>().empty();
    };
    co_return has("publicKey") && has("privateKey");
}

// Returns when the dispatched action has finished. That alone is not taken as proof of sending:
// callers that need the sent message look it up with ownText, which checks the status.
QCoro::Task<> send(std::shared_ptr<AppStore> store, ContactState peer, QString text)
{
    SendTextMessageAction action { .text = text, .receivers = QList<ContactState> { peer } };
    co_await store->dispatchFuture(std::move(action));
}

// The two arrays run in parallel: edited[i] belongs to received[i]. Own texts are left out, so
// after the "invite" step the report holds the peer's answer and none of the texts sent from here.
QCoro::Task<Json> report(std::shared_ptr<AppStore> store, QString peer)
{
    Json received = Json::array();
    Json edited = Json::array();
    const std::vector<MessageDO> rows = co_await textsOf(peer);
    for (const MessageDO &row : rows) {
        if (row.sender != peer)
            continue;
        received.push_back(row.content.value_or(QString()).toStdString());
        edited.push_back(row.isEdited);
    }
    const std::optional<ContactState> contact = contactOf(*store, peer);
    // A contact that is missing and one that has no type both read as "none", so the field is a
    // string in either case.
    const QString type
        = contact && contact->type ? enumText(*contact->type) : QStringLiteral("none");
    co_return Json { { "type", type.toStdString() },
                     { "received", received },
                     { "edited", edited } };
}

// Runs the inviting side in an order that accept mirrors: invitation, first text once accepted,
// doomed text once answered, then edit and deletion. The waits here are released by what accept
// does and the other way round, so a change of order on one side needs its match on the other.
QCoro::Task<Json> invite(QString self, QString peer, std::shared_ptr<AppStore> store)
{
    bool invited = false;
    // Tries again every 200 ms, at most 150 times in 30 s of pauses. The flag is set by the
    // action's callback and ends the loop, so no further invitation is dispatched after one
    // succeeded.
    for (auto waited = 0ms; !invited && waited < 30s; waited += 200ms) {
        // The peer's key may not be on the service yet.
        InviteContactAction action { .id = peer, .onSuccess = [&invited] {
                                        invited = true;
                                    } };
        co_await store->dispatchFuture(std::move(action));
        if (!invited)
            co_await sleepFor(200ms);
    }
    if (!invited)
        co_return Json { { "error", "not invited" } };
    const auto accepted = [store, peer] {
        return hasType(store, peer, ContactType::PERSON);
    };
    const bool isPerson = co_await waitUntil(accepted, 30s);
    if (!isPerson)
        co_return Json { { "error", "not accepted" } };
    // The contact can be dereferenced because the wait just saw it in the store as a PERSON. It is
    // read again for this send, so the action gets its state after the acceptance and not the one
    // from before.
    co_await send(store, *contactOf(*store, peer), kFirst);
    const auto answered = [peer]() {
        return hasPeerText(peer, peer, kAnswer);
    };
    const bool answer = co_await waitUntil(answered, 30s);
    if (!answer)
        co_return Json { { "error", "no answer" } };
    co_await send(store, *contactOf(*store, peer), kDoomed);

    // Editing and deleting need the stored rows with their ids, not just the texts, so both are
    // looked up before either is changed. After the edit a search for the first text would find
    // nothing.
    const std::optional<MessageDO> first = co_await ownText(peer, self, kFirst);
    const std::optional<MessageDO> doomed = co_await ownText(peer, self, kDoomed);
    if (!first || !doomed)
        co_return Json { { "error", "texts not sent" } };
    // Starting from the stored row keeps the message's identity; the content is the one field
    // replaced.
    MessageState changed = MessageState::fromModel(*first);
    changed.content = kEdited;
    EditMessageAction edit { .message = changed };
    co_await store->dispatchFuture(std::move(edit));
    DeleteMessagesAction remove { .messages
                                  = QList<MessageState> { MessageState::fromModel(*doomed) } };
    co_await store->dispatchFuture(std::move(remove));
    co_return co_await report(store, peer);
}

// Answers the moves of invite one by one. The invitation must be in the store before it can be
// accepted, and the answer is what lets the other side send the text it will delete.
QCoro::Task<Json> accept(QString self, QString peer, std::shared_ptr<AppStore> store)
{
    Q_UNUSED(self)
    const auto invitedBy = [store, peer] {
        return hasType(store, peer, ContactType::INVITE_RECEIVED);
    };
    const bool invited = co_await waitUntil(invitedBy, 30s);
    if (!invited)
        co_return Json { { "error", "not invited" } };
    AcceptInvitesAction action { .receivers = QList<ContactState> { *contactOf(*store, peer) } };
    co_await store->dispatchFuture(std::move(action));
    const auto first = [peer]() {
        return hasPeerText(peer, peer, kFirst);
    };
    const bool gotFirst = co_await waitUntil(first, 30s);
    if (!gotFirst)
        co_return Json { { "error", "no first text" } };
    co_await send(store, *contactOf(*store, peer), kAnswer);
    const auto changed = [peer] {
        return changesSeen(peer);
    };
    // Running out of time is not reported as an error here. The report follows in both cases and
    // shows the texts as they stand, so a missing edit or deletion appears in its "received" and
    // "edited" lists.
    const bool seen = co_await waitUntil(changed, 30s);
    Q_UNUSED(seen)
    co_return co_await report(store, peer);
}

void tell(const char *line)
{
    std::puts(line);
    // Output to a pipe is normally held in a buffer; flushing lets the reading process react to
    // the line while this step is still running.
    std::fflush(stdout);
}

// Counts read messages of the whole chat, not of one batch, so callers pass the running total they
// expect. A count of zero holds at once.
QCoro::Task<bool> ownTextsRead(QString chatId, QString self, int count)
{
    const std::vector<MessageDO> rows = co_await textsOf(chatId);
    co_return std::count_if(rows.begin(), rows.end(), [&](const MessageDO &row) {
        return row.sender == self && row.status == MessageStatus::READ;
    }) >= count;
}

QCoro::Task<bool> groupHasMember(std::shared_ptr<AppStore> store, QString groupId, QString member)
{
    const std::optional<ContactState> group = contactOf(*store, groupId);
    if (!group)
        co_return false;
    // The ids are stored as JSON strings, hence the comparison with a JSON value. The default
    // covers a group without the list, and the array check below covers a value of another kind.
    const Json members = group->getInfoOrDefault("members", Json::array());
    co_return members.is_array()
        && std::find(members.begin(), members.end(), Json(member.toStdString())) != members.end();
}

// Invites the peer (telling "invited") and waits until it accepted; the error, or empty.
QCoro::Task<QString> inviteAndWait(QString peer, std::shared_ptr<AppStore> store)
{
    bool invited = false;
    for (auto waited = 0ms; !invited && waited < 30s; waited += 200ms) {
        InviteContactAction action { .id = peer, .onSuccess = [&invited] {
                                        invited = true;
                                    } };
        co_await store->dispatchFuture(std::move(action));
        if (!invited)
            co_await sleepFor(200ms);
    }
    if (!invited)
        co_return QStringLiteral("not invited");
    tell("invited");
    const auto accepted = [store, peer] {
        return hasType(store, peer, ContactType::PERSON);
    };
    // Waits up to 150 s, where the "invite" step allows 30 s. The invitation has already been told
    // on standard output by then, so whoever runs the peer can act on that line.
    const bool isPerson = co_await waitUntil(accepted, 150s);
    co_return isPerson ? QString() : QStringLiteral("not accepted");
}

// The other person of the conversation's window run: invites the peer, then sends --count
// texts "text <i>" and a reply "the answer to text 2" quoting the third, tells "sent", and
// waits until the peer read them all.
QCoro::Task<Json> inviteTextsReply(QString self, QString peer, int count,
                                   std::shared_ptr<AppStore> store)
{
    const QString failed = co_await inviteAndWait(peer, store);
    if (!failed.isEmpty())
        co_return Json { { "error", failed.toStdString() } };
    // The texts are numbered from 0, so "text 2" is the third and count must be at least 3. With a
    // count of 2 just "text 0" and "text 1" are sent, and the lookup below ends the step with an
    // error.
    for (int i = 0; i < count; ++i)
        co_await send(store, *contactOf(*store, peer), QStringLiteral("text %1").arg(i));
    const QString quotedText = QStringLiteral("text 2");
    // The quote needs the creation time and id of the message as stored, which exist once the text
    // has been sent.
    const std::optional<MessageDO> quoted = co_await ownText(peer, self, quotedText);
    if (!quoted)
        co_return Json { { "error", "text 2 not sent" } };
    // The quote record as the composer writes it.
    const Json metadata { { "quote", quotedText.toStdString() },
                          { "author", self.toStdString() },
                          { "time", quoted->createDate.toMSecsSinceEpoch() },
                          { "messageId", quoted->id.toStdString() },
                          { "quotedMessageType", "TEXT" } };
    SendTextMessageAction reply { .text = QStringLiteral("the answer to text 2"),
                                  .receivers = QList<ContactState> { *contactOf(*store, peer) },
                                  .type = MessageType::QUOTE,
                                  .metadata = metadata };
    co_await store->dispatchFuture(std::move(reply));
    tell("sent");
    // The reply counts as well: its type is QUOTE, which textsOf keeps. With a count of 5 the wait
    // ends when 6 own messages are read.
    const int all = count + 1;
    const auto read = [peer, self, all] {
        return ownTextsRead(peer, self, all);
    };
    const bool seen = co_await waitUntil(read, 150s);
    if (!seen)
        co_return Json { { "error", "not read" } };
    co_return co_await report(store, peer);
}

// The sender of a benchmark against the peer's window: invites the peer, then sends `count`
// texts "paced <i>" one at a time, each once the one before was read. Before each it tells
// "send <i> <ms>" with the monotonic clock's milliseconds (the clock every process shares).
QCoro::Task<Json> invitePaced(QString self, QString peer, int count,
                              std::shared_ptr<AppStore> store)
{
    const QString failed = co_await inviteAndWait(peer, store);
    if (!failed.isEmpty())
        co_return Json { { "error", failed.toStdString() } };
    for (int i = 0; i < count; ++i) {
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        // The time is taken and told before the send starts, so a delay measured from it includes
        // the sending itself.
        tell(QStringLiteral("send %1 %2").arg(i).arg(now.count()).toUtf8().constData());
        co_await send(store, *contactOf(*store, peer), QStringLiteral("paced %1").arg(i));
        // Since ownTextsRead counts the whole chat, the target grows with the loop: 1 after "paced
        // 0", 3 after "paced 2". The check runs at intervals of 50 ms, so the next text may follow
        // the read mark by about that much.
        const int sent = i + 1;
        const auto read = [peer, self, sent] {
            return ownTextsRead(peer, self, sent);
        };
        const bool seen = co_await waitUntil(read, 150s);
        if (!seen)
            co_return Json { { "error", "not read" } };
    }
    co_return co_await report(store, peer);
}

// What the left panel of the peer's window is to show in turn: an invitation, a chat with unread
// texts and a group. Invites the peer, waits until it accepted, sends three texts, waits until
// the peer read them, then makes the group "Club" with the peer and waits until it joined. Tells
// each stage on a line of its own ("invited", "sent", "group <id>").
QCoro::Task<Json> inviteChatGroup(QString self, QString peer, std::shared_ptr<AppStore> store)
{
    const QString failed = co_await inviteAndWait(peer, store);
    if (!failed.isEmpty())
        co_return Json { { "error", failed.toStdString() } };
    constexpr int kTexts = 3;
    for (int i = 0; i < kTexts; ++i)
        co_await send(store, *contactOf(*store, peer), QStringLiteral("hello %1").arg(i));
    tell("sent");
    const auto read = [peer, self] {
        return ownTextsRead(peer, self, kTexts);
    };
    const bool seen = co_await waitUntil(read, 150s);
    if (!seen)
        co_return Json { { "error", "not read" } };

    CreateGroupAction create;
    create.alias = QStringLiteral("Club");
    create.members = { peer };
    co_await store->dispatchFuture(std::move(create));
    QString groupId;
    // The new group's id is not taken from the action; the group is found by type and alias in the
    // store. If several groups bear this alias, the last one in the list is used.
    for (const ContactRef &contact : store->state().contactList.allContacts())
        if (contact->type == ContactType::GROUP && contact->alias == QLatin1String("Club"))
            groupId = contact->serverId;
    if (groupId.isEmpty())
        co_return Json { { "error", "no group" } };
    tell(("group " + groupId.toStdString()).c_str());
    const auto joined = [store, groupId, peer] {
        return groupHasMember(store, groupId, peer);
    };
    // A peer that does not join in time does not end the step with an error; the result then
    // carries "joined" as false beside the group's id.
    const bool member = co_await waitUntil(joined, 150s);
    Json result = co_await report(store, peer);
    result["group"] = groupId.toStdString();
    result["joined"] = member;
    co_return result;
}

} // namespace

// These names must agree with the branches in runContactsStep. A name added here without a branch
// there would run accept.
bool isContactsStep(const QString &step)
{
    return step == QLatin1String("invite") || step == QLatin1String("accept")
        || step == QLatin1String("invite-chat-group") || step == QLatin1String("invite-paced")
        || step == QLatin1String("invite-texts-reply");
}

QCoro::Task<Json> runContactsStep(QString step, QString self, QString peer, int count,
                                  std::shared_ptr<AppStore> store)
{
    // The whole user state is copied and put back with a new alias, so its other fields stay as
    // they were. This comes before any step runs, hence before the first invitation goes out.
    UserState own = store->state().user;
    own.alias = step == QLatin1String("invite-chat-group") ? QStringLiteral("Bea") : self;
    store->dispatch(SetUserReducer({ .user = own }));
    // Start-up may still be creating the keys when the step begins, so the step holds back until
    // both are in the database.
    const bool keys = co_await waitUntil(keysStored, 30s);
    if (!keys)
        co_return Json { { "error", "no keys" } };
    if (step == QLatin1String("invite"))
        co_return co_await invite(self, peer, store);
    if (step == QLatin1String("invite-chat-group"))
        co_return co_await inviteChatGroup(self, peer, store);
    if (step == QLatin1String("invite-paced"))
        co_return co_await invitePaced(self, peer, count, store);
    if (step == QLatin1String("invite-texts-reply"))
        co_return co_await inviteTextsReply(self, peer, count, store);
    co_return co_await accept(self, peer, store);
}

} // namespace vx::driver
