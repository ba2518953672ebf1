#include "processor_fixture.h"

#include "app/realtime_services.h"
#include "db/dao/message_dao.h"

namespace vx::test {
namespace {

using RealtimeBindings = ProcessorTest;

// The binding the program registers runs the contact actions themselves.
TEST_F(RealtimeBindings, SynchronisingWaitsForTheUnreadCountsOfTheDatabase)
{
    MessageDO row = MessageDO::fromServerMessage(ServerMessage {});
    row.id = QStringLiteral("caught-up");
    row.chatId = kPeer;
    row.sender = kPeer;
    row.receiver = kServerId;
    row.status = MessageStatus::RECEIVED;
    row.createDate = clock.now();
    await(MessageDAO().insert(row));
    ASSERT_EQ(unreadOf(kPeer), 0);

    DispatchingRealtimeStateActions actions;
    await(actions.synchronize(clock.now().addSecs(-1)));
    EXPECT_EQ(unreadOf(kPeer), 1) << "in the state once the synchronisation completed";
}

TEST_F(RealtimeBindings, ATypingSignalShowsInThePersonsChat)
{
    DispatchingRealtimeStateActions actions;
    actions.typingSignal(kPeer, kPeer);
    EXPECT_TRUE(settle([&] {
        const std::optional<ContactRef> chat = store->state().contactList.findById(kPeer);
        return chat && (*chat)->extendedStatus.type == ExtendedStatusType::TYPING_PERSON;
    }));
}

} // namespace
} // namespace vx::test
