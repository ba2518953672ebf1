/*
 * Checks the call state as a plain value, without a notifier: where the own tile goes, how members
 * are sorted, what equality looks at, what a copied member keeps and how call types are read.
 * Small helpers build member lists from short literals, and the layout tests then compare only the
 * resulting order of ids. The records are shared pointers, which matters for equality: two lists
 * are equal only when they hold the same records.
 */
#include "call_contacts.h"
#include "rtc/call_manager_state.h"

#include <gtest/gtest.h>

namespace vx::test {
namespace {

// Each call makes a new record, even for the same flags. The equality test depends on that.
CallMemberRef member(bool pinned = false, bool video = false)
{
    auto record = std::make_shared<CallMemberState>();
    record->isPinned = pinned;
    record->hasVideoTrack = video;
    return record;
}

// The defaults let a row write { "C" } for a member that is neither pinned nor has video.
struct Member
{
    const char *id;
    bool pinned = false;
    bool video = false;
};

CallMembers members(std::initializer_list<Member> list)
{
    CallMembers out;
    for (const Member &m : list)
        out.append(contact(QString::fromLatin1(m.id)), member(m.pinned, m.video));
    return out;
}

// The own entry is kept in user, outside members, so it shows in a list only when fullMembers puts
// it there.
CallManagerState withOwnVideo(CallMembers list)
{
    CallManagerState state;
    state.members = std::move(list);
    state.cameraType = CameraType::FRONTAL;
    auto own = std::make_shared<CallMemberState>();
    own->isMe = true;
    state.user = std::make_pair(contact(QStringLiteral("own")), CallMemberRef(own));
    return state;
}

// The own tile is shown when the camera is on or the screen is shared. It goes behind the pinned
// members: A and B pinned, then C, gives A, B, own, C. With nobody pinned it takes the second
// place, C, own, D, or the end when there is only C. An empty list stays empty, without an own
// tile.
TEST(CallManagerStateTest, FullMembersPlaceTheOwnTile)
{
    const struct
    {
        const char *name;
        CallMembers members;
        bool video;
        bool sharing;
        QStringList expected;
    } cases[] = {
        { "video off, no sharing: the members alone",
          members({ { "C" }, { "D" } }),
          false,
          false,
          { "C", "D" } },
        { "after the pinned run",
          members({ { "A", true }, { "B", true }, { "C" } }),
          true,
          false,
          { "A", "B", "own", "C" } },
        { "second place", members({ { "C" }, { "D" } }), true, false, { "C", "own", "D" } },
        { "one member: appended", members({ { "C" } }), true, false, { "C", "own" } },
        { "sharing without video counts",
          members({ { "C" }, { "D" } }),
          false,
          true,
          { "C", "own", "D" } },
        { "every member pinned",
          members({ { "A", true }, { "B", true } }),
          true,
          false,
          { "A", "B", "own" } },
        { "no members", members({}), true, false, {} },
    };
    for (const auto &c : cases) {
        CallManagerState state = withOwnVideo(c.members);
        // Replaces the camera that withOwnVideo turned on, so that each row decides it.
        state.cameraType = c.video ? CameraType::FRONTAL : CameraType::NONE;
        state.isScreenSharing = c.sharing;
        EXPECT_EQ(state.fullMembers().ids(), c.expected) << c.name;
        // fullMembers has to work on a list of its own; the stored members must not gain the own
        // entry.
        EXPECT_EQ(state.members.ids(), c.members.ids()) << c.name << ": members stay as they were";
    }
}

// Pinned members come first, then those with video, then the rest, each group in its old order. In
// the second row C and D are pinned, B has video and A has neither, which gives C, D, B, A.
TEST(CallManagerStateTest, SortingKeepsTheOrderWithinEachGroup)
{
    const struct
    {
        CallMembers members;
        QStringList expected;
    } cases[] = {
        { members({ { "A", false, true }, { "B" }, { "C", false, true } }), { "A", "C", "B" } },
        { members({ { "A" }, { "B", false, true }, { "C", true }, { "D", true, true } }),
          { "C", "D", "B", "A" } },
    };
    for (const auto &c : cases) {
        const CallMembers once = CallManagerState::sorted(c.members);
        EXPECT_EQ(once.ids(), c.expected);
        EXPECT_EQ(CallManagerState::sorted(once).ids(), c.expected)
            << "sorting again changes nothing";
    }
    // A negative result means an earlier place. Among pinned members video no longer counts, so
    // the third comparison gives 0, and that is why D with video stays behind C above.
    EXPECT_LT(member(true)->compareTo(*member(false, true)), 0);
    EXPECT_LT(member(false, true)->compareTo(*member()), 0);
    EXPECT_EQ(member(true, false)->compareTo(*member(true, true)), 0);
}

TEST(CallManagerStateTest, EqualityIgnoresTheOwnEntryAndOrderButNotRecordIdentity)
{
    const CallMembers list = members({ { "A" }, { "B" } });
    CallManagerState a;
    a.members = list;
    // The copy holds the same record pointers as a, so the two differ only in the own entry.
    CallManagerState b = a;
    b.user = std::make_pair(contact(QStringLiteral("own")), member());
    EXPECT_EQ(a, b) << "the own entry is not compared";

    CallManagerState reordered;
    // The same records are put in, in reverse order.
    reordered.members.append(list[1].first, list[1].second);
    reordered.members.append(list[0].first, list[0].second);
    EXPECT_EQ(a, reordered) << "maps compare regardless of order";

    CallManagerState replaced = a;
    // The id and the flags are the same as before, but the record is another object. Records are
    // compared by identity, so replacing one counts as a change.
    replaced.members.set(list[0].first, member());
    EXPECT_NE(a, replaced) << "an equal-looking new record still differs";

    CallManagerState requests = a;
    requests.callbackRequests.set(contact(QStringLiteral("A")), 5);
    EXPECT_NE(a, requests);
}

TEST(CallManagerStateTest, MemberCopyKeepsTheFixedFlags)
{
    auto caller = std::make_shared<CallMemberState>();
    caller->isCaller = true;
    caller->isAdmin = true;
    // Only the named fields change. The caller and administrator flags are not among them and come
    // from the original, and the result is a new object.
    const CallMemberRef copy
        = caller->copy({ .hasVideoTrack = true, .status = CallMemberStatus::ACTIVE });
    EXPECT_TRUE(copy->isCaller);
    EXPECT_TRUE(copy->isAdmin);
    EXPECT_TRUE(copy->hasVideoTrack);
    EXPECT_FALSE(copy->isPinned);
    EXPECT_EQ(copy->status, CallMemberStatus::ACTIVE);
    EXPECT_NE(copy.get(), caller.get());
}

// The match is exact and case-sensitive: "audio" reads as VIDEO, and so does "SCREEN_SHARE".
TEST(CallManagerStateTest, OnlyAudioReadsBackAsAudio)
{
    EXPECT_EQ(CallTypeHelper::fromString(QStringLiteral("AUDIO")), CallType::AUDIO);
    for (const char *name : { "VIDEO", "SCREEN_SHARE", "audio", "" })
        EXPECT_EQ(CallTypeHelper::fromString(QString::fromLatin1(name)), CallType::VIDEO) << name;
}

} // namespace
} // namespace vx::test
