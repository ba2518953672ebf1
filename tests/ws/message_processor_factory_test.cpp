/*
 * Runs the catch-up that comes with a connection: waiting messages are fetched, applied in order
 * and confirmed by one receipt, and the state is then synchronised from a date taken from them.
 * Messages that come live during the fetch are held and applied after the fetched ones, before the
 * status becomes CONNECTED. The buffer rows carry a processed and a confirmed flag, so a message
 * whose receipt failed is confirmed later without being applied twice. Retries wait on the test
 * clock, so a test that needs them keeps communicate() pending and moves the clock between its
 * settle() calls.
 */
#include "processor_fixture.h"

#include "actions/messages/message_actions.h"
#include "redux/state/message_state.h"

namespace vx::test {
namespace {

const QString kFetchPath = QStringLiteral("/api/server/message");

using CatchUp = ProcessorTest;

// A resend task must return a coroutine; the co_return makes this one, which ends without doing
// any work.
QCoro::Task<> nothing()
{
    co_return;
}

// Throws when the body is not valid JSON, which fails the test that asked for it.
Json bodyOf(const GatewayRequest &request)
{
    return Json::parse(request.body.constBegin(), request.body.constEnd());
}

TEST_F(CatchUp, AppliesWhatWaitedOnceInOrderWithOneReceipt)
{
    QStringList ids;
    for (const char *text : { "one", "two", "three" }) {
        // Gives each message a date of its own, so that the expected order does not rest on equal
        // times.
        clock.advance(10ms);
        ids << queue(common(QString::fromLatin1(text)));
    }
    communicate();

    EXPECT_EQ(status(), ConnectionStatus::CONNECTED);
    EXPECT_EQ(factory->communicationState(), CommunicationState::ESTABLISHED);
    const std::vector<MessageDO> rows = storedMessages();
    ASSERT_EQ(rows.size(), 3u);
    QStringList texts;
    for (const MessageDO &row : rows) {
        texts << row.content.value_or(QString());
        EXPECT_EQ(row.status, MessageStatus::RECEIVED);
        EXPECT_EQ(row.chatId, kPeer);
    }
    EXPECT_EQ(texts, (QStringList { "one", "two", "three" }));
    // One receipt: the peer is told of all three.
    const QList<GatewayRequest> receipts = gateway.requests("PUT", kReceiptPath);
    ASSERT_EQ(receipts.size(), 1);
    const Json body = bodyOf(receipts.first());
    EXPECT_EQ(body["status"], "DELIVERED");
    // The ids are grouped by the person who is to be told, so all three stand under the peer.
    EXPECT_EQ(body["notifiable"][kPeer.toStdString()].size(), 3u);
    EXPECT_EQ(queuedForMe(), 0);
    EXPECT_TRUE(bufferRows().empty());
    // Quietly: no sound, no notice; one synchronisation from the first message.
    EXPECT_TRUE(sounds->played.isEmpty());
    EXPECT_TRUE(notifications->calls.isEmpty());
    ASSERT_EQ(stateActions->synchronizations.size(), 1);
    EXPECT_EQ(stateActions->synchronizations.first(), rows.front().createDate);
    EXPECT_EQ(stateActions->onlineRefreshes, 1);
    EXPECT_EQ(calls->checks, 1);
}

TEST_F(CatchUp, NothingWaitingSendsNoReceiptAndDoesNotSynchronise)
{
    communicate();
    EXPECT_EQ(status(), ConnectionStatus::CONNECTED);
    EXPECT_EQ(gateway.count("PUT", kReceiptPath), 0);
    EXPECT_TRUE(stateActions->synchronizations.isEmpty());

    // Connected: a second start does nothing.
    communicate();
    // Still one fetch after two calls of communicate().
    EXPECT_EQ(gateway.count("GET", kFetchPath), 1);
}

struct FetchCase
{
    // How many fetches in a row are answered with status 400. Three leave the fourth to succeed;
    // four use up all the attempts of one run.
    int failures;
    bool caughtUp;
};

class FetchRetry : public ProcessorTest, public ::testing::WithParamInterface<FetchCase>
{
};

// Three failures and a good answer: four fetches a second apart and one catch-up; a fourth
// failure ends it.
TEST_P(FetchRetry, FetchesAtMostFourTimesOneSecondApart)
{
    const FetchCase c = GetParam();
    gateway.fail("GET", kFetchPath, Fault::status(400), c.failures);
    const QString id = queue(common(QStringLiteral("waiting")));
    // Kept pending and not awaited: the run waits on the clock between its fetches, and only this
    // test moves that clock.
    Pending<void> run(factory->communicate());
    for (int i = 1; i < 4; ++i) {
        const QString failed = QStringLiteral("Fetch offline messages failed after ")
            + QString::number(i) + QStringLiteral(" attempts");
        // The log line shows that attempt i has failed. Moving the clock before that would spend
        // the time before the wait for the next attempt has begun.
        ASSERT_TRUE(settle([&] { return processorLogCount(failed) == 1; })) << i;
        clock.advance(999ms);
        pumpFor(20ms);
        // After failure i there have been i fetches. At 999 ms the number is unchanged, and the
        // one millisecond more brings it to i + 1, so the loop ends with the fourth fetch.
        EXPECT_EQ(gateway.count("GET", kFetchPath), i) << "not before a second";
        clock.advance(1ms);
        ASSERT_TRUE(settle([&] { return gateway.count("GET", kFetchPath) == i + 1; }));
    }
    ASSERT_TRUE(settle([&] { return run.done(); }));
    EXPECT_EQ(gateway.count("GET", kFetchPath), 4);
    EXPECT_EQ(status() == ConnectionStatus::CONNECTED, c.caughtUp);
    EXPECT_EQ(stored(id).has_value(), c.caughtUp);
    // The last failure is an error of its own, not one more attempt.
    const int gaveUp = processorLogCount(QStringLiteral("Fetch offline messages failed"))
        - processorLogCount(QStringLiteral("Fetch offline messages failed after"));
    EXPECT_EQ(gaveUp, c.caughtUp ? 0 : 1);
    EXPECT_EQ(gateway.count("PUT", kReceiptPath), c.caughtUp ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Failures, FetchRetry,
                         ::testing::Values(FetchCase { 3, true }, FetchCase { 4, false }),
                         [](const ::testing::TestParamInfo<FetchCase> &info) {
                             // Gives the names "failures3" and "failures4"; GoogleTest needs them
                             // to be unique and without spaces or punctuation.
                             return "failures" + std::to_string(info.param.failures);
                         });

TEST_F(CatchUp, GivingUpHoldsLiveMessagesAndTriesAgainOnATimer)
{
    // Four failures are exactly what one run uses up, so the first fetch of the later retry
    // succeeds.
    gateway.fail("GET", kFetchPath, Fault::status(400), 4);
    Pending<void> run(factory->communicate());
    for (int i = 1; i < 4; ++i) {
        const QString failed = QStringLiteral("Fetch offline messages failed after ")
            + QString::number(i) + QStringLiteral(" attempts");
        ASSERT_TRUE(settle([&] { return processorLogCount(failed) == 1; }));
        clock.advance(1000ms);
    }
    ASSERT_TRUE(settle([&] { return run.done(); }));
    EXPECT_EQ(status(), ConnectionStatus::SYNCHRONIZATION);
    // The state stays in the offline phase after giving up. That is why the message below goes to
    // the live buffer and is not applied at once.
    EXPECT_EQ(factory->communicationState(), CommunicationState::PROCESS_OFFLINE);

    // Live messages wait meanwhile; the retry takes them in.
    const QString live = queue(common(QStringLiteral("live")));
    ASSERT_TRUE(settle([&] { return factory->liveBufferSize() == 1; }));
    EXPECT_FALSE(stored(live));
    // Nobody calls communicate() again here: one second on the clock is enough to start the new
    // attempt.
    clock.advance(1000ms);
    ASSERT_TRUE(settle([&] { return status() == ConnectionStatus::CONNECTED; }));
    idle();
    ASSERT_TRUE(stored(live));
    EXPECT_EQ(stored(live)->content, QStringLiteral("live"));
    EXPECT_EQ(factory->liveBufferSize(), 0);
    EXPECT_EQ(queuedForMe(), 0);
    EXPECT_TRUE(bufferRows().empty());
}

TEST_F(CatchUp, LiveMessagesDuringTheFetchWaitAndAreTakenOnce)
{
    // Nothing waits in this first run, so it does not synchronise. The single synchronisation
    // checked at the end therefore belongs to the held fetch.
    communicate();
    // The next fetch is answered late: what comes live meanwhile is also in its answer.
    holdNextFetch(500ms);
    const QString both = queue(common(QStringLiteral("both")));
    // Only pushed, never queued: only the live path knows it.
    const QString onlyLive = QStringLiteral("only-live");
    Json pushed = common(QStringLiteral("pushed"));
    // This message goes past the gateway's queue, so its id, receiver and date are filled in by
    // hand.
    pushed["id"] = onlyLive.toStdString();
    pushed["receiver"] = kServerId.toStdString();
    pushed["createDate"] = clock.nowMs();
    pushLive(pushed);
    // Both messages are held: the queued one is pushed live as well and will come a second time
    // with the fetch.
    ASSERT_TRUE(settle([&] { return factory->liveBufferSize() == 2; }));
    EXPECT_FALSE(stored(both));
    EXPECT_FALSE(stored(onlyLive));

    clock.advance(500ms);
    ASSERT_TRUE(settle([&] { return status() == ConnectionStatus::CONNECTED; }));
    ASSERT_TRUE(stored(both));
    ASSERT_TRUE(stored(onlyLive));
    // Three arrivals but two ids, so two rows.
    EXPECT_EQ(storedMessages().size(), 2u);
    // Both were applied quietly, before the one synchronisation.
    EXPECT_EQ(unreadOf(kPeer), 0);
    EXPECT_TRUE(notifications->calls.isEmpty());
    EXPECT_EQ(stateActions->synchronizations.size(), 1);
    EXPECT_EQ(queuedForMe(), 0);
    EXPECT_TRUE(bufferRows().empty());
}

// The held receipt names a message that only the fetched ones bring: it finds it only when it
// is applied after them.
TEST_F(CatchUp, HeldMessagesAreAppliedAfterTheFetchedOnes)
{
    communicate();
    holdNextFetch(500ms);
    Json mine = common(QStringLiteral("sent from my other device"), kServerId);
    mine["receiver"] = kPeer.toStdString();
    const QString id = queue(mine);
    Json delivered = receipt("DELIVERED", { id });
    delivered["id"] = "held-receipt";
    delivered["receiver"] = kServerId.toStdString();
    delivered["createDate"] = clock.nowMs();
    pushLive(delivered);
    // The two held ones are the live copy of the own message and the receipt, which the fetch will
    // not bring.
    ASSERT_TRUE(settle([&] { return factory->liveBufferSize() == 2; }));
    clock.advance(500ms);
    ASSERT_TRUE(settle([&] { return status() == ConnectionStatus::CONNECTED; }));
    ASSERT_TRUE(stored(id));
    EXPECT_EQ(stored(id)->status, MessageStatus::RECEIVED);
}

TEST_F(CatchUp, OnlyHeldMessagesSynchroniseFromTheFirstOfThem)
{
    communicate();
    holdNextFetch(500ms);
    Json pushed = common(QStringLiteral("pushed"));
    pushed["id"] = "held";
    pushed["receiver"] = kServerId.toStdString();
    // Five seconds before the clock, so that the date of the message can be told from the current
    // time when the synchronisation is checked.
    pushed["createDate"] = clock.nowMs() - 5000;
    pushLive(pushed);
    ASSERT_TRUE(settle([&] { return factory->liveBufferSize() == 1; }));
    clock.advance(500ms);
    ASSERT_TRUE(settle([&] { return status() == ConnectionStatus::CONNECTED; }));
    ASSERT_TRUE(stored(QStringLiteral("held")));
    // Its row was written when it was held: the batch receipt took it, or it is left flagged
    // applied, so that the next catch-up only confirms it.
    for (const ServerMessageDO &row : bufferRows())
        EXPECT_TRUE(row.isProcessed) << row.id.toStdString();
    ASSERT_EQ(stateActions->synchronizations.size(), 1);
    EXPECT_EQ(stateActions->synchronizations.first().toMSecsSinceEpoch(),
              pushed["createDate"].get<qint64>());
}

// A live message whose receipts failed is applied and kept flagged; when the service hands it
// out again, the catch-up confirms it without applying it a second time.
TEST_F(CatchUp, AMessageAppliedLiveIsNotAppliedAgainWhenFetched)
{
    // With the window inactive, applying the message leaves marks that can be counted, one unread
    // and one popup. Applying it again would make either of them 2.
    context->setWindowActive(false);
    communicate();
    gateway.fail("PUT", kReceiptPath, Fault::status(400), 2);
    const QString id = queue(common(QStringLiteral("hello")));
    ASSERT_TRUE(settle([&] { return stored(id).has_value(); }));
    idle();
    EXPECT_EQ(unreadOf(kPeer), 1);
    EXPECT_EQ(notifications->count(QStringLiteral("popup:") + kPeer), 1);
    std::vector<ServerMessageDO> rows = bufferRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows.front().isConfirmed);
    EXPECT_TRUE(rows.front().isProcessed);
    // Without a receipt the gateway keeps the message, so the next fetch will hand it out again.
    EXPECT_EQ(queuedForMe(), 1);

    // The user deletes it here; then the connection comes back.
    DeleteMessagesAction remove { .messages = { MessageState::fromModel(*stored(id)) },
                                  .onlyLocal = true };
    run(std::move(remove));
    ASSERT_FALSE(stored(id));
    hub().dropAll();
    // The loss of the connection is awaited first. Right after dropAll() the status may still be
    // CONNECTED, and the next wait would then end before any new catch-up.
    ASSERT_TRUE(settle([&] { return status() != ConnectionStatus::CONNECTED; }));
    ASSERT_TRUE(settle([&] { return status() == ConnectionStatus::CONNECTED; }));
    idle();

    EXPECT_FALSE(stored(id)) << "a deleted message came back";
    EXPECT_EQ(notifications->count(QStringLiteral("popup:") + kPeer), 1);
    EXPECT_EQ(unreadOf(kPeer), 1);
    EXPECT_EQ(queuedForMe(), 0);
    EXPECT_TRUE(bufferRows().empty());
}

TEST_F(CatchUp, AFailedBatchReceiptIsConfirmedByTheNextCatchUpWithoutApplyingAgain)
{
    const QString id = queue(common(QStringLiteral("hello")));
    // One failure is enough here, as the whole batch has a single receipt. communicate() still
    // ends with the message stored, and its row is left processed but not confirmed.
    gateway.fail("PUT", kReceiptPath, Fault::status(400));
    communicate();
    ASSERT_TRUE(stored(id));
    std::vector<ServerMessageDO> rows = bufferRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows.front().isProcessed);
    EXPECT_FALSE(rows.front().isConfirmed);
    EXPECT_EQ(processorLogCount(QStringLiteral("Batch messages confirmation error")), 1);

    // Read meanwhile: the second catch-up must not make it RECEIVED again.
    MessageDO row = *stored(id);
    row.status = MessageStatus::READ;
    await(MessageDAO().insert(row));
    hub().dropAll();
    ASSERT_TRUE(settle([&] { return status() != ConnectionStatus::CONNECTED; }));
    ASSERT_TRUE(settle([&] { return status() == ConnectionStatus::CONNECTED; }));
    EXPECT_EQ(stored(id)->status, MessageStatus::READ);
    EXPECT_TRUE(bufferRows().empty());
    EXPECT_EQ(queuedForMe(), 0);
}

TEST_F(CatchUp, TypesWithoutAProcessorArePassedOverAndDoNotMoveTheDate)
{
    queue(Json { { "sender", kPeer.toStdString() }, { "type", "SERVICE" }, { "content", "x" } });
    // The passed-over message is one second older than the next one. The synchronisation must
    // start from the later date, that of the message that was really applied.
    clock.advance(1000ms);
    const QString id = queue(common(QStringLiteral("after")));
    communicate();
    ASSERT_TRUE(stored(id));
    EXPECT_TRUE(bufferRows().empty());
    EXPECT_EQ(queuedForMe(), 0);
    ASSERT_EQ(stateActions->synchronizations.size(), 1);
    EXPECT_EQ(stateActions->synchronizations.first(), stored(id)->createDate);
}

TEST_F(CatchUp, OnlyTypesWithoutAProcessorDoNotMoveTheDateEither)
{
    queue(Json { { "sender", kPeer.toStdString() }, { "type", "UPDATE_TID" }, { "content", "x" } });
    // A minute lies between the message and the catch-up, so the check below can tell the current
    // time from the message's date. Unlike a catch-up with nothing waiting, this one does
    // synchronise.
    clock.advance(60000ms);
    communicate();
    EXPECT_TRUE(bufferRows().empty());
    EXPECT_EQ(queuedForMe(), 0);
    ASSERT_EQ(stateActions->synchronizations.size(), 1);
    EXPECT_EQ(stateActions->synchronizations.first(), clock.now());
}

TEST_F(CatchUp, AReadReceiptForAnOldMessageMovesTheDateBack)
{
    MessageDO old = MessageDO::fromServerMessage(ServerMessage {});
    old.id = QStringLiteral("old");
    old.chatId = kPeer;
    old.sender = kServerId;
    old.receiver = kPeer;
    old.status = MessageStatus::SENT;
    // Three days back, while the receipt itself is dated now. The synchronisation has to start
    // from the message that the receipt changed, not from the receipt.
    old.createDate = clock.now().addDays(-3);
    await(MessageDAO().insert(old));
    queue(receipt("READ_CONFIRM", { QStringLiteral("old") }));
    communicate();
    EXPECT_EQ(stored(QStringLiteral("old"))->status, MessageStatus::READ);
    ASSERT_EQ(stateActions->synchronizations.size(), 1);
    EXPECT_EQ(stateActions->synchronizations.first(), old.createDate);
}

TEST_F(CatchUp, OwnAndReadMessagesAreConfirmedByIdOthersNotified)
{
    Json own = common(QStringLiteral("from my other device"), kServerId);
    own["receiver"] = kPeer.toStdString();
    const QString ownId = queue(own);
    Json read = common(QStringLiteral("already read"));
    // The service already knows this message as read, so it is stored as READ, and its sender
    // needs no delivery notice.
    read["receiveStatus"] = "READ";
    const QString readId = queue(read);
    const QString sentId = queue(common(QStringLiteral("new")));
    communicate();
    const QList<GatewayRequest> receipts = gateway.requests("PUT", kReceiptPath);
    ASSERT_EQ(receipts.size(), 1);
    const Json body = bodyOf(receipts.first());
    // The one receipt has two parts: a flat list of ids that are only confirmed, and a map from
    // sender to the ids that the sender is told about. Of the three messages here, two go into the
    // first part and one into the second.
    EXPECT_EQ(body["confirmable"], Json::array({ ownId.toStdString(), readId.toStdString() }));
    EXPECT_EQ(body["notifiable"], (Json { { kPeer.toStdString(), { sentId.toStdString() } } }));
    EXPECT_EQ(stored(readId)->status, MessageStatus::READ);
    EXPECT_EQ(stored(sentId)->status, MessageStatus::RECEIVED);
    // The chat of an own message is its receiver; taking the sender, as for the others, would file
    // it under the own account.
    EXPECT_EQ(stored(ownId)->chatId, kPeer);
}

TEST_F(CatchUp, ResendsRunOnceCaughtUp)
{
    int runs = 0;
    factory->addMessageResendTask(
        ResendTask { .messageIds = { QStringLiteral("pending") }, .run = [&runs] {
                        ++runs;
                        return nothing();
                    } });
    EXPECT_EQ(runs, 0);
    communicate();
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace vx::test
