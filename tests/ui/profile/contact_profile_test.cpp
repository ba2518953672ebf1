/*
 * Drives the contact profile through its connector, with a store and a navigator in place and each
 * outgoing call written to a log as text. The fixture fills the store, pushes a conversation route
 * and a profile route, builds the connector on that route's id and then marks the length of the
 * log, so a test can compare what came after opening. Edits go in through the profile state and
 * its header, and leaving the route is what brings out the saves. Dialogs are stood in for by a
 * recorder, while held calls and kept completion callbacks let a test decide when outside work
 * ends.
 */
#include "profile_test_support.h"
#include "redux_fixture.h"
#include "ui/connectors/profile_connectors.h"
#include "ui/connectors/screen_factory.h"
#include "ui/dialogs/wheel_picker.h"
#include "utils/async_event.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx {

namespace {

using test::anyRoute;

// The text goes into the expected log lines. Kinds other than the three named here share "other",
// so a tab that asks for one of them fails the comparison instead of passing unnoticed.
QString typeName(MessageType type)
{
    switch (type) {
    case MessageType::MEDIA:
        return QStringLiteral("MEDIA");
    case MessageType::VOICE:
        return QStringLiteral("VOICE");
    case MessageType::FILE:
        return QStringLiteral("FILE");
    default:
        return QStringLiteral("other");
    }
}

// Every call the profile made, in order, as "member(arguments)".
struct Calls
{
    // Actions and callbacks write to the same list, so the order between the two groups is kept as
    // well. Tests compare it with whole lists, which makes an extra call fail just like a missing
    // one.
    QStringList log;
    // While set, the awaited members do not complete until released.
    bool holdAwaited = false;
    // Events of calls still waiting. Each is shared between this list and the suspended coroutine,
    // so it lives on when release() empties the list.
    QList<std::shared_ptr<AsyncEvent>> held;

    // Finishes without suspending unless holdAwaited is set. The members that use it log first and
    // wait afterwards, so a held call can already be seen in the log.
    QCoro::Task<> awaited()
    {
        if (!holdAwaited)
            co_return;
        auto event = std::make_shared<AsyncEvent>();
        held.append(event);
        co_await *event;
    }
    void release()
    {
        // The list is emptied before the events complete: completing one may resume a save that
        // makes its next awaited call, which appends to held again. Such a new event waits for
        // another release().
        for (const auto &event : std::exchange(held, {}))
            event->complete();
    }

    // The lambdas keep a pointer to this object, so it must outlive whoever holds the returned
    // actions.
    ContactListActions actions()
    {
        ContactListActions a;
        a.add = [this](QString id, auto, auto) -> QCoro::Task<> {
            log.append(QStringLiteral("add(") + id + QLatin1Char(')'));
            co_return;
        };
        // Nothing captured is read after the wait. Captures live in the lambda object, and that
        // may be gone when a held call resumes, for instance after the connector was destroyed.
        a.rename = [this](QString id, QString alias) -> QCoro::Task<> {
            log.append(QStringLiteral("rename(%1,%2)").arg(id, alias));
            co_await awaited();
        };
        a.changeAvatar = [this](QString id, std::optional<QString> avatarId,
                                std::optional<QByteArray> data, bool custom) -> QCoro::Task<> {
            // A missing picture id is written as "-" and missing bytes as "none", so a removal
            // reads changeAvatar(bob,-,none,custom). All four values are put in by one arg() call,
            // so a percent sign inside one of them is not taken for a placeholder.
            log.append(QStringLiteral("changeAvatar(%1,%2,%3,%4)")
                           .arg(id, avatarId.value_or(QStringLiteral("-")),
                                data ? QString::fromLatin1(*data) : QStringLiteral("none"),
                                custom ? QStringLiteral("custom") : QStringLiteral("served")));
            co_await awaited();
        };
        // Reports nothing back by itself: the completer is kept, and the test completes it with
        // true or false to play success or failure. The list must not be empty, as the first
        // contact is logged.
        a.deleteContacts = [this](QList<ContactState> c, std::optional<BoolCompleter> completer) {
            log.append(QStringLiteral("delete(") + c.first().serverId + QLatin1Char(')'));
            lastCompleter = completer;
        };
        // Shares lastDone with toggleMute, so a later call of either one replaces the callback of
        // the earlier.
        a.toggleBlock = [this](QList<ContactState> c, std::function<void()> done) {
            log.append(QStringLiteral("toggleBlock(") + c.first().serverId + QLatin1Char(')'));
            lastDone = std::move(done);
        };
        a.toggleMute = [this](QList<ContactState> c, std::function<void()> done) {
            log.append(QStringLiteral("toggleMute(") + c.first().serverId + QLatin1Char(')'));
            lastDone = std::move(done);
        };
        // An absent duration is logged as -1, which keeps it apart from an explicit 0.
        a.clearHistory = [this](QString id, std::optional<qint64> d) {
            log.append(QStringLiteral("clearHistory(%1,%2)").arg(id).arg(d.value_or(-1)));
        };
        a.acceptInvites = [this](QList<ContactState> c, std::function<void()>) {
            log.append(QStringLiteral("acceptInvites(") + c.first().serverId + QLatin1Char(')'));
        };
        a.selectContact = [this](ContactState c, std::optional<MessageState>) {
            log.append(QStringLiteral("selectContact(") + c.serverId + QLatin1Char(')'));
        };
        a.loadContactAvatar = [this](ContactState c) {
            log.append(QStringLiteral("loadContactAvatar(") + c.serverId + QLatin1Char(')'));
        };
        return a;
    }
    // The handlers that would receive results are ignored, so a tab's load is requested but gets
    // no answer. The tests look at the request alone.
    ContactProfileCallbacks callbacks()
    {
        ContactProfileCallbacks c;
        c.loadTemporaryContact = [this](QStringList ids) {
            log.append(QStringLiteral("loadTemporaryContact(") + ids.join(QLatin1Char(','))
                       + QLatin1Char(')'));
        };
        c.actualizePersonalId = [this](QString id) {
            log.append(QStringLiteral("actualizePersonalId(") + id + QLatin1Char(')'));
        };
        // The flag is written as a number, 1 for true and 0 for false, as in
        // loadMedia(bob,MEDIA,1).
        c.loadMediaMessages = [this](QString id, MessageType type, bool quoted, auto) {
            log.append(QStringLiteral("loadMedia(%1,%2,%3)").arg(id, typeName(type)).arg(quoted));
        };
        c.loadMessagesWithLinks = [this](QString id, auto) {
            log.append(QStringLiteral("loadLinks(") + id + QLatin1Char(')'));
        };
        c.updateClearHistoryDuration = [this](QString id, std::optional<qint64> d) {
            log.append(
                QStringLiteral("updateClearHistoryDuration(%1,%2)").arg(id).arg(d.value_or(-1)));
        };
        return c;
    }
    // The calls after the start-up ones.
    QStringList since(int from) const { return log.mid(from); }

    // Empty until a delete was asked for with a completer, hence the check a test makes before
    // using it.
    std::optional<BoolCompleter> lastCompleter;
    // Calling it tells the profile or dialog that the block or mute has finished. Until then that
    // work counts as running.
    std::function<void()> lastDone;
};

// The server id "bob" and the personal id "bob-id" differ on purpose of the checks: a call made
// with the wrong one shows up in the log. Without an avatar argument the contact has no picture to
// remove.
ContactState personWith(Json options, std::optional<QByteArray> avatar = std::nullopt,
                        ContactType type = ContactType::PERSON)
{
    ContactState c = test::person(QStringLiteral("bob"), QStringLiteral("Bob"));
    c.personalId = QStringLiteral("bob-id");
    c.type = type;
    c.avatar = avatar;
    c.options = Shared<Json>(std::move(options));
    return c;
}

// Holds what the connector is given and the connector itself. A test may open several profiles in
// turn; each opening moves the mark from which made() counts.
class ContactProfileTest : public test::StoreFixture
{
protected:
    // Must be in place before the first pushNamed, since the tests push routes by bare name.
    ContactProfileTest() { navigator.setRouteFactory(&anyRoute); }

    // Returned by value, so a test can replace single entries before it builds the connector
    // itself, as those with a restore source or an image picker do.
    ContactProfileConnector::Dependencies dependencies()
    {
        ContactProfileConnector::Dependencies d;
        d.actions = calls.actions();
        d.callbacks = calls.callbacks();
        d.dialogs = dialogs;
        d.databaseDirectory = dir.path();
        // Read when the profile asks, not when it is built, so a test can switch the microphone
        // off and on again after opening.
        d.micAvailable = [this] {
            return mic;
        };
        d.callManagerFree = [this] {
            return callFree;
        };
        d.startOutgoingCall = [this](ContactState c, CallType t) {
            calls.log.append(QStringLiteral("call(%1,%2)").arg(c.serverId).arg(int(t)));
        };
        return d;
    }
    // Opens the profile of `routeContact` while the list holds `listed`.
    void open(ContactState routeContact, QList<ContactState> listed)
    {
        AppState state;
        ContactList all;
        for (const ContactState &c : listed)
            all.append(ContactRef(c));
        // withAllContacts returns a changed list and leaves the old one alone, so its result has
        // to be assigned back.
        state.contactList = state.contactList.withAllContacts(all);
        // Without a connection a call is refused before the other conditions matter to a test.
        state.common.connectionStatus = ConnectionStatus::CONNECTED;
        setState(state);
        // Gives the pop something to return to: after leaving, the conversation is the route on
        // top.
        navigator.pushNamed(QStringLiteral("/conversation"));
        routeId = navigator.pushNamed(QStringLiteral("/contactProfile"),
                                      ProfileParams { routeContact, {} });
        // When a profile is already open, the new connector is built first and the old one
        // destroyed by the assignment. Both then use the same store and navigator for a moment.
        connector = std::make_unique<ContactProfileConnector>(
            &store, ProfileParams { routeContact, {} }, &navigator, routeId, dependencies());
        // Taken last, so the calls made on opening, and whatever the replaced connector logged
        // while going, lie before the mark and stay out of made().
        started = int(calls.log.size());
    }
    void openPerson(Json options = Json::object(), std::optional<QByteArray> avatar = {})
    {
        const ContactState bob = personWith(std::move(options), std::move(avatar));
        open(bob, { bob });
    }
    // There is no such state for a pending contact, so this may be used just after opening a
    // person or a blocked contact.
    ContactProfileState &profile() { return *connector->profile(); }
    QStringList made() const { return calls.since(started); }
    // Pops the top route, so the profile must be on top. The event loop then runs once, to let
    // saves that continue from it reach the log before a test reads it.
    void leave()
    {
        navigator.pop();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    Navigator navigator;
    quint64 routeId = 0;
    Calls calls;
    std::shared_ptr<test::RecordingProfileDialogs> dialogs
        = std::make_shared<test::RecordingProfileDialogs>();
    // Declared after the navigator, the calls and the dialogs, and so destroyed before them, which
    // it needs because it holds pointers to the first two.
    std::unique_ptr<ContactProfileConnector> connector;
    bool mic = true;
    bool callFree = true;
    int started = 0;
};

} // namespace

// The type of the contact in the route's argument decides between two states, and exactly one of
// them exists. A blocked contact gets the full profile like a person; invitations of each kind and
// temporary contacts get the pending one.
TEST_F(ContactProfileTest, TheRouteContactChoosesTheScreen)
{
    struct Case
    {
        ContactType type;
        bool pending;
    };
    const Case cases[] = {
        { ContactType::PERSON, false },      { ContactType::BLOCKED, false },
        { ContactType::INVITE_SENT, true },  { ContactType::INVITE_RECEIVED, true },
        { ContactType::INVITE_GROUP, true }, { ContactType::TEMPORARY, true },
    };
    for (const Case &c : cases) {
        const ContactState contact = personWith(Json::object(), std::nullopt, c.type);
        open(contact, { contact });
        EXPECT_EQ(connector->pending(), c.pending) << int(c.type);
        EXPECT_EQ(connector->profile() != nullptr, !c.pending);
        EXPECT_EQ(connector->pendingProfile() != nullptr, c.pending);
    }
    // The choice stays with the route: an invitation accepted meanwhile keeps its screen.
    const ContactState invite
        = personWith(Json::object(), std::nullopt, ContactType::INVITE_RECEIVED);
    open(invite, { invite });
    AppState accepted = store.state();
    accepted.contactList = accepted.contactList.withAllContacts(
        ContactList { ContactRef(personWith(Json::object())) });
    setState(accepted);
    store.dispatch(test::ReplaceStateReducer({ .replacement = accepted }));
    EXPECT_TRUE(connector->pending());
    // The contact does follow the store: the same server id is now listed as PERSON, while the
    // screen picked for INVITE_RECEIVED stays.
    EXPECT_EQ(connector->resolvedContact().type, ContactType::PERSON);
}

// Goes through the screen factory instead of building the connector directly, so the page name and
// the argument stored in the route have to be enough to find the right contact.
TEST_F(ContactProfileTest, TheRouteOpensTheProfileOfItsArgument)
{
    const ContactState bob = personWith(Json::object());
    AppState state;
    state.contactList = state.contactList.withAllContacts(ContactList { ContactRef(bob) });
    setState(state);
    Route route;
    route.name = QStringLiteral("/contactProfile");
    route.page = QStringLiteral("ContactProfileConnector");
    route.argument = ProfileParams { bob, {} };
    const quint64 id = navigator.push(route);
    ScreenFactory factory(ScreenContext { .store = &store });
    EXPECT_FALSE(factory.source(route.page).isEmpty());
    QObject owner;
    // The cast gives null for any other connector type. The object belongs to the owner passed in,
    // which destroys it at the end of the test, so it must not be deleted here.
    auto *made = qobject_cast<ContactProfileConnector *>(factory.create(&navigator, id, &owner));
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->pending());
    EXPECT_EQ(made->profile()->contact().serverId, QStringLiteral("bob"));
    EXPECT_EQ(made->parent(), &owner);
}

// Compares names and order. A member added to or dropped from the bundle has to be changed in this
// list too.
TEST_F(ContactProfileTest, TheProfileBundleFillsItsThirteenMembers)
{
    const QStringList filled = contactProfileActions(&store).filledMembers();
    EXPECT_EQ(filled,
              (QStringList { "add", "rename", "changeAvatar", "delete", "toggleBlock", "toggleMute",
                             "clearChatHistory", "clearHistory", "acceptInvites", "rejectInvites",
                             "blockInvites", "selectContact", "loadContactAvatar" }));
}

TEST_F(ContactProfileTest, StartsByRefreshingAndLoadsEachTabByItsKind)
{
    openPerson();
    // Reads the log from its beginning, because these calls are made while the connector is built
    // and made() leaves them out. The first tab loads without being selected.
    EXPECT_EQ(calls.log.mid(0, 3),
              (QStringList { "actualizePersonalId(bob)", "loadContactAvatar(bob)",
                             "loadMedia(bob,MEDIA,1)" }));
    // Voice and files use the same callback as media but with the flag at 0, and links have a
    // callback of their own.
    profile().tabs()->select(1);
    profile().tabs()->select(2);
    profile().tabs()->select(3);
    EXPECT_EQ(
        made(),
        (QStringList { "loadMedia(bob,VOICE,0)", "loadMedia(bob,FILE,0)", "loadLinks(bob)" }));
}

// Each row opens a fresh profile, makes one edit and leaves. The expected list names the whole
// outcome, so an edit must save its own field and touch no other.
TEST_F(ContactProfileTest, LeavingSavesWhatWasEdited)
{
    struct Case
    {
        const char *name;
        Json options;
        std::function<void(ContactProfileState &)> edit;
        QStringList saved;
    };
    // A stored lifetime of one day, 24 * 3600 = 86400 seconds. The rows that edit the name or the
    // picture expect no lifetime update, so a value merely read from the options must not count as
    // an edit.
    const Json day = { { "messagesLifetimeDuration", 86400 } };
    const Case cases[] = {
        { "opened and left", Json::object(), [](ContactProfileState &) {}, {} },
        { "renamed",
          day,
          [](ContactProfileState &p) { p.header()->setFieldText(QStringLiteral("Robert")); },
          { "rename(bob,Robert)" } },
        { "name emptied", day, [](ContactProfileState &p) { p.header()->setFieldText({}); }, {} },
        { "picture removed",
          day,
          [](ContactProfileState &p) { p.header()->deleteAvatar(); },
          { "changeAvatar(bob,-,none,custom)" } },
        { "lifetime set to none",
          day,
          [](ContactProfileState &p) {
              // Accepting zero leads to one update with the value 0 and to no clearHistory call,
              // whereas a real period produces both.
              p.onLifetimePicked({ 0, 0 });
              p.onLifetimeAccepted();
          },
          { "updateClearHistoryDuration(bob,0)" } },
    };
    for (const Case &c : cases) {
        // The picture is there so that deleteAvatar() has something to remove. An emptied name, by
        // contrast, is not sent as a rename.
        openPerson(c.options, QByteArray("pic"));
        c.edit(profile());
        leave();
        EXPECT_EQ(made(), c.saved) << c.name;
    }
}

TEST_F(ContactProfileTest, APushAndAPopSaveOnce)
{
    openPerson(Json { { "messagesLifetimeDuration", 86400 } }, QByteArray("pic"));
    profile().header()->uploadAvatar("new");
    profile().header()->setFieldText(QStringLiteral("Robert"));
    // Set before the push, so that a save begun there is still waiting when the profile comes back
    // and is then left. A second save started meanwhile would show as repeated lines.
    calls.holdAwaited = true;
    navigator.pushNamed(QStringLiteral("/messagesSearch"));
    navigator.pop();
    leave();
    // Two rounds are needed because the save waits twice, one call after the other. The first
    // release ends changeAvatar and lets the save go on to rename, which waits on a new event; the
    // second ends that.
    calls.release();
    QCoreApplication::processEvents();
    calls.release();
    QCoreApplication::processEvents();
    EXPECT_EQ(made(), (QStringList { "changeAvatar(bob,-,new,custom)", "rename(bob,Robert)" }));
}

// The back arrow removes the profile's route rather than popping it, and the screen goes at
// once: what was edited is saved all the same, the lifetime after the awaited rename included.
TEST_F(ContactProfileTest, LeavingByTheBackArrowSavesEverything)
{
    openPerson();
    profile().header()->setFieldText(QStringLiteral("Robert"));
    // One day, no hours and no minute steps, which is logged as 86400.
    profile().onLifetimePicked({ 1, 0, 0 });
    profile().onLifetimeAccepted();
    calls.holdAwaited = true;
    navigator.removeRoute(routeId);
    // Destroyed while the rename is still suspended, so what follows the wait has to manage
    // without the connector and its profile state.
    connector.reset();
    // One release is enough here: the rename is the single call that waits.
    calls.release();
    QCoreApplication::processEvents();
    // The picker stores its lifetime at once; the save repeats it, the stored option being
    // still the old one here.
    EXPECT_EQ(made(),
              (QStringList { "updateClearHistoryDuration(bob,86400)", "clearHistory(bob,86400)",
                             "rename(bob,Robert)", "updateClearHistoryDuration(bob,86400)" }));
}

// The update comes first in the log and the clearing second, with the same number of seconds in
// both.
TEST_F(ContactProfileTest, APickedLifetimeIsStoredBeforeOlderMessagesGo)
{
    openPerson(Json { { "messagesLifetimeDuration", 86400 } });
    profile().showLifetimePicker();
    ASSERT_TRUE(dialogs->picker);
    // 86400 seconds are one day and no hours, so the two wheels stand at 1 and 0.
    EXPECT_EQ(dialogs->picker->values(), (QList<int> { 1, 0 }));
    // The same again: nothing.
    dialogs->picker->accept();
    EXPECT_TRUE(made().isEmpty());

    profile().showLifetimePicker();
    // Moves the second wheel, the hours, to 5 and leaves the day: 86400 + 5 * 3600 = 104400
    // seconds, shown as "1 d. 5 h.".
    dialogs->picker->select(1, 5);
    dialogs->picker->accept();
    EXPECT_EQ(
        made(),
        (QStringList { "updateClearHistoryDuration(bob,104400)", "clearHistory(bob,104400)" }));
    EXPECT_EQ(profile().lifetimeValue(), QStringLiteral("1 d. 5 h."));
}

TEST_F(ContactProfileTest, CancellingThePickerKeepsTheLifetime)
{
    // 600 seconds are less than an hour, so the period is no days, no hours and 2 steps of 300
    // seconds each.
    openPerson(Json { { "messagesLifetimeDuration", 600 } });
    profile().showLifetimePicker();
    // The move would mean another lifetime if accepted; cancelling has to drop it and leave the
    // period read from the options.
    dialogs->picker->select(0, 3);
    dialogs->picker->cancel();
    EXPECT_EQ(profile().pickedPeriod(), (LifetimePeriod { 0, 0, 2 }));
    // Accepting unmoved wheels keeps the five-minute steps.
    profile().showLifetimePicker();
    dialogs->picker->accept();
    EXPECT_EQ(profile().durationInSeconds(), 600);
    // Since 600 equals the stored value, neither accepting nor leaving sends anything.
    leave();
    EXPECT_TRUE(made().isEmpty());
}

// Removing a picture marks it for saving, and restoring must take that mark back even when the
// lookup finds no picture.
TEST_F(ContactProfileTest, ARestoreAfterARemovalDeletesNothing)
{
    class NoPicture : public AvatarRestoreSource
    {
        QCoro::Task<std::optional<std::optional<QString>>> avatarIdOf(QString, bool) override
        {
            // The outer optional is filled and the inner one empty: the lookup did answer, and the
            // answer is that there is no picture id. An empty outer value would be a different
            // result.
            co_return std::optional<std::optional<QString>>(std::optional<QString>());
        }
        QCoro::Task<std::optional<QByteArray>> download(QString) override { co_return {}; }
    };
    const ContactState bob = personWith(Json { { "messagesLifetimeDuration", 86400 } }, "pic");
    AppState state;
    state.contactList = state.contactList.withAllContacts(ContactList { ContactRef(bob) });
    setState(state);
    auto d = dependencies();
    d.restore = std::make_shared<NoPicture>();
    navigator.pushNamed(QStringLiteral("/conversation"));
    // Built by hand instead of through open(), because the restore source must be among the
    // dependencies before the connector is constructed. The contact is handed to the connector
    // directly, so the route carries no argument.
    routeId = navigator.pushNamed(QStringLiteral("/contactProfile"));
    connector = std::make_unique<ContactProfileConnector>(&store, ProfileParams { bob, {} },
                                                          &navigator, routeId, d);
    started = int(calls.log.size());
    profile().header()->deleteAvatar();
    profile().header()->restoreAvatar();
    // Lets the restore, which is a coroutine, run to its end before the profile is left and saved.
    QCoreApplication::processEvents();
    leave();
    EXPECT_TRUE(made().isEmpty());
    // Two routes were pushed and one was popped, so just the conversation remains.
    EXPECT_EQ(navigator.depth(), 1);
}

TEST_F(ContactProfileTest, RowsMakeCardsByTheSituation)
{
    using namespace profile_rows;
    struct Case
    {
        bool editable, blocked, expanded, background;
        QList<ProfileRow> rows;
    };
    // The two flags say whether a row begins and ends a card. This one does both and stands alone;
    // true,false followed by false,true makes a card of two rows.
    const ProfileRow id { kId, true, true };
    // When a row is absent its neighbours take over the edges. For a blocked contact the
    // notifications row is gone, so the settings row turns from false,true into true,true.
    const Case cases[] = {
        { true,
          false,
          false,
          false,
          { id, { kNotifications, true, false }, { kAllChatSettings, false, true } } },
        { true, true, false, false, { id, { kAllChatSettings, true, true } } },
        { true,
          false,
          true,
          true,
          { id,
            { kNotifications, true, true },
            { kSetBackground, true, false },
            { kDeleteBackground, false, true },
            { kLifetime, true, false },
            { kClearHistory, false, true },
            { kBlock, true, true } } },
        // Read-only: the background row stays, disabled.
        { false, false, false, false, { id, { kSetBackground, true, true } } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(contactProfileRows(c.editable, c.blocked, c.expanded, c.background), c.rows);
}

TEST_F(ContactProfileTest, ABlockedContactUnblocksAtOnceAndHasNoCalls)
{
    const ContactState blocked = personWith(Json::object(), std::nullopt, ContactType::BLOCKED);
    // The type travels in the contact itself, so the route and the list agree that it is blocked.
    open(blocked, { blocked });
    // Search and chat only.
    EXPECT_EQ(profile().bottomButtons().size(), 2);
    profile().expandSettings();
    profile().blockOrUnblock();
    EXPECT_EQ(made(), QStringList { "toggleBlock(bob)" });
    EXPECT_TRUE(dialogs->blockDialogs.isEmpty());

    // A contact that is not blocked gets a dialog instead of an immediate call. The dialog
    // recorder is the same one as before, so the one entry also shows that unblocking asked
    // nothing.
    openPerson();
    profile().blockOrUnblock();
    EXPECT_EQ(dialogs->blockDialogs, QStringList { "bob" });
}

TEST_F(ContactProfileTest, NotificationsAskBeforeTheyGoOff)
{
    openPerson();
    // The recorder answers the question with this value: a refusal leaves the mute untouched, a
    // consent sends toggleMute.
    dialogs->confirming = false;
    profile().setNotifications(false);
    EXPECT_TRUE(made().isEmpty());
    dialogs->confirming = true;
    profile().setNotifications(false);
    EXPECT_EQ(made(), QStringList { "toggleMute(bob)" });
    EXPECT_TRUE(profile().muteToggling());
    profile().setNotifications(false); // still toggling
    EXPECT_EQ(made().size(), 1);
    // Plays the end of the toggle. Until this callback runs, further switches are ignored, which
    // keeps two toggles from cancelling each other out.
    calls.lastDone();
    EXPECT_FALSE(profile().muteToggling());
}

TEST_F(ContactProfileTest, ACallStartsOnlyWhenNothingStopsIt)
{
    struct Case
    {
        ConnectionStatus status;
        bool free, mic;
        std::optional<QString> toast;
    };
    const Case cases[] = {
        { ConnectionStatus::DISCONNECTED, true, true, "No connection to server" },
        { ConnectionStatus::CONNECTED, false, true, "Stop current call first" },
        { ConnectionStatus::CONNECTED, true, false, "Microphone not found" },
        { ConnectionStatus::CONNECTED, true, true, std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(callBlocker(c.status, c.free, c.mic), c.toast);

    openPerson();
    // The voice call leaves a toast and no call; the video call after it leaves a call and no
    // further toast. So the microphone is checked at each press.
    mic = false;
    profile().runBottomButton(QStringLiteral("call"));
    mic = true;
    profile().runBottomButton(QStringLiteral("videoCall"));
    EXPECT_EQ(dialogs->toasts, QStringList { "Microphone not found" });
    EXPECT_EQ(made(), QStringList { QStringLiteral("call(bob,%1)").arg(int(CallType::VIDEO)) });
}

TEST_F(ContactProfileTest, SearchOpensTheChatsSearchWhoseChoiceOpensTheChatThere)
{
    openPerson();
    QStringList commands;
    for (const QVariant &b : profile().bottomButtons())
        commands << b.toMap().value(QStringLiteral("command")).toString();
    EXPECT_EQ(commands, QStringList({ "search", "chat", "videoCall", "call" }));

    profile().runBottomButton(QStringLiteral("search"));
    ASSERT_EQ(navigator.currentRoute(), QStringLiteral("/messagesSearch"));
    // The pointer form of any_cast returns null when the argument has another type, so a mismatch
    // fails the check below instead of throwing.
    const auto *params = std::any_cast<MessagesSearchParams>(&navigator.top()->argument);
    ASSERT_TRUE(params);
    EXPECT_EQ(params->chatId, QStringLiteral("bob"));
    EXPECT_TRUE(made().isEmpty());
    MessageState found;
    found.id = QStringLiteral("m7");
    found.chatId = QStringLiteral("bob");
    // Does what the search page does when a message is chosen. The callback has to lead back to
    // this chat, seen as selectContact with the profile's contact.
    params->onMessageSelected(found);
    EXPECT_EQ(made(), QStringList { "selectContact(bob)" });
}

// An edited avatar waits until the profile is left, while a background is written to its file at
// once.
TEST_F(ContactProfileTest, PicturesComeFromTheEditors)
{
    // Answers within the call itself, so the results can be checked on the next line without
    // running the event loop.
    struct Picker : ProfileImagePicker
    {
        void pickAvatar(std::function<void(QByteArray)> onPicked) override { onPicked("edited"); }
        void pickBackground(double ratio, std::function<void(QByteArray)> onPicked) override
        {
            ratios.append(ratio);
            onPicked("wall");
        }
        QList<double> ratios;
    };
    auto picker = std::make_shared<Picker>();
    const ContactState bob = personWith(Json { { "messagesLifetimeDuration", 86400 } }, "pic");
    AppState state;
    state.contactList = state.contactList.withAllContacts(ContactList { ContactRef(bob) });
    setState(state);
    auto d = dependencies();
    d.images = picker;
    d.windowRatio = [] {
        return 1.5;
    };
    navigator.pushNamed(QStringLiteral("/conversation"));
    routeId = navigator.pushNamed(QStringLiteral("/contactProfile"));
    int redrawn = 0;
    // Raises the same counter as the callback in the profile's parameters. The expected total of 1
    // means that setting a background runs one of the two, once.
    d.updateConversationState = [&redrawn] {
        ++redrawn;
    };
    connector = std::make_unique<ContactProfileConnector>(&store,
                                                          ProfileParams { bob,
                                                                          [&redrawn] {
                                                                              ++redrawn;
                                                                          } },
                                                          &navigator, routeId, d);
    started = int(calls.log.size());

    ASSERT_TRUE(profile().header()->avatarCommandIds().contains(ProfileHeaderState::kGallery));
    profile().header()->runCommand(ProfileHeaderState::kGallery);
    EXPECT_EQ(profile().header()->avatarBytes(), QByteArray("edited"));

    profile().expandSettings();
    profile().setBackground();
    // The ratio must arrive as the window gave it; 1.5 has an exact binary form, so comparing for
    // equality is fine.
    EXPECT_EQ(picker->ratios, QList<double> { 1.5 });
    QFile file(chatBackgroundPath(dir.path(), QStringLiteral("bob")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("wall"));
    EXPECT_EQ(redrawn, 1);
    EXPECT_TRUE(
        profile().rows().contains(ProfileRow { profile_rows::kDeleteBackground, false, true }));

    leave();
    EXPECT_EQ(made(), QStringList { "changeAvatar(bob,-,edited,custom)" });
}

TEST_F(ContactProfileTest, TheBackgroundRowsFollowTheFile)
{
    openPerson();
    profile().expandSettings();
    EXPECT_FALSE(profile().hasCustomBackground());
    QFile file(chatBackgroundPath(dir.path(), QStringLiteral("bob")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Nothing was written, so the file is empty. Its existence alone makes the background count as
    // custom, and it is noticed although it appeared after the profile was opened.
    file.close();
    EXPECT_TRUE(profile().hasCustomBackground());
    profile().deleteBackground();
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(dialogs->closed, 1);
}

TEST_F(ContactProfileTest, ThePendingProfileMovesTheRelationOn)
{
    struct Case
    {
        ContactType type;
        bool listed;
        QString status;
        QStringList buttons;
        bool showsId;
    };
    const Case cases[] = {
        { ContactType::TEMPORARY, false, "Unknown contact", { "invite" }, true },
        { ContactType::INVITE_SENT, true, "You have sent an invite", { "removeInvite" }, true },
        { ContactType::INVITE_RECEIVED,
          true,
          "Vantrelux ID: bob-id",
          { "acceptInvite", "reject" },
          false },
    };
    for (const Case &c : cases) {
        const ContactState contact = personWith(Json::object(), std::nullopt, c.type);
        // The unknown contact is left out of the list, so its data must be loaded by server id. A
        // listed one just has its personal id refreshed.
        open(contact, c.listed ? QList<ContactState> { contact } : QList<ContactState> {});
        PureContactProfileState &p = *connector->pendingProfile();
        EXPECT_EQ(p.statusText(), c.status) << int(c.type);
        EXPECT_EQ(p.buttons(), c.buttons) << int(c.type);
        // The id is not shown separately when the status text already contains it, as it does for
        // a received invitation.
        EXPECT_EQ(p.showsId(), c.showsId) << int(c.type);
        EXPECT_EQ(made().size(), 0);
        EXPECT_EQ(calls.log.last(),
                  c.listed ? QStringLiteral("actualizePersonalId(bob)")
                           : QStringLiteral("loadTemporaryContact(bob)"));
    }
    // An unknown user is invited by the server id, once.
    const ContactState stranger = personWith(Json::object(), std::nullopt, ContactType::TEMPORARY);
    open(stranger, {});
    connector->pendingProfile()->press(QStringLiteral("invite"));
    connector->pendingProfile()->press(QStringLiteral("invite"));
    EXPECT_EQ(made(), QStringList { "add(bob)" });
    EXPECT_TRUE(connector->pendingProfile()->requestSent());

    // An invitation that left the list while shown.
    const ContactState sent = personWith(Json::object(), std::nullopt, ContactType::INVITE_SENT);
    open(sent, { sent });
    // Replaces the whole state by an empty one, so the contact vanishes from the list while the
    // route still holds it.
    store.dispatch(test::ReplaceStateReducer({ .replacement = AppState() }));
    EXPECT_EQ(connector->pendingProfile()->statusText(),
              QStringLiteral("Contact has been deleted"));
    EXPECT_TRUE(connector->pendingProfile()->buttons().isEmpty());
}

// Uses its own recorder and no navigator. The dialogs are driven directly, and the kept completer
// and callback decide how each attempt ends.
TEST_F(ContactProfileTest, TheBlockDialogClosesOrStays)
{
    Calls c;
    int back = 0;
    BlockUserDialogState state(personWith(Json::object()), c.actions(), [&back] { ++back; });
    int closes = 0;
    QObject::connect(&state, &DialogState::closeRequested, [&closes] { ++closes; });
    state.remove();
    ASSERT_TRUE(c.lastCompleter);
    // A failed removal ends the processing without going back, so the same dialog can be used for
    // a second attempt.
    c.lastCompleter->complete(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(back, 0);
    EXPECT_FALSE(state.processing());
    state.remove();
    // The second remove() stored a new completer, and that is the one completed here. Going back
    // happens after the event loop has run.
    c.lastCompleter->complete(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(back, 1);

    BlockUserDialogState blocking(personWith(Json::object()), c.actions(), {});
    QObject::connect(&blocking, &DialogState::closeRequested, [&closes] { ++closes; });
    blocking.block();
    // Ignored while the first request is running, so one toggleBlock is logged. The close counter
    // is shared by both dialogs and must stand at 1 over the whole test.
    blocking.block();
    c.lastDone();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(c.log.filter(QStringLiteral("toggleBlock")).size(), 1);

    QList<bool> left;
    LeaveGroupDialogState leaving([&left](bool save) { left.append(save); });
    // Passes false, as the history is not to be saved. Once the dialog has answered, the later
    // leave() adds no second answer.
    leaving.leaveAndClear();
    leaving.leave();
    EXPECT_EQ(left, QList<bool> { false });
}

} // namespace vx
