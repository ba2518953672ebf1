/*
 * Checks the layer between the store and the chat, contact, block, group and FAQ views. Pure
 * functions turn contacts into tiles, menus, confirmations and tap effects, and are tested by
 * tables; connectors hold lists made from the state, tested by changing it and reading the rows.
 * Actions go the other way: bundles of callbacks dispatch them, and here a recorder logs them
 * instead of running them, so a test can call an action's own callbacks to play the answer. After
 * a store change, posted events have to be delivered before rows are read.
 */
#include "ui/connectors/contact_dialogs.h"
#include "ui/connectors/lists_connectors.h"
#include "ui/lists/group_creator_state.h"

#include "actions/groups/group_creation_actions.h"
#include "actions/settings/settings_actions.h"
#include "l10n/s.h"
#include "redux_fixture.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <any>
#include <typeindex>

namespace vx {

// Readable tiles in failures.
inline void PrintTo(const ChatTile &tile, std::ostream *out)
{
    *out << tile.serverId.toStdString() << " '" << tile.title.toStdString() << "' "
         << tile.prefix.toStdString() << tile.accent.toStdString() << tile.text.toStdString()
         << " #" << tile.counter << " " << tile.time.toStdString()
         << (tile.selected ? " selected" : "");
}

namespace {

using test::person;

// Records what the bundle's members dispatch instead of running it.
struct Recorded
{
    // The action's type is erased in the pointer below, so it is kept here; last() compares it
    // before casting back.
    std::type_index type;
    std::shared_ptr<void> action;
    bool waited = false;
};
// Takes the place of the store's dispatch. Copies share the log through the pointer, so a test
// reads from its own object what a copy held by a bundle recorded.
struct RecordingDispatch
{
    std::shared_ptr<std::vector<Recorded>> log = std::make_shared<std::vector<Recorded>>();

    template<typename A> void operator()(A action) const
    {
        log->push_back({ typeid(A), std::make_shared<A>(std::move(action)), false });
    }
    // The awaitable form of dispatch: it records the action when called, as the task starts at
    // once, and ends without waiting for anything.
    template<typename A> QCoro::Task<> wait(A action) const
    {
        log->push_back({ typeid(A), std::make_shared<A>(std::move(action)), true });
        co_return;
    }
    // Looks at the latest action alone and gives null if that is of another type, so a check on it
    // also proves that nothing else was dispatched afterwards. The pointer stays valid as the log
    // grows, because the log holds shared pointers and not the actions themselves.
    template<typename A> const A *last() const
    {
        if (log->empty() || log->back().type != typeid(A))
            return nullptr;
        return static_cast<const A *>(log->back().action.get());
    }
};

ContactState withType(ContactState contact, ContactType type)
{
    contact.type = type;
    return contact;
}

// Builds a group whose members and admin are listed in its info JSON. An omitted admin becomes an
// empty string, which matches none of the ids used here.
ContactState group(const QString &id, const QString &alias, const QStringList &members,
                   const QString &admin = QString())
{
    ContactState contact = person(id, alias);
    contact.type = ContactType::GROUP;
    Json info { { "members", Json::array() }, { "admin", admin.toStdString() } };
    for (const QString &m : members)
        info["members"].push_back(m.toStdString());
    contact.info = Shared<Json>(info);
    return contact;
}

// Id, time and status are the same for every message, so tests differ in sender, content, type and
// metadata alone. SENT is the status behind the "check_20" tick expected below.
LastMessageState lastMessage(const QString &sender, const QString &content,
                             MessageType type = MessageType::TEXT, Json metadata = Json::object())
{
    LastMessageState last;
    last.id = QStringLiteral("m1");
    last.sender = sender;
    last.content = content;
    last.type = type;
    last.status = MessageStatus::SENT;
    last.createDate = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    last.metadata = Shared<Json>(std::move(metadata));
    return last;
}

AppState stateWith(QList<ContactState> contacts, const QString &own = QStringLiteral("me"))
{
    AppState state = AppState::initialState();
    state.user.serverId = own;
    state.user.alias = QStringLiteral("Me");
    state.user.personalId = QStringLiteral("my-personal-id");
    QList<ContactRef> refs;
    for (const ContactState &c : contacts)
        refs << ContactRef(c);
    state.contactList = state.contactList.withAllContacts(ContactList::fromRange(refs));
    return state;
}

TEST(ContactListActionsTest, EachConnectorFillsExactlyItsMembers)
{
    RecordingDispatch dispatch;
    // The names are compared as an exact list, so a member that is added, dropped or moved between
    // the two connectors shows up here.
    EXPECT_EQ(connectContactListActions(dispatch).filledMembers(),
              QStringList({ "add", "rename", "changeAvatar", "updateGroupContact", "delete",
                            "leaveGroups", "clearChatHistory", "togglePinChats",
                            "confirmReadMessage", "toggleContactMark", "acceptInvites",
                            "rejectInvites", "blockInvites", "selectContact" }));
    EXPECT_EQ(connectBlackListActions(dispatch).filledMembers(), QStringList({ "toggleBlock" }));
}

// Calls each member and reads the action it left in the log. Both bundles write to the same log,
// so a check must follow its call before the next one.
TEST(ContactListActionsTest, MembersDispatchTheirActionsWithTheirFields)
{
    RecordingDispatch dispatch;
    const ContactListActions a = connectContactListActions(dispatch);
    const ContactListActions b = connectBlackListActions(dispatch);
    const ContactState ann = person("ann", "Ann");
    const ContactState team = group("team", "Team", { "me" });
    bool found = false;

    test::await(a.add("  someone ", [&found](std::optional<ContactState>) { found = true; }, {}));
    ASSERT_TRUE(dispatch.last<InviteContactAction>());
    // The spaces stay: the bundle passes the id on as it is, and trimming belongs to the dialog,
    // tested further down.
    EXPECT_EQ(dispatch.last<InviteContactAction>()->id, "  someone ");
    EXPECT_TRUE(dispatch.log->back().waited);
    dispatch.last<InviteContactAction>()->onFoundExistent(std::nullopt);
    EXPECT_TRUE(found);

    test::await(a.rename("ann", "Anna"));
    EXPECT_EQ(dispatch.last<RenameContactAction>()->alias, "Anna");
    test::await(a.changeAvatar("ann", QStringLiteral("a1"), std::nullopt, true));
    EXPECT_TRUE(dispatch.last<ChangeAvatarAction>()->customAvatar);
    EXPECT_TRUE(dispatch.log->back().waited);
    a.updateGroupContact("team", "T", true, true, 60, std::nullopt, std::nullopt);
    EXPECT_EQ(dispatch.last<UpdateGroupContactAction>()->messagesLifetime, 60);
    EXPECT_FALSE(dispatch.log->back().waited);
    a.deleteContacts({ ann }, std::nullopt);
    EXPECT_EQ(dispatch.last<DeleteContactsAction>()->contacts.size(), 1);
    a.leaveGroups({ team }, std::nullopt, false);
    EXPECT_FALSE(dispatch.last<LeaveGroupsAction>()->saveHistory);
    a.clearChatHistory({ ann }, std::nullopt);
    EXPECT_TRUE(dispatch.last<ClearChatHistoryAction>());
    a.togglePinChats({ ann });
    EXPECT_TRUE(dispatch.last<TogglePinChatsAction>());
    a.confirmReadMessage(ann);
    EXPECT_EQ(dispatch.last<ConfirmReadMessageAction>()->contact->serverId, "ann");
    a.toggleContactMark(ann);
    EXPECT_TRUE(dispatch.last<ToggleContactMarkAction>());
    a.acceptInvites({ ann }, {});
    EXPECT_EQ(dispatch.last<AcceptInvitesAction>()->receivers.size(), 1);
    a.rejectInvites({ ann }, {});
    EXPECT_TRUE(dispatch.last<RejectInvitesAction>());
    a.blockInvites({ ann }, {});
    EXPECT_TRUE(dispatch.last<BlockInvitesAction>());
    a.selectContact(ann, std::nullopt);
    EXPECT_EQ(dispatch.last<SelectContactAction>()->contact.serverId, "ann");
    b.toggleBlock({ ann, team }, {});
    EXPECT_EQ(dispatch.last<ToggleBlockContactsAction>()->contacts.size(), 2);
}

TEST(ChatTilesTest, SecondLineMarksAndCounters)
{
    AppState state = stateWith({ person("ann", "Ann"), person("bob", "Bob") });
    TileContext context;
    // The context holds pointers to the contacts and drafts, so state and drafts must live as long
    // as it is used.
    context.allContacts = &state.contactList.allContacts();
    context.user = state.user;
    StateMap<DraftState> drafts;
    drafts.insert(QStringLiteral("drafty"), DraftState { QStringLiteral("half a thought") });
    context.drafts = &drafts;

    struct Case
    {
        const char *name;
        ContactState contact;
        QString prefix;
        QString accent;
        QString text;
        // Above zero it is the unread count; -1 stands for marked as unread and -2 for an incoming
        // invitation.
        int counter;
        QString stateIcon = {};
        QString time = QStringLiteral("any");
    };
    ContactState drafty = person("drafty", "Drafty");
    drafty.lastMsg = lastMessage("drafty", "hello");
    drafty.unreadCount = 2;
    // Its sender "ann" is among the contacts of the context, so the prefix becomes her alias;
    // "x-42" in the next one is not, and the id is shown instead.
    ContactState fromOther = group("team", "Team", { "me", "ann" });
    fromOther.lastMsg = lastMessage("ann", "hi all");
    ContactState fromStranger = group("team", "Team", { "me" });
    fromStranger.lastMsg = lastMessage("x-42", "who am I");
    // Sent by "me", the user's own id in the context, which is what makes it an own message and
    // gives the prefix and the tick.
    ContactState mine = person("ann", "Ann");
    mine.lastMsg = lastMessage("me", "line one\nline two");
    ContactState theirs = person("ann", "Ann");
    theirs.lastMsg = lastMessage("ann", "  padded  ");
    ContactState call = person("ann", "Ann");
    call.lastMsg
        = lastMessage("ann", "ignored", MessageType::CALL, Json { { "callType", "VIDEO" } });
    ContactState audio = person("ann", "Ann");
    audio.lastMsg
        = lastMessage("ann", "ignored", MessageType::CALL, Json { { "callType", "AUDIO" } });
    ContactState ownId = person("vantrelux", "Support");
    ownId.type = ContactType::STATIC;
    ownId.lastMsg = lastMessage("vantrelux", "ignored", MessageType::OWN_ID);
    ContactState invited = withType(person("inv", "Inv"), ContactType::INVITE_RECEIVED);
    invited.lastMsg = lastMessage("inv", "not shown");
    ContactState marked = person("ann", "Ann");
    marked.unreadCount = -1;
    // Has two reasons for a state icon, blocked and muted; the expected circle_crossed_16 is the
    // one for blocked.
    ContactState blockedMuted = withType(person("blk", "Blk"), ContactType::BLOCKED);
    blockedMuted.options = Shared<Json>(Json { { "isMuted", true } });
    // "me" is not among the members, which is how a group that was left is recognised.
    ContactState left = group("old", "Old", { "ann" });

    const Case cases[] = {
        { "draft keeps the counter, hides the time", drafty, "", S::draftMessageMark() + " ",
          "half a thought", 2, "", "" },
        { "group member", fromOther, "Ann: ", "", "hi all", 0 },
        { "unknown sender shows the id", fromStranger, "x-42: ", "", "who am I", 0 },
        { "own message, one line", mine, S::yourMessageMark() + " ", "", "line one line two", 0 },
        { "a person's own message has no prefix", theirs, "", "", "padded", 0 },
        { "video call", call, "", S::mediaMessageMarkVideoCall() + " ", "", 0 },
        { "audio call", audio, "", S::mediaMessageMarkCall() + " ", "", 0 },
        { "own id", ownId, S::yourVantreluxIdLabel() + " ", "my-personal-id", "", 0 },
        { "incoming invitation", invited, "", S::incomingInviteMessage(), "", -2 },
        { "marked unread", marked, "", "", "", -1, "", "" },
        { "blocked beats muted", blockedMuted, "", "", "", 0, "circle_crossed_16", "" },
        { "left group", left, "", "", "", 0, "arrow_right_exit_16", "" },
    };
    for (const Case &c : cases) {
        const ChatTile tile = chatTileOf(c.contact, context);
        EXPECT_EQ(tile.prefix, c.prefix) << c.name;
        EXPECT_EQ(tile.accent, c.accent) << c.name;
        EXPECT_EQ(tile.text, c.text) << c.name;
        EXPECT_EQ(tile.counter, c.counter) << c.name;
        EXPECT_EQ(tile.stateIcon, c.stateIcon) << c.name;
        if (c.time.isEmpty())
            EXPECT_TRUE(tile.time.isEmpty()) << c.name;
        else
            EXPECT_FALSE(tile.time.isEmpty()) << c.name;
    }
    // No role in a group that does not list the user; the group of fromOther lists "me" and names
    // no admin, so the role there is MEMBER.
    EXPECT_TRUE(chatTileOf(left, context).memberType.isEmpty());
    EXPECT_EQ(chatTileOf(fromOther, context).memberType, "MEMBER");
    // Ticks for the own last message only, and not under a draft.
    EXPECT_EQ(chatTileOf(mine, context).deliveryIcon, "check_20");
    EXPECT_TRUE(chatTileOf(theirs, context).deliveryIcon.isEmpty());

    ContactState typing = fromOther;
    typing.extendedStatus.type = ExtendedStatusType::TYPING_GROUP;
    typing.extendedStatus.typing = { ContactRef(person("ann", "Ann")) };
    const ChatTile typingTile = chatTileOf(typing, context);
    EXPECT_TRUE(typingTile.typing);
    EXPECT_FALSE(typingTile.typingText.isEmpty());
}

TEST(ChatTilesTest, MenusByTypePageAndRole)
{
    using C = MenuCommand;
    ContactState unreadPerson = person("p", "P");
    unreadPerson.unreadCount = 3;
    ContactState pinnedPerson = person("p", "P", 0, true);
    struct Case
    {
        const char *name;
        ContactState contact;
        bool chatsPage;
        QList<C> primary;
        std::optional<C> secondary;
    };
    // In a group the role picks the last entry: the admin "me" can remove the group, a member can
    // leave it, and someone not listed can just clear the history. The page matters too: a person
    // on the contacts page gets Share and Remove, on the chats page Mark or Read, Pin or Unpin,
    // and Clear.
    const Case cases[] = {
        { "unread chat: read and pin",
          unreadPerson,
          true,
          { C::Read, C::Pin, C::Profile },
          C::Clear },
        { "pinned chat: mark and unpin",
          pinnedPerson,
          true,
          { C::Mark, C::Unpin, C::Profile },
          C::Clear },
        { "person on contacts", person("p", "P"), false, { C::Share, C::Profile }, C::Remove },
        { "blocked",
          withType(person("p", "P"), ContactType::BLOCKED),
          true,
          { C::Mark, C::Pin, C::Profile },
          C::Clear },
        { "static", withType(person("p", "P"), ContactType::STATIC), true, {}, C::Remove },
        { "owner",
          group("g", "G", { "me" }, "me"),
          true,
          { C::Mark, C::Pin, C::Profile },
          C::RemoveGroup },
        { "member",
          group("g", "G", { "me" }, "x"),
          true,
          { C::Mark, C::Pin, C::Profile },
          C::Leave },
        { "not a member",
          group("g", "G", { "x" }, "x"),
          true,
          { C::Mark, C::Pin, C::Profile },
          C::Clear },
        { "archived",
          withType(group("g", "G", {}), ContactType::GROUP_ARCHIVED),
          true,
          { C::Mark, C::Pin, C::Profile },
          C::Clear },
        { "sent invitation",
          withType(person("p", "P"), ContactType::INVITE_SENT),
          false,
          { C::Profile },
          C::Remove },
        { "received invitation",
          withType(person("p", "P"), ContactType::INVITE_RECEIVED),
          true,
          { C::Accept },
          C::Reject },
        { "group invitation",
          withType(group("g", "G", {}), ContactType::INVITE_GROUP),
          true,
          { C::Accept },
          C::Reject },
        { "channels entry",
          withType(person("channelMetaContact", "Ch"), ContactType::META),
          true,
          {},
          std::nullopt },
        { "temporary", withType(person("t", "T"), ContactType::TEMPORARY), true, {}, std::nullopt },
    };
    for (const Case &c : cases) {
        const ContactMenu menu = contactMenuOf(c.contact, c.chatsPage, "me");
        QList<C> primary;
        for (const MenuEntry &e : menu.primary)
            primary << e.command;
        EXPECT_EQ(primary, c.primary) << c.name;
        EXPECT_EQ(menu.secondary ? std::optional<C>(menu.secondary->command) : std::nullopt,
                  c.secondary)
            << c.name;
    }
}

TEST(ChatTilesTest, ConfirmationsAndWhatTheyDo)
{
    using D = DismissStep;
    struct Case
    {
        const char *name;
        ContactState contact;
        bool chatsPage;
        QString text;
        // The question and the steps are chosen apart: an admin is asked about deleting the group
        // and someone outside it about clearing history, yet both lead to LeaveGroup.
        QList<D> steps;
    };
    const Case cases[] = {
        { "person on chats",
          person("p", "Pat"),
          true,
          S::confirmDeleteChat("Pat"),
          { D::ClearChatHistory } },
        { "person on contacts",
          person("p", "Pat"),
          false,
          S::confirmDeleteContact("Pat"),
          { D::Delete } },
        { "static",
          withType(person("p", "Pat"), ContactType::STATIC),
          true,
          S::confirmDeleteChat("Pat"),
          { D::ClearChatHistory } },
        { "owner",
          group("g", "Gang", { "me" }, "me"),
          true,
          S::confirmDeleteGroup("Gang"),
          { D::LeaveGroup } },
        { "not a member",
          group("g", "Gang", { "x" }, "x"),
          true,
          S::confirmClearHistory(),
          { D::LeaveGroup } },
        { "archived",
          withType(group("g", "Gang", {}), ContactType::GROUP_ARCHIVED),
          true,
          S::confirmClearHistory(),
          { D::Delete } },
        { "sent invitation",
          withType(person("p", "Pat"), ContactType::INVITE_SENT),
          false,
          S::confirmDeleteOutgoingInvite("Pat"),
          { D::Delete } },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(confirmationTextOf(c.contact, c.chatsPage, "me"), c.text) << c.name;
        // Takes no user id, unlike the text above: the steps depend on type and page, not on the
        // role in a group.
        EXPECT_EQ(dismissStepsOf(c.contact, c.chatsPage), c.steps) << c.name;
    }
}

TEST(ChatTilesTest, TapsByType)
{
    struct Case
    {
        ContactType type;
        QString id;
        TapEffect effect;
    };
    // A META contact is told apart by its id: "channelMetaContact" opens the channels, while
    // "other" does nothing.
    const Case cases[] = {
        { ContactType::INVITE_SENT, "x", TapEffect::OpenProfile },
        { ContactType::INVITE_RECEIVED, "x", TapEffect::OpenProfile },
        { ContactType::INVITE_GROUP, "x", TapEffect::OpenProfile },
        { ContactType::INVITE_GROUP_ARCHIVED, "x", TapEffect::SelectChat },
        { ContactType::PERSON, "x", TapEffect::SelectChat },
        { ContactType::STATIC, "x", TapEffect::SelectChat },
        { ContactType::META, "channelMetaContact", TapEffect::OpenChannels },
        { ContactType::META, "other", TapEffect::Nothing },
        { ContactType::TEMPORARY, "x", TapEffect::Nothing },
    };
    for (const Case &c : cases)
        EXPECT_EQ(tapEffectOf(withType(person(c.id, "A"), c.type)), c.effect) << int(c.type);
}

TEST(ChatTilesTest, ContactsFiledUnderTheirFirstGrapheme)
{
    // Covers the hard first letters: small ones file under the capital, Ä is a letter apart from
    // A, and the thumb with its skin tone is two code points but one grapheme.
    const ContactList contacts { ContactRef(person("1", "anna")), ContactRef(person("2", "bob")),
                                 ContactRef(person("3", "Bea")), ContactRef(person("4", "Ärne")),
                                 ContactRef(person("5", QStringLiteral("👍🏽 thumbs"))) };
    const SeparatedContacts separated = separateContacts(contacts);
    QStringList letters;
    for (const SeparatorItem &item : separated.separators)
        letters << item.letter;
    EXPECT_EQ(letters, QStringList({ "A", "B", QStringLiteral("Ä"), QStringLiteral("👍🏽") }));
    // Five contacts and four letter bars: A, anna, B, bob, Bea, Ä, Ärne, 👍🏽, thumbs.
    EXPECT_EQ(separated.entries.size(), 9u);
    // Letter 1 is B, whose bar has index 2; the expected 3 is the index of bob, the first contact
    // under it.
    EXPECT_EQ(positionOfLetter(separated, 1), 3);
    EXPECT_EQ(positionOfLetter(separated, 4), std::nullopt);
    EXPECT_EQ(positionOfLetter(separated, -1), std::nullopt);

    struct Case
    {
        QString search;
        QStringList keys;
    };
    // For "b" the bar of B stays with bob and Bea, and contact 5 follows because "thumbs" contains
    // a b; the bars of other letters go. Two letters drop the bars, which leaves bob alone.
    const Case cases[] = {
        // One letter keeps the separator of that letter.
        { "b", { "null:B", "2", "3", "5" } },
        { "bo", { "2" } },
    };
    for (const Case &c : cases) {
        QStringList keys;
        for (const ContactRow &row : contactRowsOf(contacts, c.search))
            keys << row.key;
        EXPECT_EQ(keys, c.keys) << c.search.toStdString();
    }
    // A contact right after a letter bar has no divider; one after another contact has.
    const std::vector<ContactRow> rows = contactRowsOf(contacts, QString());
    EXPECT_FALSE(rows[3].divider);
    EXPECT_TRUE(rows[4].divider);
}

// Runs connectors against the store of the base fixture. The navigator is a member, so it outlives
// the connectors, which are given its address and which the tests hold as locals.
class ChatsConnectorTest : public test::StoreFixture
{
protected:
    // Builds a connector on the present state, so setState() has to come first. Calling it again
    // replaces both model testers, so two connectors are not watched at the same time.
    std::unique_ptr<ChatsConnector> connector(RecordingDispatch dispatch = {})
    {
        auto made = std::make_unique<ChatsConnector>(&store, connectContactListActions(dispatch),
                                                     &nested, nullptr, nullptr);
        // Watches the model's signals and ends the program on a broken promise, such as an insert
        // signal that does not fit the rows; a test that changes a list thus checks this as well.
        tester = std::make_unique<QAbstractItemModelTester>(
            made->chats(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        contactsTester = std::make_unique<QAbstractItemModelTester>(
            made->contacts(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return made;
    }
    // A change the views see (setState does not notify), once the lists were built at the end
    // of the turn.
    void change(AppState next)
    {
        store.dispatch(test::ReplaceStateReducer({ .replacement = std::move(next) }));
        // The lists are rebuilt in a posted event, so without this a test would read the rows from
        // before the change.
        QCoreApplication::sendPostedEvents();
    }
    static QStringList ids(const ChatsConnector &c)
    {
        QStringList ids;
        for (const ChatTile &tile : c.chatsModel().rows())
            ids << tile.serverId;
        return ids;
    }

    Navigator nested;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<QAbstractItemModelTester> contactsTester;
};

TEST_F(ChatsConnectorTest, StartsOnChatsWithContactsElseOnContacts)
{
    // The first tab is chosen when the connector is made, so each half builds its own after
    // setting the state. 0 is Contacts, 1 is Chats.
    setState(stateWith({}));
    EXPECT_EQ(connector()->selectedTab(), 0);
    setState(stateWith({ person("ann", "Ann") }));
    EXPECT_EQ(connector()->selectedTab(), 1);
}

TEST_F(ChatsConnectorTest, ChannelsEntryBySettingsAndSearchByAlias)
{
    ContactState channels = person(ContactListState::kChannelMetaContact, "Channels");
    channels.type = ContactType::META;
    ContactState nameless = person("anon", "");
    struct Case
    {
        bool show;
        bool parental;
        bool listed;
    };
    // Runs the four combinations of the two settings; the entry is listed for one of them,
    // switched on and with the parental code off.
    for (const Case c : { Case { true, false, true }, Case { true, true, false },
                          Case { false, false, false }, Case { false, true, false } }) {
        AppState state = stateWith({ person("ann", "Ann", 3), channels, nameless });
        state.settings.data = {
            { "showChannelMetaContact", { .key = "showChannelMetaContact", .value = c.show } },
            { "useParentControlCode", { .key = "useParentControlCode", .value = c.parental } },
        };
        setState(state);
        EXPECT_EQ(ids(*connector()).contains(ContactListState::kChannelMetaContact), c.listed)
            << c.show << c.parental;
    }
    // Built on the state of the last round, in which the channels entry is hidden, so it does not
    // turn up in the search results.
    auto chats = connector();
    chats->setSearchText("ANN");
    // The search ignores case. The contact without an alias stays in the results, even for "zz",
    // which matches no alias.
    EXPECT_EQ(ids(*chats), QStringList({ "ann", "anon" }));
    chats->setSearchText("zz");
    EXPECT_EQ(ids(*chats), QStringList({ "anon" }));
}

TEST_F(ChatsConnectorTest, SearchReachesTheStoreOnce200msAfterTheLastKey)
{
    setState(stateWith({ person("ann", "Ann") }));
    auto chats = connector();
    // Five keys at 50 ms take 250 ms in all, longer than the delay. The store is still empty after
    // them because each key starts the 200 ms again; a timer started by the first key alone would
    // have fired.
    for (const char *text : { "a", "an", "ann", "anna", "annab" }) {
        chats->setSearchText(text);
        clock.advance(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(store.state().common.globalSearchString.isEmpty());
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(store.state().common.globalSearchString, "annab");
    chats->setSearchText("");
    chats->escapeSearch();
    EXPECT_FALSE(chats->searchMode());
}

TEST_F(ChatsConnectorTest, TapsDispatchAndSteerTheRightPane)
{
    // Keeps name and argument in the route, so that the test can read from the top of the
    // navigator what a tap opened.
    nested.setRouteFactory([](const QString &name, std::any argument) -> std::optional<Route> {
        Route route;
        route.name = name;
        route.argument = std::move(argument);
        return route;
    });
    nested.pushNamed("/idleScreen");
    ContactState invited = withType(person("inv", "Inv"), ContactType::INVITE_RECEIVED);
    setState(stateWith({ person("ann", "Ann"), invited }));
    RecordingDispatch dispatch;
    auto chats = connector(dispatch);
    chats->tapChat("ann");
    ASSERT_TRUE(dispatch.last<SelectContactAction>());
    EXPECT_EQ(dispatch.last<SelectContactAction>()->contact.serverId, "ann");
    chats->tapChat("inv");
    EXPECT_EQ(nested.top()->name, "/contactProfile");
    EXPECT_EQ(std::any_cast<ProfileParams>(nested.top()->argument).contact.serverId, "inv");
    // The Chats tab takes the right pane back to the idle screen.
    chats->selectTab(1);
    EXPECT_EQ(nested.top()->name, "/idleScreen");
    chats->runMenu("ann", true, int(MenuCommand::Pin));
    EXPECT_TRUE(dispatch.last<TogglePinChatsAction>());
    chats->runMenu("inv", true, int(MenuCommand::Accept));
    EXPECT_TRUE(dispatch.last<AcceptInvitesAction>());
}

// The open chat lifted from place 3 to the top brings the list to its top; a change that keeps
// its place leaves the list where it is.
TEST_F(ChatsConnectorTest, OpenChatKeptInViewByRows)
{
    nested.setRouteFactory([](const QString &name, std::any) -> std::optional<Route> {
        Route route;
        route.name = name;
        return route;
    });
    nested.pushNamed("/conversation");
    AppState state = stateWith(
        { person("a", "A", 40), person("b", "B", 30), person("c", "C", 20), person("d", "D", 10) });
    state.contactList.selectedContact = state.contactList.findById(QStringLiteral("d"));
    setState(state);
    auto chats = connector();
    QSignalSpy kept(chats.get(), &ChatsConnector::keepInView);
    // The last activity orders the chats: 40, 30, 20, 10 puts d at index 3.
    ASSERT_EQ(chats->chatsModel().indexOf("d"), 3);
    EXPECT_TRUE(chats->chatsModel().rows()[3].selected);

    AppState renamed = store.state();
    // Changes a copy and puts it back as a new reference, leaving the contact in the store's
    // present state alone.
    ContactState b = **renamed.contactList.findById(QStringLiteral("b"));
    b.alias = "Bee";
    renamed.contactList.replaceContact(ContactRef(b));
    change(renamed);
    // b keeps its activity and thus its place, so d does not move and no scrolling is asked for.
    EXPECT_EQ(kept.count(), 0);

    AppState lifted = store.state();
    ContactState d = **lifted.contactList.findById(QStringLiteral("d"));
    // 50 is above the 40 of a, so d moves from index 3 to 0.
    d.lastActivityTime = 50;
    QList<ContactRef> all;
    for (const ContactRef &c : lifted.contactList.allContacts())
        all << (c->serverId == "d" ? ContactRef(d) : c);
    lifted.contactList = lifted.contactList.withAllContacts(ContactList::fromRange(all));
    change(lifted);
    ASSERT_EQ(kept.count(), 1);
    EXPECT_EQ(kept.first().first().toInt(), 0);
}

// A thousand random changes of the store, each checked against a model built afresh, without a
// reset of the model.
TEST_F(ChatsConnectorTest, RandomChangesMatchAFreshBuildWithoutReset)
{
    // A fixed seed repeats the same changes on each run, so a failing step can be reached again.
    QRandomGenerator random(41);
    QList<ContactState> contacts;
    for (int i = 0; i < 40; ++i)
        contacts << person(QString::number(i), QStringLiteral("c%1").arg(i), i, i % 7 == 0);
    setState(stateWith(contacts));
    auto chats = connector();
    // Set up after the first fill, so just resets caused by the changes below count.
    QSignalSpy resets(chats->chats(), &QAbstractItemModel::modelAboutToBeReset);
    int next = 40;
    for (int step = 0; step < 1000; ++step) {
        QList<ContactRef> all;
        for (const ContactRef &c : store.state().contactList.allContacts())
            all << c;
        // bounded() needs a limit above zero, hence the 0 for an empty list; the cases that use
        // the index check for an empty list first.
        const int at = all.isEmpty() ? 0 : int(random.bounded(qsizetype(all.size())));
        switch (random.bounded(5)) {
        case 0: { // a message arrives
            if (all.isEmpty())
                break;
            ContactState c = *all[at];
            c.lastMsg = lastMessage(c.serverId, QStringLiteral("text %1").arg(step));
            c.unreadCount += 1;
            // Later steps get a later time, above the 0 to 39 of the start, so the chat tends to
            // rise; added chats with a time up to 1999 can still stand above it.
            c.lastActivityTime = 1000 + step;
            all[at] = ContactRef(c);
            break;
        }
        case 1: // a chat is added
            all << ContactRef(person(QString::number(next), QStringLiteral("c%1").arg(next),
                                     random.bounded(2000)));
            // Counts on even if chats are removed, so an id is not used twice and rows keep
            // distinct keys.
            ++next;
            break;
        case 2: // a chat is removed
            if (!all.isEmpty())
                all.removeAt(at);
            break;
        case 3: { // renamed
            if (all.isEmpty())
                break;
            ContactState c = *all[at];
            c.alias = QStringLiteral("r%1").arg(step);
            all[at] = ContactRef(c);
            break;
        }
        default: { // read
            if (all.isEmpty())
                break;
            ContactState c = *all[at];
            c.unreadCount = 0;
            all[at] = ContactRef(c);
            break;
        }
        }
        AppState changed = store.state();
        changed.contactList = changed.contactList.withAllContacts(ContactList::fromRange(all));
        change(changed);
        // Compares the rows kept up by small changes with rows computed from the whole state, and
        // stops at the first difference, where the step tells which change caused it.
        ASSERT_EQ(chats->chatsModel().rows(), chatTilesOf(store.state(), QString(), false))
            << "after step " << step;
        ASSERT_EQ(chats->contactsModel().rows(),
                  contactRowsOf(store.state().contactList.contacts, QString()))
            << "after step " << step;
    }
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(ChatsConnectorTest, BlackListSelectsAndUnblocksTogether)
{
    AppState state = stateWith({});
    ContactState withPersonal = withType(person("s1", "One"), ContactType::BLOCKED);
    // With a personal id the row goes by that, p1; the second contact has none and goes by its
    // server id, s2.
    withPersonal.personalId = QStringLiteral("p1");
    ContactState bare = withType(person("s2", "Two"), ContactType::BLOCKED);
    state.contactList.blocked = ContactList { ContactRef(withPersonal), ContactRef(bare) };
    setState(state);

    // Receives the callback that ends the refresh, so the test decides when loading is over and
    // can look at the list before that.
    std::function<void()> refreshed;
    RecordingDispatch dispatch;
    BlackListConnector list(&store, connectBlackListActions(dispatch),
                            [&refreshed](std::function<void()> done) { refreshed = done; });
    QAbstractItemModelTester rowsTester(list.blocked(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_TRUE(list.loading());
    ASSERT_TRUE(refreshed);
    refreshed();
    EXPECT_FALSE(list.loading());
    EXPECT_FALSE(list.canUnblock());
    ASSERT_EQ(list.rows().rows().size(), 2u);
    EXPECT_EQ(list.rows().rows()[0].serverId, "p1");
    EXPECT_EQ(list.rows().rows()[1].serverId, "s2");

    list.toggle("p1");
    list.toggle("s2");
    EXPECT_TRUE(list.canUnblock());
    list.unblock();
    const auto *sent = dispatch.last<ToggleBlockContactsAction>();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->contacts.size(), 2);
    EXPECT_TRUE(list.unblocking());
    // A toggle while the unblocking runs is ignored: p1 was selected, and would be deselected
    // otherwise.
    list.toggle("p1");
    EXPECT_TRUE(list.rows().rows()[0].selected);
    // Plays the end of the action, which ends the unblocking and clears the selection.
    sent->onComplete();
    EXPECT_FALSE(list.unblocking());
    EXPECT_FALSE(list.rows().rows()[0].selected);
    EXPECT_FALSE(list.canUnblock());
}

TEST(GroupCreatorTest, CandidatesBySortAndFilter)
{
    const QList<ContactRef> persons { ContactRef(person("1", "Zed", 5)),
                                      ContactRef(person("2", "anna", 0)),
                                      ContactRef(person("3", "Bob", 9)) };
    const auto idsOf = [](const QList<ContactRef> &list) {
        QStringList ids;
        for (const ContactRef &c : list)
            ids << c->serverId;
        return ids;
    };
    // By name without regard to case: anna, Bob, Zed. With true the latest activity comes first:
    // 9, 5, 0.
    EXPECT_EQ(idsOf(groupCandidates(persons, false, QString())), QStringList({ "2", "3", "1" }));
    EXPECT_EQ(idsOf(groupCandidates(persons, true, QString())), QStringList({ "3", "1", "2" }));
    EXPECT_EQ(idsOf(groupCandidates(persons, false, "ANN")), QStringList({ "2" }));
}

TEST(FaqTest, QuestionsByPriorityInTheLanguageOneOpenAtATime)
{
    // Listed out of order by priority, the last field, and with uneven translations: b has no
    // German text and falls back to English, not to its French one; c has both, and German wins.
    FAQuestion a { "a", { { "en", "Q3" } }, { { "en", "A3" } }, 3 };
    FAQuestion b { "b", { { "en", "Q1" }, { "fr", "Q1fr" } }, { { "en", "A1" } }, 1 };
    FAQuestion c { "c", { { "de", "F2" }, { "en", "Q2" } }, { { "en", "A2" } }, 2 };
    // The loader ends without suspending, so the questions are there as soon as the connector is
    // made and no event loop is needed.
    FaqConnector faq(
        nullptr,
        [a, b, c]() -> QCoro::Task<std::optional<QList<FAQuestion>>> {
            co_return QList<FAQuestion> { a, b, c };
        },
        "de", nullptr);
    ASSERT_TRUE(faq.loaded());
    QStringList questions;
    for (const QVariant &item : faq.items())
        questions << item.toMap().value("question").toString();
    EXPECT_EQ(questions, QStringList({ "Q1", "F2", "Q3" }));
    // At most one question is open: opening 2 closes 1, and a second toggle of 2 leaves none,
    // shown as -1.
    faq.toggle(1);
    EXPECT_EQ(faq.expandedIndex(), 1);
    faq.toggle(2);
    EXPECT_EQ(faq.expandedIndex(), 2);
    faq.toggle(2);
    EXPECT_EQ(faq.expandedIndex(), -1);

    FaqConnector failed(
        nullptr, []() -> QCoro::Task<std::optional<QList<FAQuestion>>> { co_return std::nullopt; },
        "en", nullptr);
    // A failed load counts as loaded with no items, so a view can tell it from one still running.
    EXPECT_TRUE(failed.loaded());
    EXPECT_TRUE(failed.items().isEmpty());
}

TEST(ContactDialogsTest, AddContactInvitesTrimmedAndOffersTheKnownProfile)
{
    RecordingDispatch dispatch;
    Navigator nested;
    nested.setRouteFactory([](const QString &name, std::any) -> std::optional<Route> {
        Route route;
        route.name = name;
        return route;
    });
    AddContactDialogState dialog(connectContactListActions(dispatch), &nested);
    EXPECT_FALSE(dialog.canPress());
    dialog.setText("   ");
    EXPECT_FALSE(dialog.canPress());
    // next() itself refuses a blank text, so the guard does not rest on the button's state.
    dialog.next();
    EXPECT_TRUE(dispatch.log->empty());

    dialog.setText("  my-personal-id ");
    dialog.next();
    const auto *invite = dispatch.last<InviteContactAction>();
    ASSERT_TRUE(invite);
    EXPECT_EQ(invite->id, "my-personal-id");
    // The own id: found without a contact, so Go to profile opens the own profile.
    invite->onFoundExistent(std::nullopt);
    EXPECT_TRUE(dialog.found());
    EXPECT_EQ(dialog.nextLabel(), S::goToProfile());
    // One letter less is another id, so the profile found for the old one no longer counts and the
    // button invites again.
    dialog.setText("my-personal-i");
    EXPECT_FALSE(dialog.found());
    EXPECT_EQ(dialog.nextLabel(), S::inviteButton());
    dialog.next();
    // Puts the dialog back in the found state, in which next() closes it and opens a profile
    // instead of sending another invitation.
    dispatch.last<InviteContactAction>()->onFoundExistent(std::nullopt);
    QSignalSpy closed(&dialog, &DialogState::closeRequested);
    dialog.next();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(nested.top()->name, "/userProfile");
}

TEST(ContactDialogsTest, BlockInviteClosesAtOnce)
{
    RecordingDispatch dispatch;
    BlockInviteDialogState dialog(connectContactListActions(dispatch),
                                  withType(person("inv", "Inv"), ContactType::INVITE_RECEIVED));
    QSignalSpy closed(&dialog, &DialogState::closeRequested);
    // Sends the action and closes without waiting for its result; the recorder calls no callback,
    // so a dialog that waited would stay open.
    dialog.block();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(dispatch.last<BlockInvitesAction>()->receivers.first().serverId, "inv");
    // A button pressed after the dialog has asked to close must not ask a second time.
    dialog.reject();
    EXPECT_EQ(closed.count(), 1);
}

} // namespace
} // namespace vx
