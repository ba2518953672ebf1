/*
 * Checks what the app does around a sign-in: rebuilding contact entries and conversations from the
 * database, uploading dumped logs, saving the window layout, comparing versions and closing a
 * conversation. A test stores rows or seeds the state, runs an action to its end, then reads the
 * result back from the store, the database or the gateway's model. These objects live for a whole
 * test, so in a loop the effects of one case are still there for the next. The version checks need
 * none of this and work on plain strings.
 */
#include "contact_fixture.h"

#include "actions/contacts/sync_actions.h"
#include "actions/messages/message_actions.h"
#include "actions/messages/text_message_actions.h"
#include "db/dao/service_dao.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/contact_list_reducers.h"
#include "system/logger_factory.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QDir>
#include <QFile>

namespace vx::test {
namespace {

// Carries a mark in the first test only; the later tests use it as a plain second contact.
const QString kMarked = QStringLiteral("person-3");
const QString kQuiet = QStringLiteral("person-4");

class SyncActionsTest : public ContactActionTest
{
protected:
    // Reads the store, not the database. A conversation that was never loaded and one without
    // messages both give an empty list; otherwise the ids come in the order the state holds them,
    // which some tests compare.
    QStringList loadedIds(const QString &chatId) const
    {
        QStringList ids;
        if (const ConversationState *c = store->state().conversations.find(chatId)) {
            for (const MessageRef &m : c->messages)
                ids.append(m->id);
        }
        return ids;
    }
    QString dumpDirectory() const { return loggers->logsDumpDirectory(); }
    // The bytes are on disk when this returns, because the QFile closes at the end of the scope. A
    // failed open ends this helper but not the test that called it, as ASSERT_TRUE merely returns
    // from the enclosing function.
    void writeDump(const QString &name, const QByteArray &bytes)
    {
        // Needed on each call: an earlier upload in the same test may have removed the whole
        // directory.
        QDir().mkpath(dumpDirectory());
        QFile file(dumpDirectory() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

TEST_F(SyncActionsTest, RebuildsCountsActivityAndLastMessagesFromTheDatabase)
{
    storeContact(contactRow(kPerson, ContactType::PERSON));
    storeContact(contactRow(kMarked, ContactType::PERSON, Json { { "mark", -1 } }));
    storeContact(contactRow(kQuiet, ContactType::PERSON));
    // Puts a count into the state that no stored message backs, so a rebuild that simply counted
    // rows would turn the 5 into 0.
    store->dispatch(SetUnreadCountReducer({ .id = kQuiet, .count = 5 }));
    storedMessage(QStringLiteral("a"), kPerson, kPerson, 1000);
    storedMessage(QStringLiteral("b"), kPerson, kPerson, 2000);
    // The newest message of the chat is the user's own: it must become the last message without
    // being counted, which leaves "a" and "b" as the 2 unread ones.
    storedMessage(QStringLiteral("own"), kPerson, kServerId, 3000, MessageStatus::SENT);
    storedMessage(QStringLiteral("read"), kMarked, kMarked, 1500, MessageStatus::READ);
    // Taken before the run, so that the check at the end shows the rebuild left the activity time
    // as it was.
    const qint64 activity = row(kPerson)->lastActivityTime.value();

    // Nothing was caught up: the conversations stay as they are.
    run(SynchronizeAction({ .from = QDateTime::fromMSecsSinceEpoch(9'000'000'000'000) }));

    // One row per rule for the unread count: counted from messages, taken from the mark, or left
    // alone.
    const struct
    {
        QString id;
        int unread;
        std::optional<QString> lastId;
    } cases[] = { { kPerson, 2, QStringLiteral("own") },
                  // Marked unread without unread messages: the mark is the count.
                  { kMarked, -1, QStringLiteral("read") },
                  // Neither unread messages nor a mark: the count stays.
                  { kQuiet, 5, std::nullopt } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        const ContactState contact = stateOf(c.id).value();
        EXPECT_EQ(contact.unreadCount, c.unread);
        // A contact without messages still gets a last-message entry, one with no id and empty
        // metadata, so the entry has to exist in all three cases before its fields are read.
        ASSERT_TRUE(contact.lastMsg);
        EXPECT_EQ(contact.lastMsg->id, c.lastId);
        if (!c.lastId) {
            EXPECT_TRUE(contact.lastMsg->decodedMetadata().empty());
        }
    }
    EXPECT_EQ(stateOf(kPerson)->lastActivityTime, activity);
    // The start date of 9'000'000'000'000 ms lies far behind the newest stored message at 3000 ms,
    // so no conversation had a reason to be loaded.
    EXPECT_TRUE(store->state().conversations.isEmpty());
}

// The two contacts differ in one point: the conversation of kMarked is in the state before the
// run, that of kPerson is not.
TEST_F(SyncActionsTest, CaughtUpMessagesLoadAnUnloadedConversationThenMergeIntoIt)
{
    storeContact(contactRow(kPerson, ContactType::PERSON));
    storeContact(contactRow(kMarked, ContactType::PERSON));
    storedMessage(QStringLiteral("old"), kPerson, kPerson, 1000);
    storedMessage(QStringLiteral("loaded"), kMarked, kMarked, 1000);
    // Has to come before "new-2" is stored; otherwise this load would already bring that message
    // in and the merge would go untested.
    run(LoadContactMessagesAction({ .serverId = kMarked }));
    storedMessage(QStringLiteral("new-1"), kPerson, kPerson, 2000);
    storedMessage(QStringLiteral("new-2"), kMarked, kMarked, 2500);

    // The start date of 1500 ms falls between the old messages at 1000 and the new ones at 2000
    // and 2500.
    run(SynchronizeAction({ .from = QDateTime::fromMSecsSinceEpoch(1500) }));

    // "old" predates the start date and is here all the same, since a conversation not yet in the
    // state is loaded with its earlier messages and not just with the new ones.
    EXPECT_EQ(loadedIds(kPerson), (QStringList { "old", "new-1" }));
    EXPECT_EQ(loadedIds(kMarked), (QStringList { "loaded", "new-2" }));
}

// Given the caught-up ids, their messages are merged, more than one read of them too, and
// nothing else created since the start date.
TEST_F(SyncActionsTest, GivenTheCaughtUpIdsOnlyTheirMessagesAreMerged)
{
    storeContact(contactRow(kPerson, ContactType::PERSON));
    storeContact(contactRow(kMarked, ContactType::PERSON));
    storedMessage(QStringLiteral("loaded"), kMarked, kMarked, 1000);
    run(LoadContactMessagesAction({ .serverId = kMarked }));
    QStringList caught;
    // Even numbers go to kMarked and odd ones to kPerson, 300 messages each, created from 2000 to
    // 2599 ms.
    for (int i = 0; i < 600; ++i) {
        const QString chat = i % 2 ? kPerson : kMarked;
        caught << storedMessage(QStringLiteral("new-%1").arg(i), chat, chat, 2000 + i).id;
    }
    // Created after the start date but left out of the ids, so selecting by date alone would
    // wrongly bring it in.
    storedMessage(QStringLiteral("untouched"), kMarked, kMarked, 3000);
    // An id without a row, as when a message is deleted between catching up and merging; it must
    // neither fail the run nor add an entry.
    caught << QStringLiteral("gone-meanwhile");

    run(SynchronizeAction({ .from = QDateTime::fromMSecsSinceEpoch(1500), .messageIds = caught }));

    const QStringList person = loadedIds(kPerson);
    const QStringList marked = loadedIds(kMarked);
    EXPECT_EQ(person.size(), 300);
    // The 300 even-numbered messages and "loaded", which was there before.
    EXPECT_EQ(marked.size(), 301);
    EXPECT_TRUE(marked.contains(QStringLiteral("loaded")));
    // The last id of each chat, 598 and 599, sits at the end of the list and would be the first to
    // go missing if a final partial read were dropped.
    EXPECT_TRUE(marked.contains(QStringLiteral("new-598")));
    EXPECT_TRUE(person.contains(QStringLiteral("new-599")));
    EXPECT_FALSE(marked.contains(QStringLiteral("untouched")));
}

// A read receipt tells the sender that the user saw the message.
TEST_F(SyncActionsTest, ConfirmsTheOpenChatOnlyWhileTheWindowIsActiveAndUnlocked)
{
    const ContactState person = storeContact(contactRow(kPerson, ContactType::PERSON));
    // Makes this the open chat, the one a confirmation would be sent for.
    store->dispatch(SelectContactReducer({ .contact = person }));
    storedMessage(QStringLiteral("a"), kPerson, kPerson, 1000);
    const struct
    {
        const char *name;
        bool active;
        bool locked;
        int confirmations;
    } cases[] = { { "active and unlocked", true, false, 1 },
                  { "inactive window", false, false, 0 },
                  { "locked", true, true, 0 },
                  { "inactive and locked", false, true, 0 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The hooks object is shared by the cases, so the counter starts again from 0 for each.
        hooks->confirmations = 0;
        activity->active = c.active;
        activity->locked = c.locked;
        // A start date of 0 takes in the message at 1000 ms every time, so the cases differ in
        // nothing but the window's state and the lock.
        run(SynchronizeAction({ .from = QDateTime::fromMSecsSinceEpoch(0) }));
        EXPECT_EQ(hooks->confirmations, c.confirmations);
    }
    // The open chat counts its unread messages.
    EXPECT_GE(store->state().contactList.selectedContact.value()->unreadCount, 1);
}

// The limit applies to the whole upload, headings included, and is exclusive: a dump of exactly
// kMaxBytes is dropped unsent.
TEST_F(SyncActionsTest, ALogDumpIsUploadedOnlyBelowThirtyMebibytesAndRemovedEitherWay)
{
    const QString name = QStringLiteral("linux_COMMON.log");
    // The upload puts a heading line with the file's name before its content. For this name that
    // is 25 bytes, so the 200-byte case writes a file of 175 bytes.
    const qint64 header = QStringLiteral("=== %1 ===\n").arg(name).toUtf8().size();
    const struct
    {
        const char *name;
        qint64 totalBytes;
        bool uploaded;
    } cases[] = { { "one byte below the limit", UploadLogAction::kMaxBytes - 1, true },
                  { "exactly the limit", UploadLogAction::kMaxBytes, false },
                  { "a small dump", 200, true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The gateway keeps the logs of earlier cases, so the check is on growth: the third case
        // starts with 1 log and must end with 2.
        const qsizetype before = gateway.model().service().logs().size();
        writeDump(name, QByteArray(c.totalBytes - header, 'x'));
        run(UploadLogAction());
        const auto &logs = gateway.model().service().logs();
        // Must stop the test on a mismatch, since last() below needs a non-empty list.
        ASSERT_EQ(logs.size(), before + (c.uploaded ? 1 : 0));
        if (c.uploaded) {
            EXPECT_EQ(logs.last().fileName, QStringLiteral("errors.log"));
            EXPECT_EQ(logs.last().bytes.size(), c.totalBytes);
            EXPECT_EQ(logs.last().serverId, kServerId);
        }
        // Holds for the dump that was too large as well; if it stayed, each later run would meet
        // the same oversized dump again.
        EXPECT_FALSE(QDir(dumpDirectory()).exists());
    }
}

// Removal depends on the gateway's answer: a refused upload leaves the directory in place, while
// an absent directory ends the action before any request.
TEST_F(SyncActionsTest, AFailedLogUploadKeepsTheDumpForTheNextSignIn)
{
    writeDump(QStringLiteral("linux_STATE.log"), "an earlier error\n");
    gateway.fail("POST", QStringLiteral("/api/server/system/log"), Fault::logical(40000));
    run(UploadLogAction());
    EXPECT_TRUE(gateway.model().service().logs().isEmpty());
    EXPECT_TRUE(QDir(dumpDirectory()).exists());
    EXPECT_TRUE(stateLog().contains(QStringLiteral("Error in UploadLogAction")));
    // Nothing to upload: no request.
    QDir(dumpDirectory()).removeRecursively();
    // Forgets the refused upload's request, so that the count of 0 covers the second run alone.
    gateway.clearLog();
    run(UploadLogAction());
    EXPECT_EQ(gateway.count("POST", QStringLiteral("/api/server/system/log")), 0);
}

// The upload sends what the loggers wrote; the secrets that went through the client on the way
// (the access token, the account's user id that serves as its password, a pair key and a
// message text) must not be in it.
TEST_F(SyncActionsTest, TheUploadedLogHoldsNoTokenPasswordKeyOrMessageText)
{
    // The texts are distinctive, so finding one in the upload can only mean that the value itself
    // was written to a log.
    const QString password = QStringLiteral("canary-password-5b1f0c7e");
    const QString text = QStringLiteral("canary message text 93d2");
    const QString key = VantreluxCryptoUtils::generateKey();
    // A client that logs into this run's HTTP log, signed in with the canary user id.
    gateway.model().addAccount(password, QStringLiteral("server-canary"));
    BaseHttpClient logged(loggers->getLogger(Module::HTTP), context, gateway.url());
    logged.auth({}, QStringLiteral("server-canary"), password);
    ASSERT_EQ(await(logged.authorization()), AuthResultType::AUTH);
    // Sends a token request through the logged client, which gives the HTTP log a chance to pick
    // up the token.
    await(logged.forceTokenRefresh());
    const QString token = logged.accessToken();
    // Without a token the search further down would prove nothing about it.
    ASSERT_FALSE(token.isEmpty());
    // Clears the fixture's own client out of the registry, so that the actions below find the
    // logged one; the other shared objects are then put back unchanged.
    ServiceRegistry::instance().reset();
    ServiceRegistry::instance().registerSingleton(
        std::shared_ptr<BaseHttpClient>(&logged, [](BaseHttpClient *) {}));
    // The same context, loggers, database, store and queue as before, so the rows and the state of
    // the test carry over.
    ServiceRegistry::instance().registerSingleton(context);
    ServiceRegistry::instance().registerSingleton(loggers);
    ServiceRegistry::instance().registerSingleton(database);
    ServiceRegistry::instance().registerSingleton(store);
    ServiceRegistry::instance().registerSingleton(resendQueue);
    registerContactServices();

    gateway.model().addAccount(QStringLiteral("user-2"), kPerson);
    ContactDO person
        = contactRow(kPerson, ContactType::PERSON, Json { { "key", key.toStdString() } });
    const ContactState contact = storeContact(person);
    const QList<ContactState> receivers { contact };
    run(SendTextMessageAction({ .text = text, .receivers = receivers }));
    // The second send is refused, which takes the message text through the error path and its
    // logging as well as through the normal one.
    gateway.fail("POST", QStringLiteral("/api/server/message/list"), Fault::logical(40300));
    run(SendTextMessageAction({ .text = text, .receivers = receivers }));
    // The queued message shows that the refusal really happened; without it only the successful
    // path would have been logged.
    ASSERT_EQ(queued(kPerson, "COMMON").size(), 1);

    // The next run: this run's logs become the dump.
    const std::shared_ptr<LoggerFactory> next = LoggerFactory::create(home.path());
    Logger::setGlobalLevel(LogLevel::verbose);
    run(UploadLogAction());
    const auto &logs = gateway.model().service().logs();
    ASSERT_EQ(logs.size(), 1);
    const QByteArray uploaded = logs.first().bytes;
    // Both headings have to be there: the missing secrets say something only if the HTTP and state
    // logs were part of the upload.
    EXPECT_TRUE(uploaded.contains("=== linux_HTTP.log ==="));
    EXPECT_TRUE(uploaded.contains("=== linux_STATE.log ==="));
    for (const QString &secret : { token, password, key, text })
        EXPECT_FALSE(uploaded.contains(secret.toUtf8())) << secret.toStdString();
    // The registry points to the client on this function's stack through a pointer that does not
    // own it, so it has to let go before the function returns.
    ServiceRegistry::instance().reset();
}

TEST_F(SyncActionsTest, ALayoutSaveWritesPositionsOnlyWhenPositive)
{
    // These window sizes stay in the state for the whole test; the action changes the panel width
    // there, as the last check of the loop shows.
    store->dispatch(UpdateLayoutSettingsReducer(
        { .layout
          = Json { { "navPanelWidth", 300 }, { "windowHeight", 700 }, { "windowWidth", 900 } } }));
    // The order counts, as each case builds on the row and the state left by the one before. The
    // second case stores 1000 by 800, yet the third expects 900 by 700 again, because sizes not
    // given come from the state. Positions not given stay as stored: the fourth case still has 10
    // and 20.
    const struct
    {
        const char *name;
        UpdateLayoutSettingsAction action;
        Json expected;
        double panelWidth;
    } cases[] = {
        { "a panel width",
          { .navPanelWidth = 320 },
          { { "navPanelWidth", 320.0 }, { "windowWidth", 900.0 }, { "windowHeight", 700.0 } },
          320 },
        { "a top of 0 and a negative left are not stored",
          { .windowWidth = 1000, .windowHeight = 800, .windowTop = 0, .windowLeft = -5 },
          { { "navPanelWidth", 320.0 }, { "windowWidth", 1000.0 }, { "windowHeight", 800.0 } },
          320 },
        { "positions above 0 are stored",
          { .windowTop = 10, .windowLeft = 20 },
          { { "navPanelWidth", 320.0 },
            { "windowWidth", 900.0 },
            { "windowHeight", 700.0 },
            { "windowTop", 10.0 },
            { "windowLeft", 20.0 } },
          320 },
        { "only the maximised flag rewrites the sizes from the state",
          { .isWindowMaximized = true },
          { { "navPanelWidth", 320.0 },
            { "windowWidth", 900.0 },
            { "windowHeight", 700.0 },
            { "windowTop", 10.0 },
            { "windowLeft", 20.0 },
            { "windowMaximized", true } },
          320 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        run(UpdateLayoutSettingsAction(c.action));
        const std::optional<Json> stored
            = await(ServiceDAO().retrieveEntityMapById(QStringLiteral("layout")));
        ASSERT_TRUE(stored);
        // Compares the whole map, so a key that should not have been written, such as a windowTop
        // of 0, fails the case too.
        EXPECT_EQ(*stored, c.expected) << stored->dump();
        EXPECT_EQ(store->state().common.layoutSettings.navPanelWidth(), c.panelWidth);
    }
}

TEST(VersionNumberTest, ExtendedVersionsAndTheUpdateDecision)
{
    // Three parts get the build as a fourth, or 0 without one; four parts keep their own and
    // ignore the build. Too few parts, a part or build that is no number, or a negative part give
    // no version.
    const struct
    {
        const char *version;
        const char *build;
        const char *extended;
    } versions[]
        = { { "2.1.0", "", "2.1.0.0" }, { "2.1.0", "4", "2.1.0.4" }, { "2.1.0.5", "9", "2.1.0.5" },
            { "3.2.1", "", "3.2.1.0" }, { "2.1", "4", nullptr },     { "2.x.0", "", nullptr },
            { "2.1.0", "x", nullptr },  { "2.1.0.-1", "", nullptr }, { "", "", nullptr } };
    for (const auto &c : versions) {
        const std::optional<Version> extended
            = extendedVersion(QString::fromLatin1(c.version), QString::fromLatin1(c.build));
        // A nullptr in the table becomes a null QString, which equals the QString() that stands
        // for no version.
        EXPECT_EQ(extended ? extended->version() : QString(), QString::fromLatin1(c.extended))
            << c.version << " " << c.build;
    }
    // Parts compare one by one, so a part above 9 never spills into the one before it.
    const struct
    {
        const char *downloaded;
        const char *running;
        const char *build;
        bool newer;
    } updates[] = { { "2.1.0.5", "2.1.0", "4", true }, { "2.1.0.5", "2.1.0", "5", false },
                    { "2.1", "2.0.0", "", false },     { "2.2.0", "2.1.10", "", true },
                    { "2.1.10", "2.2.0", "", false },  { "3.0.0", "2.10.0", "", true },
                    { "2.10.0", "3.0.0", "", false },  { "2.1.0.12", "2.1.0", "9", true },
                    { "2.1.1", "2.1.0", "999", true }, { "2.1.0", "2.1.0", "", false } };
    for (const auto &c : updates)
        EXPECT_EQ(isNewerVersion(QString::fromLatin1(c.downloaded), QString::fromLatin1(c.running),
                                 QString::fromLatin1(c.build)),
                  c.newer)
            << c.downloaded << " over " << c.running << " build " << c.build;
}

TEST_F(SyncActionsTest, UpdateNoticesAndClosingTheConversation)
{
    // Linux has no updater: the check changes nothing.
    run(CheckIsUpdateReady());
    EXPECT_FALSE(store->state().common.isUpdateReady);
    run(DismissUpdateReady());
    // Dismissing sets its flag even though no update was ready.
    EXPECT_TRUE(store->state().common.dismissUpdates);

    const ContactState person = storeContact(contactRow(kPerson, ContactType::PERSON));
    store->dispatch(SelectContactReducer({ .contact = person }));
    // Two pages are put on the stack, so the check below tells clearing the whole stack from going
    // back one page.
    navigators->nestedNavigator.pushNamed(QStringLiteral("/conversation"));
    navigators->nestedNavigator.pushNamed(QStringLiteral("/contactProfile"));
    run(CloseConversation());
    EXPECT_EQ(FakeNavigatorKeys::names(navigators->nestedNavigator),
              QStringList { QStringLiteral("/idleScreen") });
    // The selection has to go together with the pages, or the state would still name an open chat
    // behind the idle screen.
    EXPECT_FALSE(store->state().contactList.selectedContact);
}

} // namespace
} // namespace vx::test
