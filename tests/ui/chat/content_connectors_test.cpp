// The connectors of the message contents over a real store, headless: the call record's
// call-back, and the channel and contact link cards with their fetches and menus.
#include "content_fixture.h"
#include "l10n/s.h"
#include "redux_fixture.h"
#include "ui/connectors/link_content_connectors.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

// Runs the content connectors over a real store, with a recorder for their actions and a loader
// whose answers each test sets.
class ContentConnectorTest : public StoreFixture
{
protected:
    // Built on first use and then kept for the rest of the test. Cards made in one test therefore
    // share one object, which is what lets a test see that the channels are loaded once and not
    // once per card.
    MessageContents &contents()
    {
        if (!_contents)
            _contents = std::make_unique<MessageContents>(&store, actions, loader, QString());
        return *_contents;
    }
    // Takes the titles out of the menu entries, which are maps. An empty menu gives an empty list.
    static QStringList titlesOf(const QVariantList &entries)
    {
        QStringList titles;
        for (const QVariant &e : entries)
            titles << e.toMap().value("title").toString();
        return titles;
    }
    // Builds a state with the given contacts and open chat. The user has a personal id besides the
    // server id, since a contact link may name the user by either. Without a limit the default
    // remote config is left alone.
    AppState stateWith(QList<ContactState> contacts, std::optional<ContactState> selected,
                       std::optional<int> limit = std::nullopt)
    {
        AppState state;
        state.user = ownUser();
        state.user.personalId = QStringLiteral("ME-1");
        state.contactList = contactsWith(contacts, selected);
        if (limit) {
            // The config is held in a shared wrapper, so it is copied out, changed and wrapped
            // again.
            Config config = *state.common.remoteConfig;
            Rtc rtc;
            rtc.advancedCallMembersLimit = *limit;
            config.rtc = rtc;
            state.common.remoteConfig = Shared<Config>(config);
        }
        return state;
    }

    std::shared_ptr<RecordingContentActions> actions = std::make_shared<RecordingContentActions>();
    std::shared_ptr<FakeLinkLoader> loader = std::make_shared<FakeLinkLoader>();
    // Declared last and so destroyed first, while the actions, the loader and the store of the
    // base class still exist.
    std::unique_ptr<MessageContents> _contents;
};

// Checks for each case that the menu and the call agree: an entry goes with exactly one call, and
// no entry goes with none. The group cases fit a limit that counts the user too. Without a
// configured limit, 9 others can be called and 10 cannot. A limit of 11 lets 10 others through,
// and a limit of 9 stops 9 others.
TEST_F(ContentConnectorTest, TheCallBackByChatAndMembers)
{
    ContactState person = chatContact("bob", ContactType::PERSON);
    ContactState blocked = chatContact("bob", ContactType::BLOCKED);
    // The own user and 9 or 10 others; m1 is a contact, the others only ids.
    ContactState nine = chatContact("g9", ContactType::GROUP, membersOf(10));
    ContactState ten = chatContact("g10", ContactType::GROUP, membersOf(11));
    // The user is the one member, so nobody is left to call.
    ContactState alone = chatContact("g0", ContactType::GROUP, membersOf(1));
    ContactState invitation = chatContact("inv", ContactType::INVITE_RECEIVED);
    ContactState m1 = chatContact("m1", ContactType::PERSON);
    m1.alias = QStringLiteral("Member One");
    struct Case
    {
        const char *name;
        ContactState chat;
        QString callType;
        std::optional<int> limit;
        // The menu's entry title, empty for no menu; and the call it starts.
        QString entry;
        QString call;
    };
    // The user's own id is missing here because the call goes to the others.
    const QString nineMembers
        = QStringList({ "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9" }).join(',');
    // The recorded line ends in the chat id for a group and in "-" for a person. A screen share
    // cannot be repeated as such, so its entry and its call are those of a video call.
    const Case cases[] = {
        { "person, audio", person, "AUDIO", {}, S::mediaMessageMarkCall(), "call bob AUDIO -" },
        { "person, video",
          person,
          "VIDEO",
          {},
          S::mediaMessageMarkVideoCall(),
          "call bob VIDEO -" },
        { "a screen share calls back with video",
          person,
          "SCREEN_SHARE",
          {},
          S::mediaMessageMarkVideoCall(),
          "call bob VIDEO -" },
        { "blocked", blocked, "AUDIO", {}, "", "" },
        { "9 members besides the user",
          nine,
          "AUDIO",
          {},
          S::mediaMessageMarkCall(),
          "call " + nineMembers + " AUDIO g9" },
        { "10 members besides the user", ten, "AUDIO", {}, "", "" },
        { "10 members under a limit of 11", ten, "VIDEO", 11, S::mediaMessageMarkVideoCall(),
          "call m1,m2,m3,m4,m5,m6,m7,m8,m9,m10 VIDEO g10" },
        { "9 members under a limit of 9", nine, "AUDIO", 9, "", "" },
        { "a group with no one else", alone, "AUDIO", {}, "", "" },
        { "an invitation", invitation, "AUDIO", {}, "", "" },
    };
    for (const Case &c : cases) {
        // One contents object serves all rounds while the state under it is replaced, so a chat or
        // limit remembered from an earlier round would show as a wrong entry.
        setState(stateWith({ c.chat, m1 }, c.chat, c.limit));
        actions->calls.clear();
        const QVariantList entries = contents().callBackEntries(c.callType);
        EXPECT_EQ(titlesOf(entries), c.entry.isEmpty() ? QStringList() : QStringList { c.entry })
            << c.name;
        // Called even when there is no menu, because callBack must refuse by itself and not rely
        // on a hidden entry.
        contents().callBack(c.callType);
        EXPECT_EQ(actions->calls, c.call.isEmpty() ? QStringList() : QStringList { c.call })
            << c.name;
    }
    // No chat open: nothing to call.
    setState(stateWith({ person }, std::nullopt));
    EXPECT_TRUE(contents().callBackEntries("AUDIO").isEmpty());
}

// Of the three members the user is dropped, m1 is found among the contacts, and "stranger" is
// known by id alone. Leaving the last one out would call fewer people than the group has, so it
// takes part as a temporary contact.
TEST_F(ContentConnectorTest, AGroupMemberOutsideTheContactsIsCalledAsAPlaceholder)
{
    const ContactState group = chatContact("g", ContactType::GROUP, { kOwnId, "m1", "stranger" });
    ContactState m1 = chatContact("m1", ContactType::PERSON);
    m1.alias = QStringLiteral("Member One");
    setState(stateWith({ group, m1 }, group));
    // Asks the rule directly on the view model, because the recorder's line holds ids and would
    // not show the alias or the type.
    const std::optional<CallBack> call
        = callBackOf(callContentViewModel(store.state()), CallType::AUDIO);
    ASSERT_TRUE(call);
    // The size must hold before the two elements are read, so this check ends the test when it
    // fails.
    ASSERT_EQ(call->contacts.size(), 2);
    EXPECT_EQ(call->contacts[0].alias, "Member One");
    EXPECT_EQ(call->contacts[1].serverId, "stranger");
    EXPECT_EQ(call->contacts[1].type, ContactType::TEMPORARY);
    EXPECT_EQ(call->chatId, "g");
}

// The menu and the call are two separate readings of the store. What was allowed when the entries
// were built is checked again when the entry runs.
TEST_F(ContentConnectorTest, TheCallBackReadsTheStoreWhenItRuns)
{
    ContactState person = chatContact("bob", ContactType::PERSON);
    setState(stateWith({ person }, person));
    ASSERT_FALSE(contents().callBackEntries("AUDIO").isEmpty());
    // Blocked while the menu was open: the call does not start.
    ContactState blocked = chatContact("bob", ContactType::BLOCKED);
    setState(stateWith({ blocked }, blocked));
    contents().callBack("AUDIO");
    EXPECT_TRUE(actions->calls.isEmpty()) << actions->calls.join('|').toStdString();
}

// A subscribed channel is answered from the store, so the card is ready at once and the loader is
// never asked.
TEST_F(ContentConnectorTest, AKnownChannelOpensAndLoadsTheChannelsOnce)
{
    AppState state = stateWith({}, std::nullopt);
    state.channelList.subscriptions = { ChannelRef(channelNamed("c1", "Daily News", "All")) };
    setState(state);
    // The caller owns the card that linkChannel returns, hence the unique_ptr.
    std::unique_ptr<LinkChannelContentConnector> card(contents().linkChannel("c1", false));
    // A second card for the same channel. The recorded calls below still hold a single
    // "loadChannels".
    std::unique_ptr<LinkChannelContentConnector> second(contents().linkChannel("c1", true));
    EXPECT_EQ(card->state(), LinkCardState::Ready);
    EXPECT_EQ(card->title(), "Daily News");
    EXPECT_EQ(card->subtitle(), "All");
    EXPECT_EQ(titlesOf(card->entries()), QStringList({ S::goToChannel() }));
    EXPECT_TRUE(loader->asked.isEmpty());
    card->openChannel();
    EXPECT_EQ(actions->calls, QStringList({ "loadChannels", "channel c1" }));
}

// The card itself does not change under parental control. The block sits in openChannel, which
// shows a toast in place of the channel.
TEST_F(ContentConnectorTest, UnderParentalControlGoToChannelOnlySaysSo)
{
    AppState state = stateWith({}, std::nullopt);
    state.channelList.subscriptions = { ChannelRef(channelNamed("c1", "Daily News")) };
    // The key stands twice, once as the key of the pair in the list and once inside the item.
    state.settings.data.append(
        { QStringLiteral("useParentControlCode"),
          SettingsItemState { .key = QStringLiteral("useParentControlCode"), .value = true } });
    setState(state);
    std::unique_ptr<LinkChannelContentConnector> card(contents().linkChannel("c1", false));
    // The card shows as always.
    EXPECT_EQ(card->state(), LinkCardState::Ready);
    // Drops the "loadChannels" that making the card has recorded, so that what is left comes from
    // openChannel.
    actions->calls.clear();
    card->openChannel();
    EXPECT_EQ(actions->calls, QStringList({ "toast " + S::accessDeniedByParentControl() }));
}

TEST_F(ContentConnectorTest, AnUnknownChannelIsFetchedAndHandedToTheStore)
{
    setState(stateWith({}, std::nullopt));
    // Without a delay the answer would be there before linkChannel returns, and the loading state
    // could not be seen.
    loader->delay = std::chrono::milliseconds(20);
    loader->channelAnswer
        = { .kind = LinkFetch<ChannelState>::Kind::Found, .value = channelNamed("c9", "Fetched") };
    std::unique_ptr<LinkChannelContentConnector> card(contents().linkChannel("c9", false));
    EXPECT_EQ(card->state(), LinkCardState::Loading);
    EXPECT_TRUE(card->entries().isEmpty());
    // Nothing to open while it loads.
    card->openChannel();
    // Runs the event loop until the delayed answer arrives. The openChannel call made before it
    // leaves no "channel c9" line behind.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->state() == LinkCardState::Ready; }));
    EXPECT_EQ(card->title(), "Fetched");
    EXPECT_EQ(loader->asked, QStringList({ "channel c9" }));
    // The fetched channel goes to the store first and its avatar is asked for after that. The
    // recorder does not really add the channel, so the card is showing the answer it was given.
    EXPECT_EQ(actions->calls, QStringList({ "loadChannels", "addChannel c9", "avatar c9" }));
}

// A channel that does not exist and a fetch that failed look the same to the user: same state,
// same title, no entries.
TEST_F(ContentConnectorTest, AChannelFetchThatFailsShowsTheErrorLine)
{
    setState(stateWith({}, std::nullopt));
    for (const auto kind :
         { LinkFetch<ChannelState>::Kind::NotFound, LinkFetch<ChannelState>::Kind::Failed }) {
        // No delay is set, so the fetch ends while the card is being made and the state can be
        // checked on the next line.
        loader->channelAnswer = { .kind = kind };
        std::unique_ptr<LinkChannelContentConnector> card(contents().linkChannel("gone", false));
        EXPECT_EQ(card->state(), LinkCardState::Failed);
        EXPECT_EQ(card->title(), S::channelNotFound());
        EXPECT_TRUE(card->entries().isEmpty());
    }
    // Nothing reached the store.
    EXPECT_EQ(actions->calls, QStringList({ "loadChannels" }));
}

// Walks through the contact types a link can name when the store already knows the contact. The
// status line and the entries depend on the type. A person can be written to, a temporary contact
// can be invited, and the others offer just the profile.
TEST_F(ContentConnectorTest, ContactCardsByWhoTheLinkNames)
{
    ContactState bob = chatContact("bob", ContactType::PERSON);
    bob.alias = QStringLiteral("Bob Stone");
    ContactState group = chatContact("grp", ContactType::GROUP);
    ContactState sent = chatContact("sent", ContactType::INVITE_SENT);
    ContactState received = chatContact("recv", ContactType::INVITE_RECEIVED);
    ContactState blocked = chatContact("blk", ContactType::BLOCKED);
    ContactState temporary = chatContact("tmp", ContactType::TEMPORARY);
    setState(stateWith({ bob, group, sent, received, blocked, temporary }, bob));
    struct Case
    {
        const char *name;
        QString id;
        bool itsMe;
        QString title;
        QString status;
        QStringList entries;
        // What the first entry does.
        QString first;
    };
    const QString profile = S::profileButton();
    // The first case uses the personal id of the user, the others the server id of a contact. A
    // blocked contact still counts as already added, yet has no entry for its chat.
    const Case cases[] = {
        { "the own personal id", "ME-1", true, "Me", S::itsYou(), {}, "" },
        { "a person",
          "bob",
          false,
          "Bob Stone",
          S::contactAlreadyAdded(),
          { S::goToChat(), profile },
          "chat bob" },
        { "a group", "grp", false, "Chat grp", "", { profile }, "profile grp" },
        { "an invitation sent",
          "sent",
          false,
          "Chat sent",
          S::groupChatStatusInvited(),
          { profile },
          "profile sent" },
        { "an invitation received",
          "recv",
          false,
          "Chat recv",
          S::incomingInviteMessage(),
          { profile },
          "profile recv" },
        { "a blocked contact",
          "blk",
          false,
          "Chat blk",
          S::contactAlreadyAdded(),
          { profile },
          "profile blk" },
        { "a temporary contact",
          "tmp",
          false,
          "Chat tmp",
          S::unknownContact(),
          { S::inviteButton(), profile },
          "invite tmp" },
    };
    for (const Case &c : cases) {
        std::unique_ptr<LinkContactContentConnector> card(contents().linkContact(c.id, false));
        EXPECT_EQ(card->state(), LinkCardState::Ready) << c.name;
        EXPECT_EQ(card->itsMe(), c.itsMe) << c.name;
        EXPECT_EQ(card->title(), c.title) << c.name;
        EXPECT_EQ(card->statusText(), c.status) << c.name;
        EXPECT_EQ(titlesOf(card->entries()), c.entries) << c.name;
        // Cleared after the card is made, so that the list holds the effect of the entry alone.
        actions->calls.clear();
        // Each entry carries the number of its action, and that number, not the position in the
        // menu, is what runEntry takes. The user's own card has no entries, and running action 0
        // on it must do nothing.
        if (!card->entries().isEmpty())
            card->runEntry(card->entries().first().toMap().value("action").toInt());
        else
            card->runEntry(0);
        EXPECT_EQ(actions->calls, c.first.isEmpty() ? QStringList() : QStringList { c.first })
            << c.name;
    }
    // All of these were found in the store or recognized as the user, so no request was made.
    EXPECT_TRUE(loader->asked.isEmpty()) << loader->asked.join('|').toStdString();
}

// With the personal id gone, the link is recognized by the server id. Otherwise the card would
// treat the user as a stranger and offer an invitation.
TEST_F(ContentConnectorTest, TheOwnServerIdCountsWithoutAPersonalId)
{
    AppState state = stateWith({}, std::nullopt);
    state.user.personalId.reset();
    setState(state);
    std::unique_ptr<LinkContactContentConnector> card(contents().linkContact(kOwnId, false));
    EXPECT_TRUE(card->itsMe());
    EXPECT_TRUE(card->entries().isEmpty());
}

TEST_F(ContentConnectorTest, AnUnknownUserIsFetchedAsTemporaryAndInvited)
{
    setState(stateWith({}, std::nullopt));
    // The answer says PERSON, but it is someone the user has not added. The recorded line shows
    // that the type is changed to TEMPORARY before the contact is handed to the store.
    ContactState zed = chatContact("zed", ContactType::PERSON);
    zed.alias = QStringLiteral("Zed");
    loader->delay = std::chrono::milliseconds(20);
    loader->contactAnswer = { .kind = LinkFetch<ContactState>::Kind::Found, .value = zed };
    std::unique_ptr<LinkContactContentConnector> card(contents().linkContact("zed", false));
    EXPECT_EQ(card->state(), LinkCardState::Loading);
    EXPECT_TRUE(card->entries().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->state() == LinkCardState::Ready; }));
    // The service's answer becomes a temporary contact of the store.
    EXPECT_EQ(actions->calls, QStringList({ "addContact zed TEMPORARY" }));
    EXPECT_EQ(card->statusText(), S::unknownContact());
    EXPECT_EQ(titlesOf(card->entries()), QStringList({ S::inviteButton(), S::profileButton() }));
    actions->calls.clear();
    // Action 0 is the card's main action, here the invitation, and action 1 opens the profile.
    // Both work although the recorder has put nobody in the store, so they use the contact that
    // was fetched.
    card->runEntry(0);
    card->runEntry(1);
    EXPECT_EQ(actions->calls, QStringList({ "invite zed", "profile zed" }));
}

// As with channels, both kinds of failure give one error line. A failed card has nobody to act on,
// so running an action on it changes nothing, and no contact is added.
TEST_F(ContentConnectorTest, AUserFetchThatFailsShowsTheErrorLine)
{
    setState(stateWith({}, std::nullopt));
    for (const auto kind :
         { LinkFetch<ContactState>::Kind::NotFound, LinkFetch<ContactState>::Kind::Failed }) {
        loader->contactAnswer = { .kind = kind };
        std::unique_ptr<LinkContactContentConnector> card(contents().linkContact("nobody", false));
        EXPECT_EQ(card->state(), LinkCardState::Failed);
        EXPECT_EQ(card->title(), S::userNotFound());
        EXPECT_TRUE(card->entries().isEmpty());
        card->runEntry(0);
    }
    EXPECT_TRUE(actions->calls.isEmpty()) << actions->calls.join('|').toStdString();
}

// The answer may arrive after the message with its card has left the screen. It must then neither
// reach the deleted card nor add a contact.
TEST_F(ContentConnectorTest, ACardGoneBeforeItsAnswerIsLeftAlone)
{
    setState(stateWith({}, std::nullopt));
    loader->delay = std::chrono::milliseconds(20);
    loader->contactAnswer = { .kind = LinkFetch<ContactState>::Kind::Found,
                              .value = chatContact("zed", ContactType::PERSON) };
    delete contents().linkContact("zed", false);
    // Waits 60 ms against a delay of 20 ms, with the event loop running, so the answer comes due
    // within the test.
    QTest::qWait(60);
    EXPECT_TRUE(actions->calls.isEmpty());
}

// Checks the rules without a store or a card. The first two strings are empty where the type has
// no main action, and the last one is the status line.
TEST(ContactCardRules, TheTableOfTypes)
{
    struct Case
    {
        std::optional<ContactType> type;
        bool itsMe;
        ContactCardRules expected;
    };
    // The last case has the type PERSON but is the user. Being the user wins over the type: no
    // action, and a false where the other cases have true.
    const Case cases[] = {
        { ContactType::PERSON,
          false,
          { "message_20", S::goToChat(), true, S::contactAlreadyAdded() } },
        { ContactType::TEMPORARY,
          false,
          { "add_contact_20", S::inviteButton(), true, S::unknownContact() } },
        { ContactType::BLOCKED, false, { "", "", true, S::contactAlreadyAdded() } },
        { ContactType::INVITE_SENT, false, { "", "", true, S::groupChatStatusInvited() } },
        { ContactType::INVITE_RECEIVED, false, { "", "", true, S::incomingInviteMessage() } },
        { ContactType::GROUP, false, { "", "", true, "" } },
        { ContactType::PERSON, true, { "", "", false, S::itsYou() } },
    };
    for (const Case &c : cases) {
        ContactState contact;
        contact.serverId = QStringLiteral("x");
        contact.type = c.type;
        EXPECT_EQ(contactCardRules(contact, c.itsMe), c.expected)
            << (c.type ? enumText(*c.type).toStdString() : "none") << " " << c.itsMe;
    }
    // Without a contact there are no rules to show, but there is still an action: an unknown id
    // can be invited, unless it is the user's own.
    EXPECT_EQ(contactCardRules(std::nullopt, false), ContactCardRules {});
    EXPECT_EQ(contactLinkAction(std::nullopt, false), ContactLinkAction::Invite);
    EXPECT_EQ(contactLinkAction(std::nullopt, true), ContactLinkAction::None);
}

// The service's loader ends every fetch with an outcome: without an HTTP client, and for ids
// that are no path segment, a failure rather than an exception.
TEST(ServiceLinkLoader, FailsInsteadOfThrowing)
{
    // This is the real loader of the service, not the one from the fixture.
    const std::shared_ptr<LinkContentLoader> loader = serviceLinkContentLoader();
    // "c1" is a usable id and fails for want of a client. The other three would change the path if
    // they were put into it as they are.
    for (const char *id : { "c1", ".", "..", "a/b" }) {
        QCoro::Task<LinkFetch<ChannelState>> channel = loader->channel(QString::fromLatin1(id));
        // waitFor runs an event loop until the task ends and passes on an exception thrown in it,
        // so a loader that throws would fail the test here.
        EXPECT_EQ(QCoro::waitFor(channel).kind, LinkFetch<ChannelState>::Kind::Failed) << id;
        QCoro::Task<LinkFetch<ContactState>> contact = loader->contact(QString::fromLatin1(id));
        EXPECT_EQ(QCoro::waitFor(contact).kind, LinkFetch<ContactState>::Kind::Failed) << id;
    }
}

} // namespace
} // namespace vx
