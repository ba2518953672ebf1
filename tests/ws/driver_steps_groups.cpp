// Steps of the realtime client driver for groups and channels:
//
// "group-owner" creates the group "Club" with --peer and --target as members, prints
// "group <id>", waits until both have joined, removes --target and renames the group to
// "Club renamed". "group-member" takes the invitation into the group --target (from its server
// message, or read from the service when this build does not process invitations), accepts it,
// prints "joined" and waits until the group is renamed or the own account is removed.
// "group-profile-member" takes and accepts the invitation into --target the same way, then tells
// what the owner does from the group's profile as it arrives: "renamed <alias> <sha-256 of the
// picture>", "moderator" once it is one, and, after another member joined and was removed again,
// leaves the group keeping its history and tells "left".
// "channel-owner" creates the channel "Feed" with a first post, prints "channel <id>", waits
// for a subscriber and publishes a second post. "channel-follower" subscribes to the channel
// --target and waits until the second post has arrived. Each reports the notices, lists and
// posts it holds then.
#include "driver_steps_groups.h"

#include "actions/channels/channel_list_actions.h"
#include "actions/channels/channel_management_actions.h"
#include "actions/channels/post_actions.h"
#include "actions/contacts/invitation_actions.h"
#include "actions/groups/group_creation_actions.h"
#include "actions/groups/group_leave_actions.h"
#include "actions/groups/group_role_actions.h"
#include "context/download_manager.h"
#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "db/dao/post_dao.h"
#include "db/dao/service_dao.h"
#include "http/base/base_http_client.h"
#include "http/base/call_outcome.h"
#include "http/channel_http_api.h"
#include "http/chat_http_api.h"
#include "model/dto/chat_do.h"
#include "modules/service_registry.h"
#include "redux/reducers/contact_list_reducers.h"
#include "system/logger_factory.h"
#include "utils/clock.h"

#include <QCryptographicHash>

#include <cstdio>

namespace vx {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// The owner also uses the alias to find the group it has just created, and the renamed form is
// what the member waits for.
const QString kGroupAlias = QStringLiteral("Club");
const QString kRenamed = QStringLiteral("Club renamed");
const QString kChannelAlias = QStringLiteral("Feed");

void tell(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    // Flushed line by line, because another process may wait for a line such as the group's id
    // before the step can go on.
    std::fflush(stdout);
}

QCoro::Task<std::optional<ContactDO>> groupRow(QString id)
{
    co_return co_await ContactDAO().findById(std::move(id));
}

// A missing key becomes a JSON null, which is not an array, so it yields an empty list just as an
// empty array does. Callers that must tell "no members known" from "not a member" have to check
// for the empty list. Entries that are not strings are skipped.
QStringList listOf(const ContactDO &row, const char *key)
{
    QStringList ids;
    const Json list = row.getInfo().value(key, Json());
    if (list.is_array())
        for (const Json &id : list)
            if (id.is_string())
                ids << QString::fromStdString(id.get<std::string>());
    return ids;
}

Json jsonTexts(const QStringList &texts)
{
    Json list = Json::array();
    for (const QString &text : texts)
        list.push_back(text.toStdString());
    return list;
}

// The group's notices, oldest first, with its alias and members.
QCoro::Task<Json> groupReport(QString groupId)
{
    ColumnMap conditions;
    conditions.set(QStringLiteral("chatId"), groupId);
    std::vector<MessageDO> rows = co_await MessageDAO().getList(std::move(conditions));
    // Sorted by creation time, with rows of equal time left in database order, so the notices can
    // be compared as a sequence.
    std::stable_sort(rows.begin(), rows.end(), [](const MessageDO &a, const MessageDO &b) {
        return a.createDate < b.createDate;
    });
    QStringList notices;
    for (const MessageDO &row : rows)
        if (row.type == MessageType::SERVICE)
            notices << row.content.value_or(QString());
    // Without a stored row the report still has all its fields, with an empty alias and an empty
    // member list.
    const std::optional<ContactDO> group = co_await groupRow(groupId);
    co_return Json { { "group", groupId.toStdString() },
                     { "notices", jsonTexts(notices) },
                     { "alias", group ? group->alias.value_or(QString()).toStdString() : "" },
                     { "members", group ? jsonTexts(listOf(*group, "members")) : Json::array() } };
}

// Creates, waits, removes and renames in this order. The removal must not start until both members
// are in the stored list, and the rename comes last because the remaining member ends its wait on
// the new alias.
QCoro::Task<Json> groupOwner(GroupStepArguments a)
{
    AppStore &store = *a.store;
    // The second member, as an accepted invitation leaves it.
    ContactDO other;
    other.serverId = a.target;
    other.alias = a.target;
    other.type = enumText(ContactType::PERSON);
    other.color = QStringLiteral("4278190080");
    other.setOption(QStringLiteral("key"), a.key.toStdString());
    // The contact is put in the database and in the store, since the code works with both: rows
    // are read through the DAO, contacts are looked up in the store.
    co_await ContactDAO().insert(other);
    store.dispatch(AddContactReducer({ .contact = ContactState::fromModel(other) }));
    const Json account { { "userId", a.userId.toStdString() } };
    co_await ServiceDAO().updateFields(QStringLiteral("user"), account);

    CreateGroupAction create;
    create.alias = kGroupAlias;
    create.members = { a.peer, a.target };
    co_await store.dispatchFuture(std::move(create));
    // The action gives no id back here, so the group is picked out of the store by type and alias;
    // the last match wins.
    QString groupId;
    for (const ContactRef &contact : store.state().contactList.allContacts())
        if (contact->type == ContactType::GROUP && contact->alias == kGroupAlias)
            groupId = contact->serverId;
    if (groupId.isEmpty())
        co_return Json { { "error", "no group" } };
    tell(QStringLiteral("group ") + groupId);

    bool joined = false;
    for (auto waited = 0ms; !joined && waited < 60s; waited += 50ms) {
        const std::optional<ContactDO> row = co_await groupRow(groupId);
        const QStringList members = row ? listOf(*row, "members") : QStringList();
        // The list is read afresh from the database in each round, up to 1200 times at 50 ms. One
        // member joining is not enough: with just the peer in the list the loop goes on.
        joined = members.contains(a.peer) && members.contains(a.target);
        if (!joined)
            co_await sleepFor(50ms);
    }
    if (!joined)
        co_return Json { { "error", "the members did not join" } };

    DeleteMembersAction remove { .groupId = groupId, .ids = { a.target } };
    co_await store.dispatchFuture(std::move(remove));
    // Id and alias are the fields set here, so the update is meant for the name alone.
    ChatDO renamed;
    renamed.serverId = groupId;
    renamed.alias = kRenamed;
    bool answered = false;
    // The flag records that the callback ran, whatever argument it was given. It refers to a local
    // variable, which stays alive because the dispatch is awaited before the function goes on.
    UpdateGroupAction rename { .chat = renamed, .callback = [&answered](std::optional<QString>) {
                                  answered = true;
                              } };
    co_await store.dispatchFuture(std::move(rename));
    if (!answered)
        co_return Json { { "error", "not renamed" } };
    co_return co_await groupReport(groupId);
}

// Takes the invitation into `groupId` (from its server message, or read from the service when
// this build does not process invitations) and accepts it: where it came from, or none.
QCoro::Task<std::optional<QString>> acceptInvitation(AppStore &store, QString groupId)
{
    // Waits up to 5 s for the invitation to arrive by itself. After that the service is asked, so
    // the member steps can go on without the server message.
    bool fromMessage = false;
    for (auto waited = 0ms; waited < 5s; waited += 50ms) {
        const std::optional<ContactDO> row = co_await groupRow(groupId);
        // Both places must have the group: the row for the later waits, and the store's contact
        // because it is dereferenced for the acceptance below.
        if (row && store.state().contactList.findById(groupId)) {
            fromMessage = true;
            break;
        }
        co_await sleepFor(50ms);
    }
    if (!fromMessage) {
        CallOutcome<ChatDO> info;
        co_await ChatHttpAPI::getInfo(groupId, info.success(), info.failure());
        // The result none means that neither way led to the group; callers turn it into the error
        // "no invitation".
        if (!info.succeeded())
            co_return std::nullopt;
        // The service describes the chat as such, so the row is marked as a group invitation by
        // hand before it is stored and added to the store. From here on both ways continue alike.
        ContactDO row = info.value->toContact();
        row.type = enumText(ContactType::INVITE_GROUP);
        co_await ContactDAO().insert(row);
        store.dispatch(AddContactReducer({ .contact = ContactState::fromModel(row) }));
    }
    const ContactState invitation = **store.state().contactList.findById(groupId);
    AcceptInvitesAction accept { .receivers = { invitation } };
    co_await store.dispatchFuture(std::move(accept));
    // Told after the acceptance has been dispatched and awaited, so a reader of the line can count
    // on that step being over.
    tell(QStringLiteral("joined"));
    co_return fromMessage ? QStringLiteral("message") : QStringLiteral("service");
}

using RowTest = std::function<bool(const ContactDO &)>;

// Waits, for at most `limit`, until the group's stored row passes `test`; the row then.
QCoro::Task<std::optional<ContactDO>> untilGroupRow(QString groupId, RowTest test,
                                                    std::chrono::milliseconds limit = 150s)
{
    // The test sees existing rows alone; a missing row counts as not yet. With the default limit
    // there are at most 3000 looks, 50 ms apart, so a state that comes and goes between two looks
    // goes unnoticed.
    for (auto waited = 0ms; waited < limit; waited += 50ms) {
        const std::optional<ContactDO> row = co_await groupRow(groupId);
        if (row && test(*row))
            co_return row;
        co_await sleepFor(50ms);
    }
    co_return std::nullopt;
}

QCoro::Task<Json> groupMember(GroupStepArguments a)
{
    const QString groupId = a.target;
    const std::optional<QString> source = co_await acceptInvitation(*a.store, groupId);
    if (!source)
        co_return Json { { "error", "no invitation" } };
    // One test serves both members of the owner's group: the one who stays sees the new alias, the
    // one removed sees a list without its own id. The check for an empty list keeps a row whose
    // members are not known yet from passing as a removal. For example, a list of two other ids
    // ends the wait, an empty one does not.
    const RowTest renamedOrRemoved = [&a](const ContactDO &row) {
        return row.alias == kRenamed
            || (!listOf(row, "members").isEmpty() && !listOf(row, "members").contains(a.serverId));
    };
    // The result is not looked at: after 60 s without either change the report is made all the
    // same and shows the alias and members as stored.
    co_await untilGroupRow(groupId, renamedOrRemoved, 60s);
    Json report = co_await groupReport(groupId);
    report["invitation"] = source->toStdString();
    co_return report;
}

// Turns a picture of any size into 64 hexadecimal digits, which fit on a line of output and can be
// compared with the digest of the picture that was set.
QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Follows the owner's actions as a fixed sequence: new name with picture, moderator, newcomer
// added, newcomer removed, then leaving. A stage is waited for only after the one before was seen,
// so the owner should make the changes in this order and wait for the told lines between them.
QCoro::Task<Json> groupProfileMember(GroupStepArguments a)
{
    AppStore &store = *a.store;
    const QString groupId = a.target;
    const std::optional<QString> source = co_await acceptInvitation(store, groupId);
    if (!source)
        co_return Json { { "error", "no invitation" } };
    const std::optional<ContactDO> joined = co_await groupRow(groupId);
    // The alias right after joining is the baseline; whatever differs from it later counts as the
    // new name.
    const QString firstAlias = joined ? joined->alias.value_or(QString()) : QString();

    // Name and picture must both be there in one row. If the name arrives first, the wait goes on
    // until the picture is stored too, so the digest told below has bytes to work on.
    const RowTest withNewNameAndPicture = [&firstAlias](const ContactDO &row) {
        return row.alias.value_or(QString()) != firstAlias && row.avatar && !row.avatar->isEmpty();
    };
    const std::optional<ContactDO> renamed = co_await untilGroupRow(groupId, withNewNameAndPicture);
    if (!renamed)
        co_return Json { { "error", "never renamed with a picture" } };
    tell(QStringLiteral("renamed ") + renamed->alias.value_or(QString()) + QLatin1Char(' ')
         + sha256Hex(*renamed->avatar));

    const QString own = a.serverId;
    const RowTest moderating = [&own](const ContactDO &row) {
        return listOf(row, "moderators").contains(own);
    };
    const std::optional<ContactDO> promoted = co_await untilGroupRow(groupId, moderating);
    if (!promoted)
        co_return Json { { "error", "never a moderator" } };
    tell(QStringLiteral("moderator"));

    // Another member joins and is removed again.
    const QStringList before = listOf(*renamed, "members");
    // Filled in by the test that follows, which notes the first member id not found in the list
    // taken at the rename. With a list of a and b then and a, b and c now, it becomes c. The later
    // lines and the wait for the removal depend on it.
    QString other;
    const RowTest newcomer = [&before, &other](const ContactDO &row) {
        for (const QString &id : listOf(row, "members"))
            if (!before.contains(id)) {
                other = id;
                return true;
            }
        return false;
    };
    const std::optional<ContactDO> joinedByOther = co_await untilGroupRow(groupId, newcomer);
    if (!joinedByOther)
        co_return Json { { "error", "nobody joined" } };
    tell(QStringLiteral("added ") + other);
    // A row whose member list is empty or absent also counts as the newcomer being gone.
    const RowTest otherGone = [&other](const ContactDO &row) {
        return !listOf(row, "members").contains(other);
    };
    const std::optional<ContactDO> removed = co_await untilGroupRow(groupId, otherGone);
    if (!removed)
        co_return Json { { "error", "the newcomer stayed" } };
    tell(QStringLiteral("removed ") + other);

    // Leaving works on the store's contact, read at this point so that it carries the changes made
    // since joining.
    const std::optional<ContactRef> group = store.state().contactList.findById(groupId);
    if (!group)
        co_return Json { { "error", "the group is gone" } };
    LeaveGroupAction leave { .group = **group, .saveHistory = true, .completer = std::nullopt };
    co_await store.dispatchFuture(std::move(leave));
    tell(QStringLiteral("left"));
    // Read after leaving: as the history was to be kept, the notices in the report show whether it
    // was.
    Json report = co_await groupReport(groupId);
    report["invitation"] = source->toStdString();
    // Read once more because leaving may have changed the row; if none is left, the type is
    // reported as empty.
    const std::optional<ContactDO> last = co_await groupRow(groupId);
    report["type"] = last ? last->type.value_or(QString()).toStdString() : "";
    co_return report;
}

// The posts are listed in the reverse of the order the DAO returns. An unread count of -1 means
// that the channel is not in the store's list, which keeps that case apart from a channel with
// nothing unread.
QCoro::Task<Json> postsReport(QString channelId, const AppStore &store)
{
    Json posts = Json::array();
    std::vector<PostDO> rows = co_await PostDAO().getPostsForChannel(channelId);
    std::reverse(rows.begin(), rows.end());
    for (const PostDO &row : rows)
        posts.push_back(Json { { "content", row.content.toStdString() },
                               { "status", row.localStatus.value_or(QString()).toStdString() } });
    const std::optional<ChannelRef> channel = store.state().channelList.findById(channelId);
    co_return Json { { "channel", channelId.toStdString() },
                     { "posts", posts },
                     { "unread", channel ? (*channel)->unreadCount : -1 } };
}

// Failure shows through the callback alone, so true means that it was not called while the action
// ran. The action names no channel; channelOwner selects one before the first post.
QCoro::Task<bool> publishPost(AppStore &store, QString text)
{
    bool failed = false;
    CreatePostAction post { .header = QString(), .content = text, .onFailure = [&failed] {
                               failed = true;
                           } };
    co_await store.dispatchFuture(std::move(post));
    co_return !failed;
}

QCoro::Task<Json> channelOwner(GroupStepArguments a)
{
    AppStore &store = *a.store;
    CreateChannelAction create { .alias = kChannelAlias,
                                 .category = QStringLiteral("news"),
                                 .languageCode = QStringLiteral("en") };
    co_await store.dispatchFuture(std::move(create));
    if (store.state().channelList.my.isEmpty())
        co_return Json { { "error", "no channel" } };
    // Copied out of the store, because the channel's id is used across many awaits during which
    // the list may change.
    const ChannelState channel = *store.state().channelList.my.first();
    SelectChannelAction select { .channel = channel };
    co_await store.dispatchFuture(std::move(select));
    const bool first = co_await publishPost(store, QStringLiteral("first"));
    if (!first)
        co_return Json { { "error", "no first post" } };
    // Told after the first post is out, so a follower that subscribes on seeing this line comes to
    // a channel that already has one post.
    tell(QStringLiteral("channel ") + channel.id);

    bool followed = false;
    for (auto waited = 0ms; !followed && waited < 60s; waited += 100ms) {
        CallOutcome<ChannelInfoResponse> info;
        co_await ChannelHttpApi::getChannel(channel.id, info.success(), info.failure());
        // An answer that failed or lacks the count is treated as no subscriber yet, so a single
        // bad request does not end the wait.
        followed = info.succeeded() && info.value->channel.subscribersCount.value_or(0) > 0;
        if (!followed)
            co_await sleepFor(100ms);
    }
    if (!followed)
        co_return Json { { "error", "nobody subscribed" } };
    // Held back until someone has subscribed, so this post is one the follower can receive as news
    // and not as part of what it found on subscribing.
    const bool second = co_await publishPost(store, QStringLiteral("second"));
    if (!second)
        co_return Json { { "error", "no second post" } };
    co_return co_await postsReport(channel.id, store);
}

QCoro::Task<Json> channelFollower(GroupStepArguments a)
{
    AppStore &store = *a.store;
    bool subscribed = false;
    SubscribeChannelAction subscribe { .channelId = a.target, .onComplete = [&subscribed] {
                                          subscribed = true;
                                      } };
    co_await store.dispatchFuture(std::move(subscribe));
    // The callback and the store must agree before the step goes on.
    if (!subscribed || !store.state().channelList.isSubscribed(a.target))
        co_return Json { { "error", "not subscribed" } };
    // Taken before the wait, so that the second post can be recognised by a rise in the count and
    // not by a fixed number.
    const int unreadBefore = (*store.state().channelList.findById(a.target))->unreadCount;
    Json seen;
    for (auto waited = 0ms; waited < 60s; waited += 50ms) {
        seen = co_await postsReport(a.target, store);
        // Two conditions, because the post and the counter are stored apart: with 2 posts and the
        // count still at its old value the loop looks again. After 60 s the last report is
        // returned as it is.
        if (seen["posts"].size() >= 2 && seen["unread"].get<int>() > unreadBefore)
            break;
        co_await sleepFor(50ms);
    }
    seen["unreadBefore"] = unreadBefore;
    co_return seen;
}

} // namespace

// Goes by prefix, so it also accepts names that have no step; runGroupStep answers those with an
// error object.
bool isGroupStep(const QString &step)
{
    return step.startsWith(QLatin1String("group-")) || step.startsWith(QLatin1String("channel-"));
}

QCoro::Task<Json> runGroupStep(GroupStepArguments arguments)
{
    // The channel actions cache avatars through the download queue.
    auto &registry = ServiceRegistry::instance();
    // Registered before a step runs, and skipped if a manager is ready already, so an existing one
    // with its queue is not replaced.
    if (!registry.isReady<DownloadManager>()) {
        registry.registerSingleton(std::make_shared<DownloadManager>(
            registry.get<BaseHttpClient>(),
            registry.get<LoggerFactory>()->getLogger(Module::COMMON)));
    }
    const QString step = arguments.step;
    if (step == QLatin1String("group-owner"))
        co_return co_await groupOwner(std::move(arguments));
    if (step == QLatin1String("group-member"))
        co_return co_await groupMember(std::move(arguments));
    if (step == QLatin1String("group-profile-member"))
        co_return co_await groupProfileMember(std::move(arguments));
    if (step == QLatin1String("channel-owner"))
        co_return co_await channelOwner(std::move(arguments));
    if (step == QLatin1String("channel-follower"))
        co_return co_await channelFollower(std::move(arguments));
    co_return Json { { "error", "unknown step" } };
}

} // namespace vx
