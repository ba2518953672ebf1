#include "processor_fixture.h"

#include "actions/messages/message_actions.h"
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
    await(actions.synchronize(clock.now().addSecs(-1), { row.id }));
    EXPECT_EQ(unreadOf(kPeer), 1) << "in the state once the synchronisation completed";
}

// The synchronisation after a catch-up brings into the state what the catch-up wrote or
// changed, not every message since its first change: a read receipt for the oldest message of a
// long chat loads none of the others.
TEST_F(RealtimeBindings, TheSynchronisationTakesOnlyWhatTheCatchUpChanged)
{
    stateActions->passOn = std::make_shared<DispatchingRealtimeStateActions>();
    constexpr int kStored = 300;
    for (int i = 0; i < kStored; ++i) {
        MessageDO row = MessageDO::fromServerMessage(ServerMessage {});
        row.id = QStringLiteral("old-%1").arg(i);
        row.chatId = kPeer;
        row.sender = kServerId;
        row.receiver = kPeer;
        row.status = MessageStatus::SENT;
        row.createDate = clock.now().addSecs(i - 3600);
        await(MessageDAO().insert(row));
    }
    LoadContactMessagesAction open { .serverId = kPeer };
    run(std::move(open));
    const auto loaded = [&] {
        QStringList ids;
        for (const MessageRef &message : store->state().conversations.at(kPeer).messages)
            ids << message->id;
        return ids;
    };
    const qsizetype page = loaded().size();
    ASSERT_LT(page, kStored);
    const QString fresh = queue(common(QStringLiteral("new")));
    queue(receipt("READ_CONFIRM", { QStringLiteral("old-0") }));
    communicate();
    idle();
    ASSERT_EQ(stateActions->synchronizations.size(), 1);
    EXPECT_EQ(stateActions->synchronizations.first().toMSecsSinceEpoch(),
              stored(QStringLiteral("old-0"))->createDate.toMSecsSinceEpoch());
    const QStringList after = loaded();
    EXPECT_TRUE(after.contains(fresh));
    EXPECT_FALSE(after.contains(QStringLiteral("old-150")))
        << "untouched rows stay out of the state";
    EXPECT_LE(after.size(), page + 2);
    EXPECT_EQ(stored(QStringLiteral("old-0"))->status, MessageStatus::READ);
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
