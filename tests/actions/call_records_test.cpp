/*
 * Checks three small actions around calls: writing a call record into a chat, opening the callback
 * requests and marking highlight badges as seen. Each test runs the real action and then reads
 * both the store and the database, since the actions have to keep the two in step. The dialog is
 * reached through the service registry, so a test decides by registering one whether the action
 * finds it. Table cases share one database, which is why they count relative to earlier rows or
 * reset their data first.
 */
#include "action_fixture.h"

#include "actions/calls/call_dialogs.h"
#include "actions/calls/call_record_actions.h"
#include "actions/common/highlight_actions.h"
#include "db/dao/contact_dao.h"
#include "db/dao/service_dao.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/contact_list_reducers.h"

namespace vx::test {
namespace {

const QString kPerson = QStringLiteral("server-p");
const QString kOther = QStringLiteral("server-o");

class CallRecordsTest : public ActionTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because adding the contacts needs what it prepares.
        ActionTest::SetUp();
        addContact(kPerson, ContactType::PERSON, QString());
        addContact(kOther, ContactType::PERSON, QString());
    }
};

TEST_F(CallRecordsTest, ACallRecordNamesItsSenderAndTopsTheChat)
{
    // The sender depends on direction first: an incoming call takes the caller id, or the chat's
    // id when there is none, and an outgoing call is sent by the own account even though a caller
    // id is given.
    const struct
    {
        const char *name;
        std::optional<QString> callerId;
        bool incoming;
        QString sender;
    } cases[] = {
        { "incoming from a known caller", QStringLiteral("server-caller"), true,
          QStringLiteral("server-caller") },
        { "incoming without a caller id", std::nullopt, true, kPerson },
        { "outgoing", QStringLiteral("server-caller"), false, kServerId },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Another chat on top first.
        store->dispatch(LiftUpContactReducer({ .id = kOther }));
        // Records of earlier cases stay in the database, so the check is for one more row than
        // before and not for a fixed number.
        const qsizetype before = storedMessages().size();
        run(AddCallMessageAction({ .chatId = kPerson,
                                   .callerId = c.callerId,
                                   .text = QStringLiteral("Video call"),
                                   .subtext = QStringLiteral("00:42"),
                                   .isSuccessfull = true,
                                   .isIncoming = c.incoming,
                                   .callType = CallType::VIDEO }));
        const std::vector<MessageDO> rows = storedMessages();
        // Stops the test here on failure, because the last row is read next.
        ASSERT_EQ(rows.size(), before + 1);
        const MessageDO &record = rows.back();
        EXPECT_EQ(record.chatId, kPerson);
        EXPECT_EQ(record.sender, c.sender);
        EXPECT_FALSE(record.receiver);
        EXPECT_EQ(record.type, MessageType::CALL);
        EXPECT_EQ(record.status, MessageStatus::STATIC);
        EXPECT_EQ(record.content, QStringLiteral("Video call"));
        // Compared as text, so key order and spacing count too, and so does the explicit null for
        // the members text that was not given.
        EXPECT_EQ(record.metadata(),
                  QStringLiteral(R"({"isSuccessfull":true,"subtext":"00:42","membersText":null,)"
                                 R"("callType":"VIDEO"})"));
        const ContactRef top = store->state().contactList.chats.at(0);
        EXPECT_EQ(top->serverId, kPerson);
        ASSERT_TRUE(top->lastMsg);
        EXPECT_EQ(top->lastMsg->id, record.id);
        EXPECT_EQ(top->lastMsg->status, MessageStatus::STATIC);
        // The activity time has to reach the stored contact as well, not just the one in the
        // store.
        EXPECT_TRUE(await(ContactDAO().findById(kPerson))->lastActivityTime);
    }
}

class FakeCallDialogs : public CallDialogs
{
public:
    // Counts the calls, so that a dialog opened twice would be noticed.
    void showCallbackRequests() override { ++shown; }
    int shown = 0;
};

TEST_F(CallRecordsTest, TheCallbackRequestsOpenInTheBoundDialog)
{
    // Nothing is registered yet: the run must leave a log entry and go on without a dialog.
    run(ShowCallbackRequestsAction());
    EXPECT_TRUE(stateLog().contains("No dialog for the callback requests"));
    const auto dialogs = std::make_shared<FakeCallDialogs>();
    // Registered under the interface type, as that is the type the action looks up.
    ServiceRegistry::instance().registerSingleton<CallDialogs>(dialogs);
    run(ShowCallbackRequestsAction());
    EXPECT_EQ(dialogs->shown, 1);
}

TEST_F(CallRecordsTest, MarkingABadgeSeenMarksEveryIdEndingInTheKey)
{
    // A key matches the whole id or its last segment after a slash: "faq" marks both "drawer/faq"
    // and "settings/faq", while "settings" marks nothing.
    const struct
    {
        const char *name;
        QString key;
        QStringList marked;
    } cases[] = {
        { "two ids end in it",
          QStringLiteral("faq"),
          { QStringLiteral("drawer/faq"), QStringLiteral("settings/faq") } },
        { "an id without a slash",
          QStringLiteral("nativeCamera"),
          { QStringLiteral("nativeCamera") } },
        { "a middle segment", QStringLiteral("settings"), {} },
        { "no such id", QStringLiteral("camera"), {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what an earlier case wrote, otherwise the check that nothing was written would
        // find that row.
        await(ServiceDAO().remove(QStringLiteral("highlight")));
        store->dispatch(SetHighlightReducer({ .ids = fixedHighlightIds() }));
        run(UpdateHighlightAction({ .key = c.key, .value = QStringLiteral("3.2.1") }));
        // The expected rest is the full list without the marked ids, in its original order.
        QStringList left = fixedHighlightIds();
        for (const QString &id : c.marked)
            left.removeAll(id);
        EXPECT_EQ(store->state().highlight.highlightIds, left);
        const std::optional<Json> row
            = await(ServiceDAO().retrieveEntityMapById(QStringLiteral("highlight")));
        // Without a match no row may appear at all, not even an empty one.
        if (c.marked.isEmpty()) {
            EXPECT_FALSE(row) << "nothing written";
            continue;
        }
        ASSERT_TRUE(row);
        QStringList keys;
        for (const auto &[id, version] : row->items()) {
            keys.append(QString::fromStdString(id));
            EXPECT_EQ(version, "3.2.1");
        }
        EXPECT_EQ(keys, c.marked);
    }
}

} // namespace
} // namespace vx::test
