// The call screen's connector, the call-back requests dialog, the audio devices panel and the
// screen-share chooser headless, over a recording call manager, a fake capturer and the fake
// clock.
#include "call_people.h"
#include "fake_clock.h"
#include "recording_services.h"
#include "redux_fixture.h"
#include "router/navigator.h"
#include "ui/connectors/audio_devices.h"
#include "ui/connectors/call_member_expanded.h"
#include "ui/connectors/call_screen_connectors.h"
#include "ui/connectors/callback_requests.h"
#include "ui/connectors/screen_share_sources.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace std::chrono_literals;

using test::people;
using test::person;

// Records the controls the call screen calls besides those of the shared recorder.
class ScreenCallManager : public test::RecordingCallManager
{
public:
    // This and the next three only record a word and leave the call state alone. A test that needs
    // the camera on, or another state, changes it through state().
    void acceptCall() override { calls << QStringLiteral("accept"); }
    void toggleCamera() override { calls << QStringLiteral("camera"); }
    void toggleScreenSharing() override { calls << QStringLiteral("share"); }
    void toggleMicrophoneMute() override { calls << QStringLiteral("microphone"); }
    // Writes the whole list into one entry, such as "add:m7,m8", so a test sees that the members
    // were added in one request and in which order.
    void addMembersToCall(QList<ContactState> contacts) override
    {
        QStringList ids;
        for (const ContactState &c : contacts)
            ids << c.serverId;
        calls << QStringLiteral("add:") + ids.join(QLatin1Char(','));
    }
    // Calls back at once, so the test can check the result on the next line. The callback must not
    // be empty, as it is called without a check.
    void getGuestLink(std::function<void()> onCopied) override
    {
        calls << QStringLiteral("guestLink");
        onCopied();
    }
    // Records the first contact only and needs a list that is not empty. The member stays in the
    // call state, which lets a test go on using it after the kick.
    void kickMembersFromCall(QList<ContactState> contacts) override
    {
        calls << QStringLiteral("kick:") + contacts.first().serverId;
    }
    // Unlike the other controls this one also runs the real method, because a test reads the local
    // mute back from the call state.
    void toggleMemberAudio(const ContactState &contact) override
    {
        calls << QStringLiteral("mute:") + contact.serverId;
        CallManager::toggleMemberAudio(contact);
    }
    // Reports success before it returns, or not at all when startSucceeds is off. This lets a test
    // tell "the call was asked for" from "the call has started".
    void startOutgoingCall(QList<ContactState> contacts, CallType type, std::optional<QString>,
                           std::function<void()> onSuccess) override
    {
        calls << QStringLiteral("call:%1:%2").arg(contacts.first().serverId, enumText(type));
        if (startSucceeds && onSuccess)
            onSuccess();
    }
    QHash<QString, RendererPtr> renderers() const override { return videos; }
    // A member without an entry gets a null stream, so the connector has to cope with members that
    // have none.
    AudioLevelStreamPtr audioLevelStream(const QString &serverId) const override
    {
        return levels.value(serverId);
    }

    // Turned off to play a call that is asked for but does not start.
    bool startSucceeds = true;
    QHash<QString, RendererPtr> videos;
    QHash<QString, AudioLevelStreamPtr> levels;
};

// Gives each test a store and a recording manager with no call yet. A test starts the call it
// needs first and then builds the connector on it.
class CallDialogConnectorTest : public test::StoreFixture
{
protected:
    // `others` leaves out the user, who is passed as the own contact: startCall(6) is a call of
    // seven people. The user is also the admin, which is why the kick button is among those
    // expected later.
    void startCall(int others, CallState state = CallState::CALL_IN_PROGRESS,
                   CallMemberStatus status = CallMemberStatus::ACTIVE)
    {
        ContactState own;
        own.serverId = QStringLiteral("me");
        own.alias = QStringLiteral("Me");
        calls->state().initCall({ .callType = CallType::AUDIO,
                                  .contacts = people(others),
                                  .callState = state,
                                  .memberStatus = status,
                                  .ownContact = own,
                                  .adminId = QStringLiteral("me") });
    }
    // Reduces tiles to their ids, so that one comparison covers both who is shown and in which
    // order.
    QStringList ids(const QList<CallMemberTile> &tiles)
    {
        QStringList out;
        for (const CallMemberTile &t : tiles)
            out << t.id;
        return out;
    }

    std::shared_ptr<ScreenCallManager> calls = std::make_shared<ScreenCallManager>();
};

TEST_F(CallDialogConnectorTest, SixEntriesFillTheGridAndASeventhOpensTheSideList)
{
    // Six others fill the grid exactly while the user has no tile. The status text still says 7,
    // because it counts the user with or without one.
    startCall(6);
    CallDialogConnector connector(&store, calls);
    EXPECT_EQ(connector.membersCount(), 6);
    EXPECT_EQ(ids(connector.memberTiles(true)).size(), 6);
    EXPECT_TRUE(connector.memberTiles(false).isEmpty());
    EXPECT_EQ(connector.statusText(), "7 members");

    // The user's own camera makes a seventh entry: the grid keeps six, the list takes one.
    QSignalSpy changed(&connector, &CallDialogConnector::callChanged);
    // Switches the camera in the call state itself, since toggleCamera() of the recorder would
    // only note the word. The user's own tile then takes part: 6 + 1 = 7 entries, six in the grid
    // and one in the list.
    calls->state().toggleCamera();
    EXPECT_GE(changed.size(), 1);
    EXPECT_EQ(connector.membersCount(), 7);
    EXPECT_EQ(connector.memberTiles(true).size(), 6);
    const QList<CallMemberTile> list = connector.memberTiles(false);
    ASSERT_EQ(list.size(), 1);
    // The member count never holds the user.
    EXPECT_EQ(connector.statusText(), "7 members");
}

TEST_F(CallDialogConnectorTest, ASelectionShowsOnlyWhereItWasMadeWithSmallButtonsInTheList)
{
    // Declared before the connector and so destroyed after it: the clock is there for the whole
    // life of the timer that ends the selection.
    test::FakeClock clock;
    startCall(8);
    CallDialogConnector connector(&store, calls);
    // False means the pointer is over the side list. With eight others the grid holds m0 to m5, so
    // m7 is the second of the two list tiles, and only that one may get buttons.
    connector.hoverMember("m7", false);
    const QList<CallMemberTile> list = connector.memberTiles(false);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(ids(list), (QStringList { "m6", "m7" }));
    EXPECT_TRUE(list[0].buttons.isEmpty());
    ASSERT_FALSE(list[1].buttons.isEmpty());
    EXPECT_EQ(list[1].buttons[0].icon, "arrow_expand_20");
    for (const CallMemberTile &tile : connector.memberTiles(true))
        EXPECT_TRUE(tile.buttons.isEmpty()) << tile.id.toStdString();

    // Without the second argument the tap counts as one in the grid. It moves the selection there,
    // so m7 in the list loses its buttons: one selection exists at a time. The grid also uses the
    // larger 24 icons where the list has 20.
    connector.tapMember("m1");
    EXPECT_EQ(connector.memberTiles(true)[1].buttons.size(), 4); // admin: kick too
    EXPECT_EQ(connector.memberTiles(true)[1].buttons[0].icon, "arrow_expand_24");
    for (const CallMemberTile &tile : connector.memberTiles(false))
        EXPECT_TRUE(tile.buttons.isEmpty());
    // The selection ends by itself after two seconds, without another tap.
    clock.advance(2s);
    for (const CallMemberTile &tile : connector.memberTiles(true))
        EXPECT_TRUE(tile.buttons.isEmpty());
}

// Both conditions are needed: the state must be busy and there must be exactly one other member.
// Each of the three refused cases breaks just one of them.
TEST_F(CallDialogConnectorTest, TheCallbackOfferStandsOnlyForOneBusyMember)
{
    const struct
    {
        int others;
        CallState state;
        bool offered;
    } cases[] = {
        { 1, CallState::BUSY, true },
        { 2, CallState::BUSY, false },
        { 1, CallState::CALL_IN_PROGRESS, false },
        { 1, CallState::DIAL, false },
    };
    for (const auto &c : cases) {
        startCall(c.others, c.state);
        CallDialogConnector connector(&store, calls);
        EXPECT_EQ(connector.callbackOffered(), c.offered) << c.others;
        // Ends the call, so that the next round starts from no call.
        calls->state().reset();
    }
}

// The connector takes the call from the call manager, so a change in the store that has nothing to
// do with the call must send neither signal.
TEST_F(CallDialogConnectorTest, AStoreChangeDoesNotRebuildTheScreen)
{
    startCall(1);
    CallDialogConnector connector(&store, calls);
    QSignalSpy model(&connector, &ConnectorBase::viewModelChanged);
    QSignalSpy call(&connector, &CallDialogConnector::callChanged);
    AppState next = store.state();
    next.user.serverId = QStringLiteral("someone else");
    store.dispatch(test::ReplaceStateReducer({ .replacement = next }));
    // Without this check the zeros below would prove nothing, as they would also hold if the store
    // had not changed.
    ASSERT_EQ(store.state().user.serverId, "someone else");
    EXPECT_EQ(model.size(), 0);
    EXPECT_EQ(call.size(), 0);
}

TEST_F(CallDialogConnectorTest, ControlsAndMemberButtonsGoToTheCallManager)
{
    // Both the call and its members have to be ringing in for accept to be available.
    startCall(2, CallState::INCOMING_CALL, CallMemberStatus::INCOMING_DIAL);
    CallDialogConnector connector(&store, calls);
    EXPECT_TRUE(connector.bar().value("acceptAvailable").toBool());
    connector.acceptCall();
    connector.toggleCamera();
    connector.toggleMicrophone();
    connector.toggleScreenSharing();
    connector.hangup();
    EXPECT_EQ(calls->calls, (QStringList { "accept", "camera", "microphone", "share", "hangup" }));

    // Emptied so that the next list holds the actions of the running call alone. The accept that
    // follows must leave no trace in it.
    calls->calls.clear();
    calls->state().setCallState(CallState::CALL_IN_PROGRESS);
    // Accept is not offered in a running call.
    connector.acceptCall();
    // Mute, kick and call back go to the manager, and calling back is recorded as adding the
    // member again. Pinning changes the call state directly, so it has no entry in the list.
    connector.memberAction("m0", int(MemberButton::localMute));
    connector.memberAction("m1", int(MemberButton::kick));
    connector.memberAction("m1", int(MemberButton::callBack));
    connector.memberAction("m0", int(MemberButton::pin));
    EXPECT_EQ(calls->calls, (QStringList { "mute:m0", "kick:m1", "add:m1" }));
    EXPECT_TRUE(calls->state().value().members[0].second->isPinned);
    EXPECT_TRUE(calls->state().value().members[0].second->isMutedLocally);
    // Also goes past the recorder. The recorded kick removed nobody, so m1 is still there and this
    // step takes the members from two to one.
    connector.memberAction("m1", int(MemberButton::remove));
    EXPECT_EQ(calls->state().value().members.size(), 1u);
}

TEST_F(CallDialogConnectorTest, AddMemberOpensTheMembersSelectorWhileTheCallTakesMore)
{
    // Adding members is already allowed while the call is still dialling.
    startCall(3, CallState::DIAL);
    CallDialogConnector connector(&store, calls);
    QList<SelectMembersParams> opened;
    // Catches the parameters instead of opening a selector, so the test can play the user's choice
    // by calling the callbacks in them.
    connector.setMembersOpener([&opened](SelectMembersParams p) { opened << std::move(p); });
    connector.addMember();
    ASSERT_EQ(opened.size(), 1);
    // A reference into `opened`, so the list must not grow while it is in use. The later addMember
    // calls are expected to add nothing.
    const SelectMembersParams &params = opened.first();
    EXPECT_EQ(params.presentIds, (QStringList { "m0", "m1", "m2" }));
    EXPECT_EQ(params.maxCount, 6) << "ten in a call, the user and three members in it";
    params.onSelected({ person(7), person(8) });
    ASSERT_TRUE(params.copyGuestLink);
    bool copied = false;
    params.copyGuestLink([&copied] { copied = true; });
    EXPECT_TRUE(copied);
    EXPECT_EQ(calls->calls, (QStringList { "add:m7,m8", "guestLink" }));

    // Not while ringing, nor in a full call.
    calls->state().setCallState(CallState::INCOMING_CALL);
    connector.addMember();
    calls->state().setCallState(CallState::CALL_IN_PROGRESS);
    // Adds m3 to m9 to the three already present, which together with the user leaves no free
    // place.
    calls->state().addMembers(people(10).mid(3));
    connector.addMember();
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(CallDialogConnectorTest, MaximizePushesTheExpandedViewOfThatMember)
{
    startCall(2);
    // Declared before the connector, which keeps a plain pointer to it.
    Navigator navigator;
    // Makes a route for any name and keeps the argument, which is what the test wants to look at.
    // No real page is needed.
    navigator.setRouteFactory([](const QString &name, std::any argument) -> std::optional<Route> {
        Route route;
        route.name = name;
        route.page = name;
        route.argument = std::move(argument);
        return route;
    });
    // Puts the call screen at the bottom of the stack, so the expanded view becomes the second
    // route.
    navigator.pushNamed(QStringLiteral("/callDialog"));
    CallDialogConnector connector(&store, calls, &navigator);
    // False says the button was pressed in the side list. It has to arrive in the parameters as a
    // name style other than that of the grid.
    connector.memberAction("m1", int(MemberButton::maximize), false);
    ASSERT_TRUE(navigator.isCurrent(QStringLiteral("/callMemberViewExpanded")));
    // The pointer form of any_cast gives null when the argument has another type, so the assertion
    // below fails cleanly instead of an exception being thrown.
    const auto *params = std::any_cast<CallMemberViewParams>(&navigator.routes().back().argument);
    ASSERT_TRUE(params);
    EXPECT_EQ(params->memberId, "m1");
    EXPECT_FALSE(params->gridNameStyle);
    // An id that is no member opens nothing.
    connector.expandMember("nobody");
    EXPECT_EQ(navigator.routes().size(), 2u);
}

TEST_F(CallDialogConnectorTest, LevelsFollowEachMembersStream)
{
    startCall(2);
    // Only m0 gets a stream; the recorder returns null for m1. It is inserted before the connector
    // is built, so the connector finds it from the start.
    calls->levels.insert("m0", std::make_shared<AudioLevelStream>());
    calls->state().setCallState(CallState::DISCONNECTED);
    CallDialogConnector connector(&store, calls);
    QSignalSpy levels(&connector, &CallDialogConnector::levelsChanged);
    calls->levels["m0"]->add(0.4);
    EXPECT_EQ(levels.size(), 1);
    EXPECT_DOUBLE_EQ(connector.levels().value("m0").toDouble(), 0.4);
    // Once m0 has left, its stream may still deliver levels. The 0.9 must send no signal, and the
    // old 0.4 must be gone from the map as well.
    calls->state().removeMembers({ person(0) });
    calls->levels["m0"]->add(0.9);
    EXPECT_EQ(levels.size(), 1);
    EXPECT_FALSE(connector.levels().contains("m0"));
}

TEST_F(CallDialogConnectorTest, TheExpandedViewKeepsTheMemberAsOpenedAndShowsControlsOnMovement)
{
    startCall(2);
    // Opened without a navigator, as the test only reads the tile and the controls. The tile is
    // taken at this moment and keeps its values, and its one button is the way back.
    CallMemberViewExpandedConnector view(&store, calls, nullptr, { .memberId = "m1" });
    EXPECT_EQ(view.tile().alias, "Member 1");
    ASSERT_EQ(view.tile().buttons.size(), 1);
    EXPECT_EQ(view.tile().buttons[0],
              (MemberButtonEntity { MemberButton::minimize, "arrow_collapse_20", "Minimize" }));
    // A later pin does not reach the opened view.
    calls->state().togglePinMember(person(1));
    EXPECT_FALSE(view.tile().isPinned);

    QSignalSpy changed(&view, &CallMemberViewExpandedConnector::controlsChanged);
    EXPECT_FALSE(view.controlsShown());
    view.pointerMoved(); // t = 0: shown, hides at 2000
    EXPECT_TRUE(view.controlsShown());
    clock.advance(1500ms);
    view.pointerMoved(); // t = 1500: hides at 3500
    // Now t = 3499, well past the first deadline of 2000. The controls still show, so the second
    // movement must have replaced that deadline and not just added another.
    clock.advance(1999ms);
    EXPECT_TRUE(view.controlsShown());
    clock.advance(1ms);
    EXPECT_FALSE(view.controlsShown());
    // A tap switches the controls both ways, while pointer movement only shows them.
    view.tap();
    EXPECT_TRUE(view.controlsShown());
    view.tap();
    EXPECT_FALSE(view.controlsShown());
}

// The window's state is passed in and the wanted state is returned, so the caller has to hand the
// last result to the next call. The title bar is the opposite of full screen at each step.
TEST_F(CallDialogConnectorTest, DoubleTapsSwitchFullScreenAndAKeyLeavesIt)
{
    startCall(1);
    CallMemberViewExpandedConnector view(&store, calls, nullptr, { .memberId = "m0" });
    EXPECT_TRUE(view.titleBarShown());
    bool full = view.toggleFullScreen(false);
    EXPECT_TRUE(full);
    EXPECT_FALSE(view.titleBarShown());
    full = view.toggleFullScreen(full);
    EXPECT_FALSE(full);
    EXPECT_TRUE(view.titleBarShown());
    full = view.toggleFullScreen(full);
    // With full screen on, a key press returns false, the state to change to, and brings the title
    // bar back.
    EXPECT_FALSE(view.keyPressed(full));
    EXPECT_TRUE(view.titleBarShown());
}

// --- call-back requests

ContactMap<qint64> requests(int n)
{
    // Times lie one millisecond apart, so each request can be told from its neighbours.
    ContactMap<qint64> out;
    for (int i = 0; i < n; ++i)
        out.append(person(i), 1'700'000'000'000 + i);
    return out;
}

// Up to four requests are shown in full; from five on, three stay and the rest are counted. 5
// gives 3 rows and 2 more, 9 gives 3 and 6, so the smallest remainder is 2. With showAll the limit
// no longer applies.
TEST(CallbackRequestList, FourInFullFiveAsThreeAndMore)
{
    const struct
    {
        int count;
        bool showAll;
        int rows;
        int more;
    } cases[] = { { 0, false, 0, 0 }, { 4, false, 4, 0 }, { 5, false, 3, 2 },
                  { 9, false, 3, 6 }, { 5, true, 5, 0 },  { 9, true, 9, 0 } };
    for (const auto &c : cases) {
        const CallbackRequestList list = CallbackRequestList::of(requests(c.count), c.showAll);
        EXPECT_EQ(list.rows.size(), c.rows) << c.count;
        EXPECT_EQ(list.more, c.more) << c.count;
    }
}

// Starts with five requests, the smallest number that the dialog folds.
class CallbackRequestDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 5; ++i)
            calls->state().addCallbackRequest(person(i), 1'700'000'000'000 + i);
    }
    // `mayCall` stands for the permission to call and is captured by value, because the dialog
    // asks after this function has returned. Closing only raises a counter, so the object stays
    // usable and a second close would be noticed.
    std::unique_ptr<CallbackRequestDialogModel> open(bool mayCall = true)
    {
        return std::make_unique<CallbackRequestDialogModel>(
            calls, [mayCall](CallType) { return mayCall; }, [this] { ++closes; });
    }

    std::shared_ptr<ScreenCallManager> calls = std::make_shared<ScreenCallManager>();
    int closes = 0;
};

TEST_F(CallbackRequestDialogTest, MoreUnfoldsForGoodAndARepeatedRequestKeepsItsPlace)
{
    // The same person asks again, later. The entry takes the new time but stays second instead of
    // moving to the end, and the total stays at five: 3 rows and 2 more.
    calls->state().addCallbackRequest(person(1), 1'800'000'000'000);
    auto dialog = open();
    EXPECT_EQ(dialog->moreText(), "2 more...");
    ASSERT_EQ(dialog->list().rows.size(), 3);
    EXPECT_EQ(dialog->list().rows[1], (CallbackRequestRow { "m1", "Member 1", 1'800'000'000'000 }));
    dialog->showAll();
    EXPECT_EQ(dialog->list().rows.size(), 5);
    EXPECT_EQ(dialog->moreText(), "");
    EXPECT_EQ(dialog->rows().size(), 5);
}

TEST_F(CallbackRequestDialogTest, CallingBackRemovesTheRequestOnlyWhenTheCallStarts)
{
    auto dialog = open();
    // The manager is asked but reports no success, so the request must stay and the dialog must
    // stay open for another try.
    calls->startSucceeds = false;
    dialog->startCall("m2");
    EXPECT_EQ(calls->calls, (QStringList { "call:m2:AUDIO" }));
    EXPECT_TRUE(calls->state().value().callbackRequests.contains(person(2)));
    EXPECT_EQ(closes, 0);

    // Now the success callback runs, and it alone removes the request and closes the dialog,
    // exactly once.
    calls->startSucceeds = true;
    dialog->startCall("m2");
    EXPECT_FALSE(calls->state().value().callbackRequests.contains(person(2)));
    EXPECT_EQ(closes, 1);

    // Without the permission to call nothing starts.
    auto refused = open(false);
    // The permission is checked before the manager is asked, so the count stays at the two
    // attempts made above.
    refused->startCall("m3");
    EXPECT_EQ(calls->calls.size(), 2);
}

// Clearing closes the dialog too, since an empty list leaves nothing to act on.
TEST_F(CallbackRequestDialogTest, ClearEmptiesTheRequestsAndCloses)
{
    auto dialog = open();
    dialog->clear();
    EXPECT_FALSE(calls->state().hasCallbackRequests());
    EXPECT_EQ(closes, 1);
}

// --- audio devices

const QList<MediaDeviceInfo> kDevices = {
    { "in-1", MediaDeviceKind::audioinput, "Headset", false },
    { "in-2", MediaDeviceKind::audioinput, "Headset", false },
    { "in-3", MediaDeviceKind::audioinput, "Built-in microphone", true },
    { "out-1", MediaDeviceKind::audiooutput, "Speakers", true },
    { "cam", MediaDeviceKind::videoinput, "Camera", true },
};

// What the model reports for a choice: the device now chosen and the one it replaces, if there is
// one. The generated comparison covers both fields.
struct Choice
{
    QString id;
    std::optional<QString> previous;
    bool operator==(const Choice &) const = default;
};

// With nothing stored the names read "Select", even though some devices are marked as the default.
// The labels hold the devices of one kind, so the camera is in neither list.
TEST(AudioDevices, NothingStoredReadsSelectUntilChosen)
{
    QList<Choice> inputs;
    AudioDevicesModel model(kDevices, {}, {}, [&](QString id, std::optional<QString> previous) {
        inputs << Choice { id, previous };
    });
    EXPECT_EQ(model.inputName(), "Select");
    EXPECT_EQ(model.outputName(), "Select");
    EXPECT_EQ(model.inputLabels(), (QStringList { "Headset", "Headset", "Built-in microphone" }));
    EXPECT_EQ(model.outputLabels(), (QStringList { "Speakers" }));
    // The index counts among the inputs: 1 is the second headset, "in-2". Nothing was chosen
    // before, so no previous id is passed.
    model.chooseInput(1);
    EXPECT_EQ(model.inputName(), "Headset");
    EXPECT_EQ(inputs, (QList<Choice> { { "in-2", std::nullopt } }));
}

TEST(AudioDevices, TwoIdenticalHeadsetsAreToldApartByTheirIds)
{
    QList<Choice> inputs;
    AudioDevicesModel model(kDevices, { .inputPrimary = QStringLiteral("in-2") }, {},
                            [&](QString id, std::optional<QString> previous) {
                                inputs << Choice { id, previous };
                            });
    // The same device again passes no previous one; the other headset passes the old as
    // fallback, though both read "Headset".
    model.chooseInput(1);
    model.chooseInput(0);
    // There are three inputs, so index 7 names none and must produce no entry.
    model.chooseInput(7);
    EXPECT_EQ(inputs, (QList<Choice> { { "in-2", std::nullopt }, { "in-1", "in-2" } }));
}

// The name is looked up by the primary id, then by the secondary, and only among devices of the
// right kind. "out-1" exists, but as an output, so for the microphone it counts as gone.
TEST(AudioDevices, AGoneDeviceShowsItsFallbackElseSelect)
{
    const struct
    {
        std::optional<QString> primary;
        std::optional<QString> secondary;
        const char *shown;
    } cases[] = {
        { QStringLiteral("gone"), QStringLiteral("in-3"), "Built-in microphone" },
        { QStringLiteral("gone"), QStringLiteral("also gone"), "Select" },
        { QStringLiteral("in-1"), QStringLiteral("in-3"), "Headset" },
        // An output id is no microphone.
        { QStringLiteral("out-1"), std::nullopt, "Select" },
    };
    for (const auto &c : cases) {
        AudioDevicesModel model(
            kDevices, { .inputPrimary = c.primary, .inputSecondary = c.secondary }, {}, {});
        EXPECT_EQ(model.inputName(), c.shown) << c.primary->toStdString();
    }
}

// --- screen-share chooser

class FakeCapturer : public DesktopCapturer
{
public:
    // Counts the request before it may fail, so failed listings are included. As this is a
    // coroutine, the exception is kept in the task and reaches the one who awaits it.
    QCoro::Task<QList<CaptureSourcePtr>> getSources(CaptureSourceType type) override
    {
        ++lists;
        if (fails)
            throw std::runtime_error("no display");
        // A copy: QCoro moves what it returns.
        QList<CaptureSourcePtr> listed = type == CaptureSourceType::screen ? screens : windows;
        co_return listed;
    }
    // Notes which type was asked for: the length of the list gives the number of refreshes, its
    // last entry the tab they were for.
    QCoro::Task<bool> updateSources(CaptureSourceType type) override
    {
        updates << type;
        co_return true;
    }
    // These two only send the event and leave `screens` as it is, so a dialog must keep its own
    // list up to date.
    void add(CaptureSourcePtr s) { _added.emit(s); }
    void remove(CaptureSourcePtr s) { _removed.emit(s); }

    // Screens and windows have different ids, so the ids in a dialog show which type was loaded.
    QList<CaptureSourcePtr> screens {
        std::make_shared<DesktopCaptureSource>("screen:0", "Screen 1", CaptureSourceType::screen),
        std::make_shared<DesktopCaptureSource>("screen:1", "Screen 2", CaptureSourceType::screen)
    };
    QList<CaptureSourcePtr> windows { std::make_shared<DesktopCaptureSource>(
        "window:42", "Editor", CaptureSourceType::window) };
    int lists = 0;
    bool fails = false;
    QList<CaptureSourceType> updates;
};

class ScreenSelectTest : public ::testing::Test
{
protected:
    // Turns the dialog's answer into text, with "none" for a null source, so cancelling can be
    // told from no answer at all.
    std::unique_ptr<ScreenSelectDialogModel> open()
    {
        return std::make_unique<ScreenSelectDialogModel>(capturer, [this](CaptureSourcePtr s) {
            results << (s ? s->id() : QStringLiteral("none"));
        });
    }
    QStringList ids(const ScreenSelectDialogModel &model)
    {
        QStringList out;
        for (const CaptureSourcePtr &s : model.sources())
            out << s->id();
        return out;
    }
    // Moving the fake clock fires timers, but work they leave in Qt's event queue needs this
    // before a test reads the sources.
    void settle() { QCoreApplication::processEvents(); }

    test::FakeClock clock;
    std::shared_ptr<FakeCapturer> capturer = std::make_shared<FakeCapturer>();
    QStringList results;
};

// The first listing waits the full 100 ms: nothing has happened at 99. Refreshes then come at 3
// and 6 s. The 9 s after cancelling would have room for three more, but none may come.
TEST_F(ScreenSelectTest, LoadsAfter100MsAndRefreshesEveryThreeSecondsWhileOpen)
{
    auto dialog = open();
    clock.advance(99ms);
    EXPECT_EQ(capturer->lists, 0);
    clock.advance(1ms);
    settle();
    EXPECT_EQ(ids(*dialog), (QStringList { "screen:0", "screen:1" }));
    clock.advance(3s);
    clock.advance(3s);
    EXPECT_EQ(capturer->updates.size(), 2);
    dialog->cancel();
    clock.advance(9s);
    EXPECT_EQ(capturer->updates.size(), 2);
    EXPECT_EQ(results, (QStringList { "none" }));
}

TEST_F(ScreenSelectTest, ATabLoadsItsTypeOnly300MsAfterTheTap)
{
    auto dialog = open();
    clock.advance(100ms);
    settle();
    dialog->selectTab(1);
    // One millisecond short of the delay the type is still the old one: the switch takes effect
    // with the load, not with the tap.
    clock.advance(299ms);
    settle();
    EXPECT_EQ(dialog->sourceType(), int(CaptureSourceType::screen));
    clock.advance(1ms);
    settle();
    EXPECT_EQ(ids(*dialog), (QStringList { "window:42" }));
    // The refresh has to follow the tab, so its latest request is for windows.
    clock.advance(3s);
    EXPECT_EQ(capturer->updates.last(), CaptureSourceType::window);
    // Two quick switches reload twice; the last switch decides.
    dialog->selectTab(0);
    clock.advance(100ms);
    dialog->selectTab(1);
    // This is 300 ms after the first tap and 200 after the second. The first tap's load is not
    // cancelled, so the screens appear for a moment.
    clock.advance(200ms);
    settle();
    EXPECT_EQ(ids(*dialog), (QStringList { "screen:0", "screen:1" }));
    clock.advance(100ms);
    settle();
    // One listing on opening, one for the first tab change and two for the quick switches.
    EXPECT_EQ(capturer->lists, 4);
    EXPECT_EQ(ids(*dialog), (QStringList { "window:42" }));
}

TEST_F(ScreenSelectTest, ShareGivesTheSelectionEvenAfterItsSourceWentAndNoneWithout)
{
    auto dialog = open();
    clock.advance(100ms);
    settle();
    dialog->select("screen:1");
    // Takes the chosen source out of the list but not out of the selection, so sharing still
    // returns it.
    capturer->remove(capturer->screens[1]);
    EXPECT_EQ(ids(*dialog), (QStringList { "screen:0" }));
    dialog->share();
    EXPECT_EQ(results, (QStringList { "screen:1" }));
    // Late events change nothing once closed.
    QSignalSpy changed(dialog.get(), &ScreenSelectDialogModel::changed);
    // The capturer and the first source both outlive the closed dialog and go on sending. Neither
    // event may reach it.
    capturer->add(
        std::make_shared<DesktopCaptureSource>("screen:2", "Screen 3", CaptureSourceType::screen));
    capturer->screens[0]->setThumbnail("png");
    EXPECT_EQ(changed.size(), 0);

    auto empty = open();
    // Shared before any listing has arrived, so nothing can be selected and the answer is a null
    // source.
    empty->share();
    EXPECT_EQ(results, (QStringList { "screen:1", "none" }));
}

TEST_F(ScreenSelectTest, EventsOfTheCapturerAndTheSourcesRedraw)
{
    auto dialog = open();
    clock.advance(100ms);
    settle();
    QSignalSpy changed(dialog.get(), &ScreenSelectDialogModel::changed);
    // A new thumbnail, a new name and a new source each give one signal. The first two come from
    // the sources themselves, so the dialog has to listen to each source as well as to the
    // capturer.
    capturer->screens[0]->setThumbnail("png");
    capturer->screens[1]->setName("Screen two");
    capturer->add(
        std::make_shared<DesktopCaptureSource>("screen:2", "Screen 3", CaptureSourceType::screen));
    EXPECT_EQ(changed.size(), 3);
    EXPECT_EQ(ids(*dialog).size(), 3);
    // QML gets the thumbnail as a data URL, so the bytes are encoded in the text itself and need
    // no file.
    EXPECT_TRUE(dialog->sourcesList()[0]
                    .toMap()
                    .value("thumbnail")
                    .toString()
                    .startsWith("data:image/png;base64,"));
}

TEST_F(ScreenSelectTest, AFailedListingKeepsWhatWasShownAndStartsNoRefresh)
{
    auto dialog = open();
    clock.advance(100ms);
    settle();
    dialog->cancel();
    // Set only after the first dialog has loaded and closed, so the failure hits the new one
    // alone.
    capturer->fails = true;
    auto failing = open();
    clock.advance(100ms);
    settle();
    // The new dialog had nothing to show before the failure, so it stays empty, and the
    // three-second refresh must not have started.
    EXPECT_TRUE(failing->sources().isEmpty());
    EXPECT_FALSE(failing->refreshing());
}

} // namespace
} // namespace vx
