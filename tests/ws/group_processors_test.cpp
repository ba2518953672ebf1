/*
 * Tests what group events do to a group's row, its entry in the store, the notices in its chat and
 * its picture file. The fixture calls communicate at the end of its set-up, so events are pushed
 * live; a test then stores a group, sends an event through deliver and compares the results. The
 * row and the store entry are separate copies of the group, which is why many checks are made on
 * both. Table tests that count notices per case give each case a group id of its own, so that one
 * case does not see the lines of another.
 */
#include "processor_fixture.h"

#include "actions/groups/avatar_cache.h"
#include "app_context/app_context_holder.h"
#include "db/dao/contact_dao.h"
#include "redux/reducers/contact_list_reducers.h"

#include <QFile>

namespace vx::test {
namespace {

const QString kCarol = QStringLiteral("server-3");

// Anything but an array, such as the null of a missing key, gives an empty list, so an absent list
// and an empty one look the same to the tests. An element that is not a string makes get throw.
QStringList idsOf(const Json &list)
{
    QStringList ids;
    if (list.is_array())
        for (const Json &id : list)
            ids << QString::fromStdString(id.get<std::string>());
    return ids;
}

// Starting from array() turns an empty input into [] and not into null, so roles(kPeer, {}) sends
// a followers list that is present but empty.
Json jsonIds(const QStringList &ids)
{
    Json list = Json::array();
    for (const QString &id : ids)
        list.push_back(id.toStdString());
    return list;
}

// The helpers read different copies of a group: row and infoList ask the database, lastText asks
// the store, and notices goes through the stored messages. A test that wants to know whether an
// event reached both copies has to ask for both.
class GroupEvents : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        // Paths the context already holds are kept; just the cache and avatar folders move below
        // the test's home, where the picture files are then made and looked for. The change is
        // made to a copy, so it has to be handed back with setSystemPaths.
        AppDirectoriesPaths paths
            = context->hasSystemPaths() ? context->systemPaths() : AppDirectoriesPaths();
        paths.cachePath = home.path() + QStringLiteral("/cache");
        paths.avatarsPath = paths.cachePath + QStringLiteral("/images/avatars");
        context->setSystemPaths(paths);
        // Carol is a contact, so notices show her as "server-3 alias". Ids without a contact, such
        // as server-9, are expected in the notices as they are.
        addContact(kCarol, ContactType::PERSON, pairKey);
        communicate();
    }

    // A group row and its state entry: the own account, the peer and Carol as members, the
    // peer as owner.
    ContactDO storeGroup(const QString &id, ContactType type = ContactType::GROUP,
                         Json options = Json::object(), bool inState = true)
    {
        ContactDO row;
        row.serverId = id;
        row.alias = id + QStringLiteral(" alias");
        row.type = enumText(type);
        row.color = QStringLiteral("4278190080");
        // The key is added to the caller's options, so flags such as customAlias reach the row
        // together with it. A "key" among the passed options would be replaced.
        options["key"] = groupKey.toStdString();
        row.setOptions(options);
        // The order counts, because the tests compare lists item by item: when kPeer leaves, the
        // own account and Carol have to remain in this order.
        row.setInfo(Json { { "members", jsonIds({ kServerId, kPeer, kCarol }) },
                           { "moderators", Json::array() },
                           { "invites", Json::array() },
                           { "admin", kPeer.toStdString() } });
        // The state entry is made from the very row that is inserted, so both copies start out
        // equal. With inState false there is a row but no entry, which the deletion test uses.
        await(ContactDAO().insert(row));
        if (inState)
            store->dispatch(AddContactReducer({ .contact = ContactState::fromModel(row) }));
        return row;
    }
    // Dereferences unchecked, so the group must be stored. Where the row may be gone, the tests
    // ask ContactDAO themselves.
    ContactDO row(const QString &id) { return *await(ContactDAO().findById(id)); }
    QStringList infoList(const QString &id, const char *key)
    {
        return idsOf(row(id).getInfo().value(key, Json()));
    }
    // The texts of the chat's stored notices, oldest first.
    QStringList notices(const QString &chatId)
    {
        QStringList texts;
        for (const MessageDO &message : storedMessages()) {
            // Chat lines of other types are skipped, such as the TEXT line of the joining test. A
            // notice without content still counts, as an empty text.
            if (message.chatId == chatId && message.type == MessageType::SERVICE)
                texts << message.content.value_or(QString());
        }
        return texts;
    }
    QString lastText(const QString &chatId)
    {
        // An unknown chat, a chat without a last message and a last message without content all
        // give an empty text.
        const std::optional<ContactRef> contact = store->state().contactList.findById(chatId);
        if (!contact || !(*contact)->lastMsg)
            return QString();
        return (*contact)->lastMsg->content.value_or(QString());
    }
    // Queues an event of the group (pushed live) and waits until it is done; `eventId`: the
    // event's own, else a new one.
    QString deliver(const QString &groupId, const char *type, const std::optional<Json> &content,
                    const QString &eventId = {})
    {
        // The group is the sender of its events; who acted and who is affected stands in the
        // content.
        Json message { { "sender", groupId.toStdString() },
                       { "type", type },
                       { "createDate", clock.nowMs() } };
        // Without an id of the caller's, queue supplies one and returns it. Passing the same id
        // twice sends the same event again, not a second one like it.
        if (!eventId.isEmpty())
            message["id"] = eventId.toStdString();
        // The content travels as JSON text inside a string, not as a nested object. With nullopt
        // the field is left out altogether, which is not the same as an empty object.
        if (content)
            message["content"] = content->dump();
        const QString id = queue(std::move(message));
        // The fatal ASSERT form cannot be used in a function that returns a value, so a failed
        // wait is reported here and the test goes on.
        EXPECT_TRUE(settle([&] { return queuedForMe() == 0; }));
        idle();
        return id;
    }
    static Json roles(const QString &leader, const QStringList &followers)
    {
        // The leader is the one who acts and the followers are those it happens to. The same id in
        // both places means that someone acted on itself: a removal with kPeer as leader and
        // follower is kPeer leaving.
        return Json { { "leader", leader.toStdString() }, { "followers", jsonIds(followers) } };
    }
    QString alias(const QString &id) { return id + QStringLiteral(" alias"); }
};

TEST_F(GroupEvents, MembershipChangesWriteTheirNoticesAndLists)
{
    struct Case
    {
        const char *name;
        const char *type;
        QString leader;
        QStringList followers;
        QStringList notices;
        // Key of the info list that the event changes; it is compared with listAfter in the row
        // and again in the state.
        const char *list;
        QStringList listAfter;
    };
    const QString peer = alias(kPeer);
    const QString carol = alias(kCarol);
    // Not a contact and not a member of the stored groups. In the removal of two it still gets a
    // notice of its own, while the members list just loses Carol and ends as own account, peer.
    const QString stranger = QStringLiteral("server-9");
    const Case cases[] = {
        { "own invitation",
          "CHAT_ADD_USER",
          kServerId,
          { kCarol, stranger },
          { QStringLiteral("You have invited %1, %2 to the chat").arg(carol, stranger) },
          "invites",
          { kCarol, stranger } },
        { "invitation by a member",
          "CHAT_ADD_USER",
          kPeer,
          { stranger },
          { QStringLiteral("%1 has been invited to the chat by %2").arg(stranger, peer) },
          "invites",
          { stranger } },
        { "a member left",
          "CHAT_DEL_USER",
          kPeer,
          { kPeer },
          { peer + QStringLiteral(" left the chat") },
          "members",
          { kServerId, kCarol } },
        { "own removal of a member",
          "CHAT_DEL_USER",
          kServerId,
          { kCarol },
          { QStringLiteral("You kicked %1 from the chat").arg(carol) },
          "members",
          { kServerId, kPeer } },
        { "a member removed two",
          "CHAT_DEL_USER",
          kPeer,
          { kCarol, stranger },
          { QStringLiteral("%1 kicked %2 from the chat").arg(peer, carol),
            QStringLiteral("%1 kicked %2 from the chat").arg(peer, stranger) },
          "members",
          { kServerId, kPeer } },
        { "own moderator appointment",
          "CHAT_ADD_MODER",
          kServerId,
          { kCarol },
          { QStringLiteral("You added %1 to moderators").arg(carol) },
          "moderators",
          { kCarol } },
        { "another's appointment",
          "CHAT_ADD_MODER",
          kPeer,
          { kCarol },
          { carol + QStringLiteral(" became moderator") },
          "moderators",
          { kCarol } },
        { "own dismissal of a moderator",
          "CHAT_DEL_MODER",
          kServerId,
          { kCarol },
          { QStringLiteral("You kicked %1 from moderators").arg(carol) },
          "moderators",
          {} },
        { "own rights lost",
          "CHAT_DEL_MODER",
          kPeer,
          { kServerId },
          { QStringLiteral("You are not a moderator anymore") },
          "moderators",
          {} },
        { "another's rights lost",
          "CHAT_DEL_MODER",
          kPeer,
          { kCarol },
          { carol + QStringLiteral(" is not a moderator anymore") },
          "moderators",
          {} },
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString group = QStringLiteral("group-case-") + QString::number(++index);
        storeGroup(group);
        deliver(group, c.type, roles(c.leader, c.followers));
        EXPECT_EQ(notices(group), c.notices);
        // Where an event writes several notices, the last one becomes the chat's last line: after
        // the removal of Carol and server-9 that is the line about server-9.
        EXPECT_EQ(lastText(group), c.notices.last());
        EXPECT_EQ(infoList(group, c.list), c.listAfter);
        const ContactState contact = **store->state().contactList.findById(group);
        EXPECT_EQ(idsOf(contact.getInfoOrDefault(c.list)), c.listAfter) << "the state";
        // The entry must have moved to the front of the list, since an event counts as news of the
        // chat.
        EXPECT_EQ(store->state().contactList.chats.first()->serverId, group) << "lifted up";
        EXPECT_TRUE(bufferRows().empty());
    }
}

// An event changes only what it names: the chat marked unread while the event is applied keeps
// its mark in the row and in the state, and the event's own change lands as well.
TEST_F(GroupEvents, AChatMarkedUnreadWhileAnEventIsAppliedKeepsItsMark)
{
    struct Case
    {
        const char *name;
        ContactType before;
        const char *type;
        std::optional<Json> content;
        ContactType after;
        // Key of the info value the event is meant to change, with the whole value expected
        // afterwards. It is checked beside the mark, so a case fails if either of the two changes
        // overwrote the other.
        const char *key;
        Json value;
    };
    const QString stranger = QStringLiteral("server-9");
    const QString later = QStringLiteral("server-7");
    const Json own = kServerId.toStdString();
    const Json peer = kPeer.toStdString();
    const Json carol = kCarol.toStdString();
    const Case cases[] = {
        { "an invitation", ContactType::GROUP, "CHAT_ADD_USER", roles(kPeer, { later }),
          ContactType::GROUP, "invites", jsonIds({ kServerId, stranger, later }) },
        { "another joins", ContactType::GROUP, "CHAT_JOIN_USER",
          Json { { "followers", jsonIds({ stranger }) } }, ContactType::GROUP, "members",
          jsonIds({ kServerId, kPeer, kCarol, stranger }) },
        { "the own joining", ContactType::INVITE_GROUP, "CHAT_JOIN_USER",
          Json { { "followers", jsonIds({ kServerId }) } }, ContactType::GROUP, "members",
          jsonIds({ kPeer, kCarol, kServerId }) },
        { "a removal", ContactType::GROUP, "CHAT_DEL_USER", roles(kPeer, { kCarol }),
          ContactType::GROUP, "members", jsonIds({ kServerId, kPeer }) },
        { "the own leaving", ContactType::GROUP, "CHAT_LEAVE", Json { { "leader", own } },
          ContactType::GROUP_ARCHIVED, "members", jsonIds({ kPeer, kCarol }) },
        { "a moderator appointed", ContactType::GROUP, "CHAT_ADD_MODER",
          roles(kPeer, { kServerId }), ContactType::GROUP, "moderators",
          jsonIds({ kCarol, kServerId }) },
        { "a moderator dismissed", ContactType::GROUP, "CHAT_DEL_MODER", roles(kPeer, { kCarol }),
          ContactType::GROUP, "moderators", Json::array() },
        { "an archived group deleted", ContactType::INVITE_GROUP_ARCHIVED, "CHAT_DELETE",
          std::nullopt, ContactType::GROUP_ARCHIVED, "invites", jsonIds({ stranger }) },
        { "the ownership handed over", ContactType::GROUP, "UPDATE_CHAT_OPTIONS",
          Json { { "admin", carol }, { "initiator", peer } }, ContactType::GROUP, "admin", carol },
        { "the own invitation ended", ContactType::INVITE_GROUP_ARCHIVED, "CHAT_INVITE_REJECT",
          Json { { "followers", jsonIds({ kServerId }) } }, ContactType::GROUP_ARCHIVED, "invites",
          jsonIds({ stranger }) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The service knows the group, for the refresh after the own joining.
        vx::gateway::ChatsModel::Chat &chat
            = gateway.model().chats().create(kPeer, QStringLiteral("Club"));
        // The order differs from that of storeGroup on purpose of the check: the row starts as own
        // account, peer, Carol, and after the own joining it has to read peer, Carol, own account,
        // as the service lists them.
        chat.members = { kPeer, kCarol, kServerId };
        const QString group = chat.id;
        storeGroup(group, c.before);
        ContactChange lists;
        // Gives the removing events something to take away and the adding ones something to keep.
        // Appointing the own account has to lead from Carol to Carol and the own account; ending
        // the own invitation has to leave server-9.
        lists.addToInfoList("moderators", { kCarol })
            .addToInfoList("invites", { kServerId, stranger });
        await(ContactDAO().change(group, lists));
        // The same change goes to the state, so that the row and the entry are equal again before
        // the event.
        store->dispatch(ChangeContactReducer({ .id = group, .change = lists }));

        // As soon as the event first shows in the chat's entry: the processor has read the
        // group's row by then and writes it later.
        markUnreadWhenChanged(group, group);
        deliver(group, c.type, c.content);
        // Without this check the comparisons below could pass or fail for a chat that was never
        // marked, or was marked after the event.
        ASSERT_TRUE(marking && marking->wait()) << "the chat was marked while the event ran";

        const ContactDO after = row(group);
        const ContactState entry = **store->state().contactList.findById(group);
        EXPECT_EQ(after.getOptions().value("mark", Json()), Json(-1)) << "the row";
        EXPECT_EQ(entry.getOptionsOrDefault("mark"), Json(-1)) << "the state";
        // The mark is held as -1 in the options, and in the state the unread count has to show the
        // same -1.
        EXPECT_EQ(entry.unreadCount, -1);
        EXPECT_EQ(after.type, enumText(c.after));
        EXPECT_EQ(entry.type, c.after);
        EXPECT_EQ(after.getInfo().value(c.key, Json()), c.value) << "the row";
        EXPECT_EQ(entry.getInfoOrDefault(c.key), c.value) << "the state";
        EXPECT_TRUE(bufferRows().empty());
    }
}

TEST_F(GroupEvents, BeingRemovedKeepsTheGroupButEndsItsMessageLifetime)
{
    storeGroup(QStringLiteral("group-9"), ContactType::GROUP,
               Json { { "messagesLifetimeDuration", 3600 } });
    // The own account is the one removed, by the peer. The lifetime has to fall from 3600 to 0,
    // while the type stays GROUP; leaving through CHAT_LEAVE is what archives a group.
    deliver(QStringLiteral("group-9"), "CHAT_DEL_USER", roles(kPeer, { kServerId }));
    const ContactDO group = row(QStringLiteral("group-9"));
    EXPECT_EQ(group.type, enumText(ContactType::GROUP));
    EXPECT_EQ(group.getOptions().value("messagesLifetimeDuration", Json()), Json(0));
    EXPECT_EQ(notices(QStringLiteral("group-9")),
              (QStringList { alias(kPeer) + QStringLiteral(" kicked you from the chat") }));
    EXPECT_FALSE(infoList(QStringLiteral("group-9"), "members").contains(kServerId));
}

TEST_F(GroupEvents, AModeratorAppointmentOfTheOwnAccountDropsTheLocalAlias)
{
    storeGroup(QStringLiteral("group-9"), ContactType::GROUP, Json { { "customAlias", true } });
    // The flag would keep the local name and block the rename that follows. Once the appointment
    // has dropped it, the new alias has to reach both the row and the state.
    deliver(QStringLiteral("group-9"), "CHAT_ADD_MODER", roles(kPeer, { kServerId }));
    EXPECT_FALSE(row(QStringLiteral("group-9")).getOptions().contains("customAlias"));
    deliver(QStringLiteral("group-9"), "UPDATE_CHAT_OPTIONS", Json { { "alias", "Renamed" } });
    EXPECT_EQ(row(QStringLiteral("group-9")).alias, QStringLiteral("Renamed"));
    EXPECT_EQ((*store->state().contactList.findById(QStringLiteral("group-9")))->alias,
              QStringLiteral("Renamed"));
}

TEST_F(GroupEvents, EventsOfAnUnknownGroupChangeNoRow)
{
    const QString unknown = QStringLiteral("group-unknown");
    // An invitation notice is kept all the same; nothing else is.
    deliver(unknown, "CHAT_ADD_USER", roles(kPeer, { kCarol }));
    // The names come from the contacts, so the notice can be written in full although the group
    // has no row.
    EXPECT_EQ(notices(unknown),
              (QStringList { QStringLiteral("%1 has been invited to the chat by %2")
                                 .arg(alias(kCarol), alias(kPeer)) }));
    // The own account is leader and follower here, which in a known group would write notices or
    // archive it.
    for (const char *type : { "CHAT_DEL_USER", "CHAT_ADD_MODER", "CHAT_DEL_MODER", "CHAT_LEAVE" })
        deliver(unknown, type, roles(kServerId, { kServerId }));
    deliver(unknown, "CHAT_JOIN_USER", Json { { "followers", jsonIds({ kCarol }) } });
    deliver(unknown, "UPDATE_CHAT_OPTIONS", Json { { "alias", "x" } });
    deliver(unknown, "CHAT_DELETE", std::nullopt);
    // Still the one notice of the invitation, so none of the six events since then has added a
    // line.
    EXPECT_EQ(notices(unknown).size(), 1);
    EXPECT_FALSE(await(ContactDAO().findById(unknown)));
    EXPECT_TRUE(bufferRows().empty()) << "each is committed";
}

TEST_F(GroupEvents, UnreadableEventsStayUncommitted)
{
    struct Case
    {
        const char *type;
        std::optional<Json> content;
    };
    // The contents fail in different ways: missing altogether, without a leader, with no
    // followers, with a number as leader, and with an array where an object is needed.
    const Case cases[] = {
        { "CHAT_DEL_USER", std::nullopt },
        { "CHAT_DEL_USER", Json { { "followers", jsonIds({ kCarol }) } } },
        { "CHAT_DEL_USER", roles(kPeer, {}) },
        { "CHAT_DEL_MODER", roles(kPeer, {}) },
        { "CHAT_ADD_USER", Json { { "leader", 7 }, { "followers", jsonIds({ kCarol }) } } },
        { "CHAT_JOIN_USER", Json { { "followers", Json::array() } } },
        { "CHAT_LEAVE", Json::array() },
    };
    storeGroup(QStringLiteral("group-9"));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + (c.content ? c.content->dump() : "none"));
        // The log keeps the errors of earlier cases, so the count is taken before each event and
        // has to rise by exactly one.
        const int errors = processorLogCount(QStringLiteral("Interactive processing error"));
        // That deliver returns normally shows just that the service's queue is empty; the event
        // itself is then still expected in the local buffer.
        const QString id = deliver(QStringLiteral("group-9"), c.type, c.content);
        EXPECT_EQ(processorLogCount(QStringLiteral("Interactive processing error")), errors + 1);
        bool kept = false;
        // Events of earlier cases stay in the buffer too, so this event is looked up by its id and
        // the number of rows is not compared.
        for (const ServerMessageDO &buffered : bufferRows())
            kept = kept || buffered.id == id;
        EXPECT_TRUE(kept) << "left for the next catch-up";
    }
    EXPECT_EQ(infoList(QStringLiteral("group-9"), "members"),
              (QStringList { kServerId, kPeer, kCarol }));
    EXPECT_TRUE(notices(QStringLiteral("group-9")).isEmpty());
}

TEST_F(GroupEvents, JoiningIsConfirmedOrAnotherMemberJoins)
{
    // The own invitation: the gateway knows the group, the client holds it as an invitation
    // with its notice (which names the inviter) and a later line; another group's invitation
    // waits too.
    vx::gateway::ChatsModel::Chat &chat
        = gateway.model().chats().create(kPeer, QStringLiteral("Club"));
    chat.members = { kPeer, kCarol, kServerId };
    // storeGroup writes no moderators, so finding Carol among them after the joining shows that
    // the list was taken from the service.
    chat.moderators = { kCarol };
    const QString groupId = chat.id;
    storeGroup(groupId, ContactType::INVITE_GROUP);
    storeGroup(QStringLiteral("group-9"), ContactType::INVITE_GROUP);
    const auto invitationOf = [&](const QString &chatId) {
        // Dated 60 seconds back, so that it lies before the later line (30 seconds back) and
        // before the notice of the joining.
        MessageDO invitation = MessageDO::createServiceMessage(chatId, QStringLiteral("invited"),
                                                               clock.now().addSecs(-60));
        invitation.setMetadata(QStringLiteral("{\"inviter\":\"%1\"}").arg(kPeer));
        await(MessageDAO().insert(invitation));
        return invitation.id;
    };
    const QString invitation = invitationOf(groupId);
    const QString otherInvitation = invitationOf(QStringLiteral("group-9"));
    MessageDO laterLine = MessageDO::createServiceMessage(groupId, QStringLiteral("a later line"),
                                                          clock.now().addSecs(-30));
    // As TEXT the line does not show up in notices. It would be lost if the joining cleared the
    // chat and not just the invitation.
    laterLine.type = MessageType::TEXT;
    await(MessageDAO().insert(laterLine));

    deliver(groupId, "CHAT_JOIN_USER", Json { { "followers", jsonIds({ kServerId }) } });
    EXPECT_FALSE(stored(invitation));
    EXPECT_TRUE(stored(laterLine.id)) << "only the invitation notice goes";
    EXPECT_TRUE(stored(otherInvitation));
    EXPECT_EQ(notices(groupId), (QStringList { QStringLiteral("You joined the chat") }));
    EXPECT_EQ(lastText(groupId), QStringLiteral("You joined the chat"));
    const ContactDO joined = row(groupId);
    EXPECT_EQ(joined.type, enumText(ContactType::GROUP));
    EXPECT_EQ(infoList(groupId, "members"), (QStringList { kPeer, kCarol, kServerId }));
    EXPECT_EQ(infoList(groupId, "moderators"), (QStringList { kCarol }));
    EXPECT_EQ((*store->state().contactList.findById(groupId))->type, ContactType::GROUP);

    // Another invitee joins later.
    const QString later = QStringLiteral("server-7");
    ContactDO invited = row(groupId);
    // The invitee is put into the row alone; the state's entry is not told of it. The joining then
    // has to move the id from invites to members.
    invited.addArrayItemsToInfo(QStringLiteral("invites"), { later });
    await(ContactDAO().update(invited));
    deliver(groupId, "CHAT_JOIN_USER", Json { { "followers", jsonIds({ later }) } });
    EXPECT_EQ(lastText(groupId), later + QStringLiteral(" has entered the chat"));
    EXPECT_TRUE(infoList(groupId, "members").contains(later));
    EXPECT_FALSE(infoList(groupId, "invites").contains(later));
    const ContactState contact = **store->state().contactList.findById(groupId);
    EXPECT_TRUE(idsOf(contact.getInfoOrDefault("members")).contains(later));
}

// An event applied again (the program ended after its notices, before its commit) writes its
// notices once.
TEST_F(GroupEvents, AnEventAppliedAgainWritesItsNoticesOnce)
{
    struct Case
    {
        const char *type;
        Json content;
        // Number of lines one delivery writes. An invitation of two people is one line, while
        // removals and appointments write one line for each person.
        int notices;
        // CHAT_DELETE uses an archived group, because a plain group of the list is deleted along
        // with its messages and would leave no notice to count.
        ContactType groupType = ContactType::GROUP;
    };
    const QString later = QStringLiteral("server-7");
    const Case cases[] = {
        { "CHAT_ADD_USER", roles(kPeer, { later, QStringLiteral("server-8") }), 1 },
        { "CHAT_DEL_USER", roles(kPeer, { kCarol, later }), 2 },
        { "CHAT_ADD_MODER", roles(kPeer, { kCarol, kServerId }), 2 },
        { "CHAT_DEL_MODER", roles(kPeer, { kCarol }), 1 },
        { "CHAT_JOIN_USER", Json { { "followers", jsonIds({ later }) } }, 1 },
        { "CHAT_LEAVE", Json { { "leader", kServerId.toStdString() } }, 1 },
        { "UPDATE_CHAT_OPTIONS",
          Json { { "admin", kCarol.toStdString() }, { "initiator", kPeer.toStdString() } }, 1 },
        { "CHAT_DELETE", Json::object(), 1, ContactType::GROUP_ARCHIVED },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const QString groupId = QStringLiteral("group-again-%1").arg(++n);
        storeGroup(groupId, c.groupType);
        // Both deliveries use this id, which marks the second as the same event applied again.
        const QString id = QStringLiteral("event-%1").arg(n);
        deliver(groupId, c.type, c.content, id);
        // Stops the test if the first delivery wrote a wrong number, since the comparison after
        // the second would then say nothing about repetition.
        ASSERT_EQ(notices(groupId).size(), c.notices);
        deliver(groupId, c.type, c.content, id);
        EXPECT_EQ(notices(groupId).size(), c.notices);
    }
}

TEST_F(GroupEvents, LeavingOnAnotherDeviceArchivesTheGroup)
{
    storeGroup(QStringLiteral("group-9"), ContactType::GROUP,
               Json { { "messagesLifetimeDuration", 60 } });
    // Another member's leaving comes as a removal; this type names the own account only.
    deliver(QStringLiteral("group-9"), "CHAT_LEAVE", Json { { "leader", kPeer.toStdString() } });
    EXPECT_EQ(row(QStringLiteral("group-9")).type, enumText(ContactType::GROUP));
    // Now the own account is the leader: the group has to become archived, lose the own account as
    // a member and have its lifetime set from 60 to 0.
    deliver(QStringLiteral("group-9"), "CHAT_LEAVE",
            Json { { "leader", kServerId.toStdString() } });
    const ContactDO left = row(QStringLiteral("group-9"));
    EXPECT_EQ(left.type, enumText(ContactType::GROUP_ARCHIVED));
    EXPECT_EQ(infoList(QStringLiteral("group-9"), "members"), (QStringList { kPeer, kCarol }));
    EXPECT_EQ(left.getOptions().value("messagesLifetimeDuration", Json()), Json(0));
    EXPECT_EQ(notices(QStringLiteral("group-9")),
              (QStringList { QStringLiteral("You left the chat") }));
    const ContactState shown = **store->state().contactList.findById(QStringLiteral("group-9"));
    EXPECT_EQ(shown.type, ContactType::GROUP_ARCHIVED);
    EXPECT_EQ(shown.getOptionsOrDefault("messagesLifetimeDuration"), Json(0))
        << "the state keeps the lifetime switched off after the row was read";
}

TEST_F(GroupEvents, ADeletedGroupGoesUnlessTheOwnAccountHadLeftIt)
{
    struct Case
    {
        const char *name;
        ContactType type;
        // Whether the group also has an entry in the store. The event removes a group of the list,
        // but a group that is only stored keeps its row and its messages.
        bool inState;
        bool removed;
        QStringList notices;
    };
    const Case cases[] = {
        { "a group of the list", ContactType::GROUP, true, true, {} },
        { "only stored", ContactType::GROUP, false, false, {} },
        { "archived with a new invitation",
          ContactType::INVITE_GROUP_ARCHIVED,
          true,
          false,
          { QStringLiteral("Invitation canceled") } },
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString group = QStringLiteral("group-gone-") + QString::number(++index);
        ContactDO stored = storeGroup(group, c.type, Json::object(), c.inState);
        // Puts the own invitation into the row. In the archived case it has to be gone afterwards,
        // and the type has to fall back to GROUP_ARCHIVED.
        stored.addArrayItemsToInfo(QStringLiteral("invites"), { kServerId });
        await(ContactDAO().update(stored));
        MessageDO old = MessageDO::createServiceMessage(group, QStringLiteral("old"),
                                                        clock.now().addSecs(-10));
        await(MessageDAO().insert(old));
        deliver(group, "CHAT_DELETE", std::nullopt);
        const std::optional<ContactDO> after = await(ContactDAO().findById(group));
        EXPECT_EQ(!after, c.removed);
        // The local contact named stored hides the fixture's method, hence the explicit this.
        EXPECT_EQ(this->stored(old.id).has_value(), !c.removed);
        EXPECT_EQ(store->state().contactList.findById(group).has_value(), c.inState && !c.removed);
        // The old line is dated ten seconds back and so comes first. The archived case ends with
        // "old" and "Invitation canceled", the stored one with "old", and the removed one with
        // nothing.
        QStringList expected = c.removed ? QStringList() : QStringList { QStringLiteral("old") };
        expected += c.notices;
        EXPECT_EQ(notices(group), expected);
        if (c.type == ContactType::INVITE_GROUP_ARCHIVED) {
            EXPECT_EQ(after->type, enumText(ContactType::GROUP_ARCHIVED));
            EXPECT_FALSE(infoList(group, "invites").contains(kServerId));
        }
    }
}

TEST_F(GroupEvents, NewOptionsApplyAsTheLocalFlagsAndSettingsAllow)
{
    const QByteArray picture("picture bytes");
    // The service gives out the id under which the picture can be fetched, so the cases can name a
    // picture that really exists there.
    const QString avatarId = gateway.model().storeAvatar(picture);
    struct Case
    {
        const char *name;
        Json options;
        bool updateAvatars;
        Json content;
        // Empty where the name must stay as storeGroup made it.
        QString alias;
        // The picture expected in the row; nullopt means that the row has none left.
        std::optional<QByteArray> avatar;
        // The id and the picture do not always change together. With updateAvatars off or
        // customAvatar set, the row takes the new id but keeps "old bytes"; with an empty
        // avatarRefId the picture goes while the id stays "old-avatar".
        QString avatarIdAfter;
        QStringList notices;
        bool activityNow;
    };
    const Case cases[] = {
        { "a new name",
          Json::object(),
          true,
          Json { { "alias", "New" } },
          "New",
          QByteArray("old bytes"),
          "old-avatar",
          {},
          false },
        { "the local name stays",
          Json { { "customAlias", true } },
          true,
          Json { { "alias", "New" } },
          "",
          QByteArray("old bytes"),
          "old-avatar",
          {},
          false },
        { "a new picture",
          Json::object(),
          true,
          Json { { "avatarRefId", avatarId.toStdString() } },
          "",
          picture,
          avatarId,
          {},
          false },
        { "avatars not updated",
          Json::object(),
          false,
          Json { { "avatarRefId", avatarId.toStdString() } },
          "",
          QByteArray("old bytes"),
          avatarId,
          {},
          false },
        { "the local picture stays",
          Json { { "customAvatar", true } },
          true,
          Json { { "avatarRefId", avatarId.toStdString() } },
          "",
          QByteArray("old bytes"),
          avatarId,
          {},
          false },
        { "the picture removed",
          Json::object(),
          true,
          Json { { "avatarRefId", "" } },
          "",
          std::nullopt,
          "old-avatar",
          {},
          false },
        { "the own account becomes owner",
          Json { { "customAlias", true } },
          true,
          Json { { "admin", kServerId.toStdString() }, { "initiator", kPeer.toStdString() } },
          "",
          QByteArray("old bytes"),
          "old-avatar",
          { QStringLiteral("You became chat owner") },
          true },
        { "the own account hands over",
          Json::object(),
          true,
          Json { { "admin", kCarol.toStdString() }, { "initiator", kServerId.toStdString() } },
          "",
          QByteArray("old bytes"),
          "old-avatar",
          { QStringLiteral("You delegated chat owner rights to ") + alias(kCarol) },
          true },
        { "another member becomes owner",
          Json::object(),
          true,
          Json { { "admin", kCarol.toStdString() }, { "initiator", kPeer.toStdString() } },
          "",
          QByteArray("old bytes"),
          "old-avatar",
          { alias(kCarol) + QStringLiteral(" became chat owner") },
          true },
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString group = QStringLiteral("group-options-") + QString::number(++index);
        // The settings object is shared by the cases, so each one writes its own value before its
        // event is sent.
        settings.values.insert(QStringLiteral("updateAvatars"), c.updateAvatars);
        ContactDO stored = storeGroup(group, ContactType::GROUP, c.options);
        stored.avatar = QByteArray("old bytes");
        stored.setInfoItem(QStringLiteral("avatarId"), "old-avatar");
        await(ContactDAO().update(stored));
        // Made anew for each case, because the case that removes the picture is expected to delete
        // this file.
        await(AvatarCacheMixin::createAvatarFile(QStringLiteral("old-avatar"),
                                                 QByteArray("old bytes")));
        // The row's last activity, moved back so that a new stamp shows.
        ColumnMap back;
        back.set(QStringLiteral("lastActivityTime"), qint64(1000));
        // Has to follow the update above and come before the event, so that 1000 is the value the
        // event meets.
        await(ContactDAO().updateFields(group, std::move(back)));

        deliver(group, "UPDATE_CHAT_OPTIONS", c.content);
        const ContactDO after = row(group);
        EXPECT_EQ(after.alias, c.alias.isEmpty() ? group + QStringLiteral(" alias") : c.alias);
        EXPECT_EQ(after.avatar, c.avatar);
        EXPECT_EQ(after.getInfo().value("avatarId", Json()), Json(c.avatarIdAfter.toStdString()));
        EXPECT_EQ(notices(group), c.notices);
        // Changes of owner stamp the chat with the current time; new names and pictures have to
        // leave the 1000 in place.
        EXPECT_EQ(after.lastActivityTime.value_or(0) > 1000, c.activityNow);
        const ContactState contact = **store->state().contactList.findById(group);
        EXPECT_EQ(contact.alias, *after.alias);
        if (c.content.contains("admin")) {
            EXPECT_EQ(after.getInfo().value("admin", Json()), c.content["admin"]);
            // The flag may stay only if it was set and the new owner is someone else. In the case
            // where the own account becomes owner, customAlias was true and must be gone, so both
            // sides are false.
            EXPECT_EQ(after.getOptions().contains("customAlias"),
                      c.content["admin"] != Json(kServerId.toStdString())
                          && c.options.contains("customAlias"));
        }
        if (c.content.contains("avatarRefId") && !c.avatar) {
            EXPECT_FALSE(QFile::exists(*AvatarCacheMixin::avatarFile(QStringLiteral("old-avatar"))))
                << "the old picture's file goes";
        }
        // Holds for the case with the new picture alone: its bytes have to be in the row and also
        // in a cache file under the new id.
        if (c.avatar == picture) {
            EXPECT_TRUE(QFile::exists(*AvatarCacheMixin::avatarFile(avatarId)));
        }
    }
}

} // namespace
} // namespace vx::test
