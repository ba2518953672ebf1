/*
 * Checks the call state notifier by what each operation leaves behind: the order of the member
 * ids, whether listeners were told, and details of the state. Most operations are rows of one
 * table, and a single loop runs each row on a new notifier that startCall has brought into the
 * same audio call. The last two tests stand apart because they need another beginning: one sets
 * state before initCall to see what is carried over, the other follows the order and number of
 * listener calls.
 */
#include "call_contacts.h"
#include "rtc/call_manager_state_notifier.h"

#include <gtest/gtest.h>

#include <functional>

namespace vx::test {
namespace {

// Never among the contacts of startCall, so the cases use X as the stranger to the call.
const ContactState X = contact(QStringLiteral("X"));
const ContactState own = contact(QStringLiteral("own"));

// Only the status is set; the other fields keep their defaults. A case that hands this to
// setMemberState therefore replaces the whole record, not just the status.
CallMemberRef record(CallMemberStatus status)
{
    auto r = std::make_shared<CallMemberState>();
    r->status = status;
    return r;
}

// A running audio call with A, B and C, A the caller and B the administrator.
void startCall(CallManagerStateNotifier &notifier)
{
    // B is passed twice, yet the cases expect the ids A, B, C: a repeated contact gives one
    // member, at its first place.
    notifier.initCall({ .callType = CallType::AUDIO,
                        .callerId = QStringLiteral("A"),
                        .contacts = { A, B, C, B },
                        .callState = CallState::CALL_IN_PROGRESS,
                        .memberStatus = CallMemberStatus::ACTIVE,
                        .ownContact = own,
                        .adminId = QStringLiteral("B") });
}

// The first dereference gives the stored reference, the second the record. The result of find is
// not checked, so the contact has to be a member at the time of the call.
const CallMemberState &of(const CallManagerStateNotifier &n, const ContactState &c)
{
    return **n.value().members.find(c);
}

TEST(CallManagerStateNotifierTest, EveryOperation)
{
    using Op = std::function<void(CallManagerStateNotifier &)>;
    using Check = std::function<void(const CallManagerStateNotifier &)>;
    // The field members is the expected order of ids after op, not the input. notifies says
    // whether a listener was called at least once, and check may be left empty when the ids and
    // the notification say enough.
    const struct
    {
        const char *name;
        Op op;
        QStringList members;
        bool notifies;
        Check check;
    } cases[] = {
        { "initCall",
          [](auto &) {},
          { "A", "B", "C" },
          false,
          [](const auto &n) {
              // The operation of this row is empty because startCall has already run initCall,
              // before the listener was added; that is why no notification is expected.
              EXPECT_EQ(n.callState(), CallState::CALL_IN_PROGRESS);
              // This asks about the own user. The administrator is B and the own contact is "own",
              // so the answer is false although the call has an administrator.
              EXPECT_FALSE(n.isAdmin());
              EXPECT_EQ(n.callerId(), QStringLiteral("A"));
              EXPECT_TRUE(of(n, B).isAdmin);
              EXPECT_FALSE(of(n, A).isAdmin);
              EXPECT_EQ(n.value().cameraType, CameraType::NONE);
              ASSERT_TRUE(n.value().user);
              EXPECT_TRUE(n.value().user->second->isMe);
              // The call is an audio call, so the own entry starts without video; the video call
              // further down expects the opposite.
              EXPECT_FALSE(n.value().user->second->hasVideoTrack);
              EXPECT_EQ(n.value().user->second->status, CallMemberStatus::ACTIVE);
          } },
        { "setCallState",
          [](auto &n) { n.setCallState(CallState::DISCONNECTED); },
          { "A", "B", "C" },
          true,
          [](const auto &n) {
              EXPECT_EQ(n.callState(), CallState::DISCONNECTED);
          } },
        { "setCallState to the current state",
          [](auto &n) { n.setCallState(CallState::CALL_IN_PROGRESS); },
          { "A", "B", "C" },
          false,
          {} },
        { "setMemberState in place",
          [](auto &n) {
              // The contact has the id of B but another alias. The member is found by its id and
              // its record replaced, while the stored contact keeps the alias "B" and its place in
              // the list.
              n.setMemberState(contact(QStringLiteral("B"), QStringLiteral("new")),
                               record(CallMemberStatus::DISCONNECTED));
          },
          { "A", "B", "C" },
          true,
          [](const auto &n) {
              EXPECT_EQ(of(n, B).status, CallMemberStatus::DISCONNECTED);
              EXPECT_EQ(n.value().members[1].first.alias, QStringLiteral("B"))
                  << "the stored contact stays";
          } },
        { "setMemberState with updateEntry moves to the end",
          [](auto &n) {
              // With the last argument true the stored contact is replaced as well, and the entry
              // is put in again at the end: A, B, C becomes B, C, A.
              n.setMemberState(contact(QStringLiteral("A"), QStringLiteral("renamed")),
                               record(CallMemberStatus::ACTIVE), true);
          },
          { "B", "C", "A" },
          true,
          [](const auto &n) {
              EXPECT_EQ(n.value().members[2].first.alias, QStringLiteral("renamed"));
          } },
        { "setMemberState adds an active stranger",
          [](auto &n) { n.setMemberState(X, record(CallMemberStatus::ACTIVE)); },
          { "A", "B", "C", "X" },
          true,
          {} },
        { "setMemberState ignores an inactive stranger",
          [](auto &n) {
              // A contact that is not a member is added only with a suitable status: ACTIVE in the
              // row above adds it, DISCONNECTED here is refused with false and tells no listener.
              EXPECT_FALSE(n.setMemberState(X, record(CallMemberStatus::DISCONNECTED)));
          },
          { "A", "B", "C" },
          false,
          {} },
        { "updateMembersCallStatus",
          [](auto &n) {
              ContactMap<CallMemberStatus> statuses;
              statuses.set(C, CallMemberStatus::BUSY);
              // X is not a member. Its status is dropped and does not add it, while C in the same
              // map is still updated.
              statuses.set(X, CallMemberStatus::BUSY);
              n.updateMembersCallStatus(statuses);
          },
          { "A", "B", "C" },
          true,
          [](const auto &n) {
              EXPECT_EQ(of(n, C).status, CallMemberStatus::BUSY);
              EXPECT_EQ(of(n, A).status, CallMemberStatus::ACTIVE);
          } },
        { "addMembers resets a member in place and appends new ones",
          [](auto &n) {
              // X is new and goes to the end. A is a member already, so it keeps the first place
              // but gets a new record: its status falls back from ACTIVE to DIAL and its caller
              // flag is gone.
              n.addMembers({ X, A });
          },
          { "A", "B", "C", "X" },
          true,
          [](const auto &n) {
              EXPECT_EQ(of(n, A).status, CallMemberStatus::DIAL);
              EXPECT_FALSE(of(n, A).isCaller) << "a fresh record";
              EXPECT_EQ(of(n, X).status, CallMemberStatus::DIAL);
          } },
        { "removeMembers",
          [](auto &n) {
              // An unknown contact in the list does no harm: B is removed, X is passed over.
              n.removeMembers({ B, X });
          },
          { "A", "C" },
          true,
          {} },
        { "addVideoTrack re-sorts",
          [](auto &n) { n.addVideoTrack(QStringLiteral("C")); },
          { "C", "A", "B" },
          true,
          [](const auto &n) {
              // A member with video sorts ahead of those without, and the others keep their order,
              // so A, B, C becomes C, A, B.
              EXPECT_TRUE(of(n, C).hasVideoTrack);
          } },
        { "addVideoTrack of no member",
          [](auto &n) { n.addVideoTrack(QStringLiteral("X")); },
          { "A", "B", "C" },
          false,
          {} },
        { "removeVideoTrack",
          [](auto &n) {
              // Adding the track moves C to the front, and taking it away does not bring the old
              // order back: with no video left the three rank equal, so the expected ids remain C,
              // A, B.
              n.addVideoTrack(QStringLiteral("C"));
              n.removeVideoTrack(QStringLiteral("C"));
          },
          { "C", "A", "B" },
          true,
          [](const auto &n) {
              EXPECT_FALSE(of(n, C).hasVideoTrack);
          } },
        { "toggleMicrophoneMute",
          [](auto &n) { EXPECT_TRUE(n.toggleMicrophoneMute()); },
          { "A", "B", "C" },
          true,
          [](const auto &n) {
              EXPECT_TRUE(n.value().isMicrophoneMuted);
          } },
        { "toggleCamera",
          [](auto &n) {
              // The first call turns the camera on from NONE. The second passes true and leaves it
              // on, where a plain second call would turn it off, as the next row shows.
              EXPECT_TRUE(n.toggleCamera());
              EXPECT_TRUE(n.toggleCamera(true)) << "from sharing it stays on";
          },
          { "A", "B", "C" },
          true,
          [](const auto &n) {
              EXPECT_EQ(n.value().cameraType, CameraType::FRONTAL);
          } },
        { "toggleCamera off",
          [](auto &n) {
              n.toggleCamera();
              EXPECT_FALSE(n.toggleCamera());
          },
          { "A", "B", "C" },
          true,
          [](const auto &n) {
              EXPECT_EQ(n.value().cameraType, CameraType::NONE);
          } },
        { "toggleScreenSharing from a video call",
          [](auto &n) { EXPECT_TRUE(n.toggleScreenSharing(true)); },
          { "A", "B", "C" },
          true,
          [](const auto &n) {
              // The call began as audio with the camera at NONE, so FRONTAL can only come from the
              // argument true. The next row leaves the argument out and the camera stays at NONE.
              EXPECT_TRUE(n.value().isScreenSharing);
              EXPECT_EQ(n.value().cameraType, CameraType::FRONTAL);
          } },
        { "toggleScreenSharing plain keeps the camera",
          [](auto &n) { EXPECT_TRUE(n.toggleScreenSharing()); },
          { "A", "B", "C" },
          true,
          [](const auto &n) {
              EXPECT_EQ(n.value().cameraType, CameraType::NONE);
          } },
        { "toggleMemberAudio",
          [](auto &n) {
              // For a member the result is the new muted state. For X there is nothing to toggle
              // and the result is false.
              EXPECT_TRUE(n.toggleMemberAudio(B));
              EXPECT_FALSE(n.toggleMemberAudio(X));
          },
          { "A", "B", "C" },
          true,
          [](const auto &n) {
              EXPECT_TRUE(of(n, B).isMutedLocally);
          } },
        { "togglePinMember re-sorts",
          [](auto &n) { n.togglePinMember(C); },
          { "C", "A", "B" },
          true,
          [](const auto &n) {
              // Pinning ranks a member first in the same way as video does: C moves ahead of A and
              // B.
              EXPECT_TRUE(of(n, C).isPinned);
          } },
        { "togglePinMember of no member",
          [](auto &n) { n.togglePinMember(X); },
          { "A", "B", "C" },
          false,
          {} },
        { "addCallbackRequest replaces the time in place",
          [](auto &n) {
              // X is asked for twice. The second time replaces the first, 1 by 3, and X keeps its
              // place before A. The requests are a map of their own, so X does not become a
              // member.
              n.addCallbackRequest(X, 1);
              n.addCallbackRequest(A, 2);
              n.addCallbackRequest(X, 3);
          },
          { "A", "B", "C" },
          true,
          [](const auto &n) {
              EXPECT_EQ(n.value().callbackRequests.ids(), (QStringList { "X", "A" }));
              EXPECT_EQ(*n.value().callbackRequests.find(X), 3);
              EXPECT_TRUE(n.hasCallbackRequests());
          } },
        { "deleteCallbackRequest",
          [](auto &n) {
              n.addCallbackRequest(X, 1);
              n.deleteCallbackRequest(X);
          },
          { "A", "B", "C" },
          true,
          [](const auto &n) {
              EXPECT_FALSE(n.hasCallbackRequests());
          } },
        { "reset keeps the call-back requests; clear empties them",
          [](auto &n) {
              // These checks sit inside the operation because they look at the state between reset
              // and clearCallbackRequests; the check below runs after both. Reset empties the
              // members, unmutes the microphone and turns off the camera that
              // toggleScreenSharing(true) had switched on, but keeps the sharing flag, the own
              // entry and the requests.
              n.addCallbackRequest(X, 1);
              n.toggleMicrophoneMute();
              n.toggleScreenSharing(true);
              n.reset();
              EXPECT_TRUE(n.hasCallbackRequests());
              EXPECT_TRUE(n.value().isScreenSharing) << "carried over";
              EXPECT_TRUE(n.value().user);
              n.clearCallbackRequests();
          },
          {},
          true,
          [](const auto &n) {
              EXPECT_EQ(n.callState(), CallState::FREE);
              EXPECT_FALSE(n.value().isMicrophoneMuted);
              EXPECT_EQ(n.value().cameraType, CameraType::NONE);
              EXPECT_FALSE(n.hasCallbackRequests());
          } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new notifier for each row keeps the rows independent, so their order does not matter.
        CallManagerStateNotifier notifier;
        startCall(notifier);
        int told = 0;
        // Added after startCall, so only calls caused by the operation are counted.
        notifier.addListener([&told] { ++told; });
        c.op(notifier);
        EXPECT_EQ(notifier.value().members.ids(), c.members);
        // Only whether listeners were told is compared, not how often, since several rows perform
        // more than one change.
        EXPECT_EQ(told > 0, c.notifies);
        // An empty std::function tests false; calling it would throw std::bad_function_call.
        if (c.check)
            c.check(notifier);
    }
}

TEST(CallManagerStateNotifierTest, InitCallWithoutAdminAndAVideoCallCarriesMuteAndRequests)
{
    CallManagerStateNotifier notifier;
    // Both are set before there is a call, so the checks on them below show that initCall takes
    // them over from the old state.
    notifier.toggleMicrophoneMute();
    notifier.addCallbackRequest(X, 7);
    // callerId and adminId are left out. The notifier then has no caller, and neither the own user
    // nor A counts as administrator.
    notifier.initCall({ .callType = CallType::VIDEO,
                        .contacts = { A },
                        .callState = CallState::INCOMING_CALL,
                        .memberStatus = CallMemberStatus::INCOMING_DIAL,
                        .ownContact = own });
    const CallManagerState &state = notifier.value();
    EXPECT_FALSE(state.isAdmin);
    EXPECT_FALSE(of(notifier, A).isAdmin);
    EXPECT_FALSE(notifier.callerId());
    // The type VIDEO alone turns the camera on and gives the own entry its video track; in the
    // audio call of startCall both are off.
    EXPECT_EQ(state.cameraType, CameraType::FRONTAL);
    EXPECT_TRUE(state.user->second->hasVideoTrack);
    EXPECT_TRUE(state.isMicrophoneMuted) << "carried over";
    EXPECT_TRUE(notifier.hasCallbackRequests());
    EXPECT_EQ(of(notifier, A).status, CallMemberStatus::INCOMING_DIAL);
}

TEST(CallManagerStateNotifierTest, ListenersInOrderAndOnlyOnChange)
{
    CallManagerStateNotifier notifier;
    QStringList calls;
    notifier.addListener([&calls] { calls << QStringLiteral("first"); });
    // The returned number is the handle that removeListener needs later.
    const int second = notifier.addListener([&calls] { calls << QStringLiteral("second"); });
    // The second call sets the same state again and must stay silent, so the list holds one
    // "first" and one "second", in the order in which they were added.
    notifier.setCallState(CallState::DIAL);
    notifier.setCallState(CallState::DIAL);
    EXPECT_EQ(calls, (QStringList { "first", "second" }));
    notifier.removeListener(second);
    notifier.setCallState(CallState::FREE);
    EXPECT_EQ(calls, (QStringList { "first", "second", "first" }));

    // Replacing only the own entry is no change.
    calls.clear();
    startCall(notifier);
    // Starting the call has told the remaining listener, and that entry must not count below.
    calls.clear();
    // The contacts are empty, so the members go from A, B, C to none. With one listener left,
    // exactly one entry shows that initCall tells it once for the whole new state, not once per
    // field.
    notifier.initCall({ .callType = CallType::AUDIO,
                        .callerId = QStringLiteral("A"),
                        .contacts = {},
                        .callState = CallState::CALL_IN_PROGRESS,
                        .ownContact = own });
    EXPECT_EQ(calls.size(), 1) << "the members changed";
}

} // namespace
} // namespace vx::test
