/*
 * Checks how contacts' presence, typing signals and drafts reach the store, and how links, texts
 * and files are shared. A test sets up persons on the fake gateway, in the database and in the
 * store, runs an action, and then reads the requests, the state or the stored rows. Time moves by
 * hand through advance, which lets the polling and typing tests check exact moments. The sharing
 * tests build on the presence fixture and look at fake navigators, hooks, notices and a fake
 * sharing service to see where the user ends up and what was sent.
 */
#include "contact_fixture.h"

#include "actions/contacts/presence_actions.h"
#include "actions/contacts/sharing_actions.h"
#include "db/dao/contact_dao.h"
#include "db/dao/draft_dao.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/settings_reducers.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace vx::test {
namespace {

// Keeps the three places a person lives in step: the gateway, the contact table and the store. A
// test that changes one of them afterwards, such as the presence on the gateway, does so to see
// whether an action carries the change over.
class PresenceTest : public ContactActionTest
{
protected:
    // A person on the gateway, a contact of the own account there, and in the chats list.
    ContactState person(const QString &id, bool online = false)
    {
        gateway.model().addAccount(QStringLiteral("user-") + id, id);
        gateway.model().contacts().makeContacts(kServerId, id);
        gateway.model().contacts().setPresence(id, online ? "ONLINE" : "OFFLINE");
        // A chat with a last message stands in the chats list.
        ContactDO stored = contactRow(id, ContactType::PERSON);
        // The row is written before the store gets the contact, so an action that goes to either
        // finds the same person.
        await(ContactDAO().insert(stored));
        LastMessageState last;
        last.id = QStringLiteral("m-") + id;
        const ContactState contact = ContactState::fromModel(stored, last);
        store->dispatch(AddContactReducer({ .contact = contact }));
        return contact;
    }
    // The ids of the status requests so far, one list per request.
    QList<QStringList> statusRequests() const
    {
        QList<QStringList> lists;
        for (const GatewayRequest &request : gateway.requests("GET")) {
            if (!request.path().startsWith(QStringLiteral("/api/server/contacts/v2/status/")))
                continue;
            // Works on the raw path because the commas between ids have to be split before
            // percent-decoding. An encoded comma inside an id would otherwise cut it in two.
            const QByteArray raw = request.rawPath.mid(request.rawPath.lastIndexOf('/') + 1);
            QStringList ids;
            for (const QByteArray &piece : raw.split(','))
                ids.append(QUrl::fromPercentEncoding(piece));
            lists.append(ids);
        }
        return lists;
    }
    // Changes the setting in the store directly, without a request to the gateway.
    void setInvisible(bool on)
    {
        store->dispatch(
            UpdateUserSettingsItemReducer({ .key = QStringLiteral("invisibleMode"), .value = on }));
    }
};

TEST_F(PresenceTest, TheOneShotRequestNamesTheFirstHundredPersonsOfTheChatsList)
{
    QStringList all;
    for (int i = 0; i < 150; ++i) {
        const QString id = QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0'));
        // Just the first person, p000, is online, so its status at the end shows that the reply
        // was applied.
        person(id, i == 0);
        all.append(id);
    }
    // A group stands beside the 150 persons to show that it takes no place among the hundred ids.
    storeContact(contactRow(QStringLiteral("group-1"), ContactType::GROUP));
    // The expected ids come from the store in its own order, because the request follows the chats
    // list and not the order in which the persons were added.
    QStringList chats;
    for (const ContactRef &contact : store->state().contactList.chats) {
        if (contact->type == ContactType::PERSON)
            chats.append(contact->serverId);
    }
    ASSERT_EQ(chats.size(), 150);
    run(UpdateContactsOnlineStatusAction());
    ASSERT_EQ(statusRequests().size(), 1);
    EXPECT_EQ(statusRequests().first(), chats.mid(0, 100));
    EXPECT_EQ(stateOf(QStringLiteral("p000"))->onlineStatus, OnlineStatusType::ONLINE);
}

// Invisible mode stops the announcement, not the question: one status request goes out in both
// cases, while the POST is sent just when visible.
TEST_F(PresenceTest, TheOwnPresenceIsAnnouncedUnlessInvisible)
{
    person(QStringLiteral("p1"), true);
    person(QStringLiteral("p2"));
    const struct
    {
        const char *name;
        bool invisible;
        int announcements;
    } cases[] = { { "visible", false, 1 }, { "invisible", true, 0 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setInvisible(c.invisible);
        gateway.clearLog();
        run(UpdateContactsOnlineStatusAction());
        EXPECT_EQ(statusRequests().size(), 1);
        const QList<GatewayRequest> sent
            = gateway.requests("POST", QStringLiteral("/api/server/contacts/notification/status"));
        ASSERT_EQ(sent.size(), c.announcements);
        if (!sent.isEmpty()) {
            const Json body = Json::parse(sent.first().body.toStdString());
            EXPECT_EQ(body["status"], "ONLINE");
            // Both persons are told, the online p1 as well as the offline p2.
            EXPECT_EQ(body["contactIds"].size(), 2u);
        }
    }
}

TEST_F(PresenceTest, AStatusWithoutLastVisitKeepsTheStoredOne)
{
    person(QStringLiteral("p1"), true);
    // Gives the row a known last visit, so that there is a value the update could wrongly
    // overwrite.
    ContactDO stored = row(QStringLiteral("p1")).value();
    stored.lastVisitTime = 12345;
    storeContact(stored);
    // A person who hides the status shows no last visit.
    gateway.model().contacts().setStatusVisible(QStringLiteral("p1"), false);
    run(UpdateContactsOnlineStatusAction());
    EXPECT_EQ(stateOf(QStringLiteral("p1"))->onlineStatus, OnlineStatusType::OFFLINE);
    EXPECT_EQ(row(QStringLiteral("p1"))->lastVisitTime, 12345);
}

TEST_F(PresenceTest, TheOpenChatOfAPersonSeenGoingOfflineShowsNowAsLastVisit)
{
    const ContactState p = person(QStringLiteral("p1"), true);
    // The first run makes p1 online in the state. Without it there would be no change from online
    // to offline for the second run to notice.
    run(UpdateContactsOnlineStatusAction());
    // Selects the contact as it stands after the first run; the copy returned by person was taken
    // before it.
    store->dispatch(SelectContactReducer({ .contact = *stateOf(QStringLiteral("p1")) }));
    gateway.model().contacts().setPresence(QStringLiteral("p1"), "OFFLINE");
    run(UpdateContactsOnlineStatusAction());
    const ContactRef selected = store->state().contactList.selectedContact.value();
    EXPECT_EQ(selected->onlineStatus, OnlineStatusType::OFFLINE);
    // The status on the selected contact changes together with its last visit, which is the test
    // clock's time. The test does not advance the clock, so the match is exact.
    EXPECT_EQ(selected->lastVisitTime, clock.nowMs());
    Q_UNUSED(p)
}

// One timer for the whole run: started once, paused while suspended, stopped on sign-out.
TEST_F(PresenceTest, ThePollIsOneProcessWideTimerThatFollowsTheRun)
{
    person(QStringLiteral("p1"));
    // The blocked contact and the group are there to be left out: the poll may name p1 alone.
    storeContact(contactRow(QStringLiteral("b1"), ContactType::BLOCKED));
    storeContact(contactRow(QStringLiteral("g1"), ContactType::GROUP));
    setConnected(true);
    run(StartPeriodicContactOnlineStatusUpdaterAction());
    // The second start must not add a timer. Two timers would send two requests per interval, and
    // the first step expects one.
    run(StartPeriodicContactOnlineStatusUpdaterAction());
    const std::shared_ptr<ContactStatusPoller> poller
        = ServiceRegistry::instance().get<ContactStatusPoller>();

    // The steps run in order and each starts from the state the one before left. Without a
    // connection the timer goes on ticking but asks nothing; suspending and signing out stop the
    // ticking itself.
    const struct
    {
        const char *name;
        std::function<void()> change;
        bool ticking;
        int requests;
    } steps[] = {
        { "connected", [] {}, true, 1 },
        { "disconnected", [this] { setConnected(false); }, true, 0 },
        { "suspended",
          [this] {
              // Connects again first, so that the missing request in this step comes from the
              // suspension, and so that "resumed" can poll.
              setConnected(true);
              store->dispatch(SetSuspendingStatusReducer({ .isSuspended = true }));
          },
          false, 0 },
        { "resumed",
          [this] { store->dispatch(SetSuspendingStatusReducer({ .isSuspended = false })); }, true,
          1 },
        { "signed out", [this] { store->dispatch(SetUserReducer({ .user = UserState() })); }, false,
          0 },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(poller->isTicking(), step.ticking);
        // Cleared after the change and before the interval, so that what is counted comes from the
        // timer and not from the change.
        gateway.clearLog();
        advance(ContactStatusPoller::kInterval);
        // A due poll is waited for; an absent one gets a short grace to show up wrongly.
        if (step.requests > 0)
            pumpUntil([&] { return statusRequests().size() >= step.requests; });
        else
            pumpFor(std::chrono::milliseconds(30));
        const QList<QStringList> requests = statusRequests();
        ASSERT_EQ(requests.size(), step.requests);
        if (!requests.isEmpty()) {
            // Every person of the contacts list; the own presence is not announced.
            EXPECT_EQ(requests.first(), (QStringList { "p1" }));
            EXPECT_EQ(
                gateway.count("POST", QStringLiteral("/api/server/contacts/notification/status")),
                0);
        }
    }
    // The last step left an empty user in the store, so an account has to be signed in before the
    // poll is started again.
    UserState own;
    own.serverId = kServerId;
    store->dispatch(SetUserReducer({ .user = own }));
    run(StartPeriodicContactOnlineStatusUpdaterAction());
    EXPECT_TRUE(poller->isTicking());
    run(StopPeriodicContactOnlineStatusUpdaterAction());
    EXPECT_FALSE(poller->isTicking());
}

// Each sender in each chat has a separate six seconds. In the group, p1 signals at 0 and ends at
// 6000, the stranger signals at 3000 and ends at 9000. In the own chat p1 signals at 0 and again
// at 4000, so typing lasts until 10000. The checks at 6100, 9100 and 10100 fall just after those
// ends.
TEST_F(PresenceTest, TypingShowsUntilSixSecondsAfterEachSendersLastSignal)
{
    person(QStringLiteral("p1"));
    person(QStringLiteral("p2"));
    storeContact(contactRow(QStringLiteral("g1"), ContactType::GROUP));
    // Gives "*" for typing in a person's chat and the sender ids for a group, so that one list
    // covers both forms.
    const auto typingIn = [this](const QString &chat) {
        QStringList ids;
        const ContactState c = stateOf(chat).value();
        if (c.extendedStatus.type == ExtendedStatusType::TYPING_PERSON)
            ids.append(QStringLiteral("*"));
        for (const Shared<ContactState> &member : c.extendedStatus.typing)
            ids.append(member->serverId);
        return ids;
    };
    run(TypingSignalAction({ .chatId = QStringLiteral("p1"), .senderId = QStringLiteral("p1") }));
    run(TypingSignalAction({ .chatId = QStringLiteral("g1"), .senderId = QStringLiteral("p1") }));
    advance(std::chrono::milliseconds(3000));
    // This sender was not added as a contact, yet the group still has to show the id.
    run(TypingSignalAction(
        { .chatId = QStringLiteral("g1"), .senderId = QStringLiteral("stranger") }));
    advance(std::chrono::milliseconds(1000));
    run(TypingSignalAction({ .chatId = QStringLiteral("p1"), .senderId = QStringLiteral("p1") }));
    const struct
    {
        int atMs;
        QStringList person;
        QStringList group;
    } checks[] = { { 4000, { "*" }, { "p1", "stranger" } },
                   { 6100, { "*" }, { "stranger" } },
                   { 9100, { "*" }, {} },
                   { 10100, {}, {} } };
    // The signals above have already used 3000 + 1000 ms, so the first check advances by nothing.
    int now = 4000;
    for (const auto &c : checks) {
        SCOPED_TRACE(c.atMs);
        advance(std::chrono::milliseconds(c.atMs - now));
        now = c.atMs;
        EXPECT_EQ(typingIn(QStringLiteral("p1")), c.person);
        EXPECT_EQ(typingIn(QStringLiteral("g1")), c.group);
    }
    // A chat the store does not know: nothing changes.
    const ContactListState before = store->state().contactList;
    run(TypingSignalAction(
        { .chatId = QStringLiteral("unknown"), .senderId = QStringLiteral("p1") }));
    run(TypingSignalAction({ .chatId = QString(), .senderId = QStringLiteral("p1") }));
    // Compares the whole contact list state, so that a change to another contact would be noticed
    // too.
    EXPECT_EQ(store->state().contactList, before);
}

TEST_F(PresenceTest, DraftsAreKeptInTheStoreAndTheTemporaryDatabase)
{
    const struct
    {
        QString text;
    } cases[] = { { QStringLiteral("half a thought") }, { QString() } };
    for (const auto &c : cases) {
        run(UpdateDraftAction({ .chatId = QStringLiteral("p1"), .text = c.text }));
        EXPECT_EQ(store->state().drafts.find(QStringLiteral("p1"))->text, c.text);
        const std::vector<DraftDO> rows = await(DraftDAO().getList());
        // Still one row after the second case: a new draft for a chat replaces the earlier one
        // instead of adding to it.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.front().text, c.text);
    }
}

// Adds receivers with a key and a view of what reached the gateway; the clean-up and store
// handling come from the fixtures below it.
class SharingTest : public PresenceTest
{
protected:
    QList<Json> sentMessages(const QString &to)
    {
        QList<Json> found;
        for (const Json &m : gateway.model().pendingMessages(to)) {
            // A message without a type reads as an empty string and is skipped, so a count covers
            // just the COMMON ones.
            if (m.value("type", std::string()) == "COMMON")
                found.append(m);
        }
        return found;
    }
    // Unlike person, this gives the contact a generated key and makes no contact link, presence or
    // last message.
    ContactState keyed(const QString &id)
    {
        gateway.model().addAccount(QStringLiteral("user-") + id, id);
        return storeContact(
            contactRow(id, ContactType::PERSON,
                       Json { { "key", VantreluxCryptoUtils::generateKey().toStdString() } }));
    }
};

TEST_F(SharingTest, LinksGoOutInOrderContactsFirst)
{
    const ContactState to = keyed(QStringLiteral("p1"));
    bool completed = false;
    run(SendLinkAction({ .contactIds = QStringList { "c1", "c2" },
                         .channelIds = QStringList { "ch1" },
                         .receivers = { to },
                         .onComplete = [&] {
                             completed = true;
                         } }));
    EXPECT_TRUE(completed);
    QStringList types;
    // Joins the type column and the media type from the metadata, so that a mismatch between the
    // two fails along with a wrong order.
    for (const MessageDO &m : storedMessages())
        types.append(
            enumText(m.type.value()) + QLatin1Char(':')
            + QString::fromStdString(m.decodedMetadata().value("mediaType", std::string())));
    EXPECT_EQ(types,
              (QStringList { "LINK_CONTACT:LINK_CONTACT", "LINK_CONTACT:LINK_CONTACT",
                             "LINK_CHANNEL:LINK_CHANNEL" }));
    // Two contacts and one channel for one receiver make three messages.
    EXPECT_EQ(sentMessages(QStringLiteral("p1")).size(), 3);
}

// With one receiver the chat is selected and the "/share" route stays on the stack. With two there
// is no single chat to open, so the stack goes back to "/splitView" and the selection remains the
// one from the first call.
TEST_F(SharingTest, SharedTextOpensTheOnlyChatOrReturnsToTheMainView)
{
    const ContactState a = keyed(QStringLiteral("p1"));
    const ContactState b = keyed(QStringLiteral("p2"));
    navigators->rootNavigator.pushNamed(QStringLiteral("/share"));
    run(ShareAction({ .text = QStringLiteral("look"), .receivers = { a } }));
    EXPECT_EQ(hooks->selected, QStringList { "p1" });
    EXPECT_EQ(FakeNavigatorKeys::names(navigators->rootNavigator),
              (QStringList { "/splitView", "/share" }));
    run(ShareAction({ .text = QStringLiteral("look"), .receivers = { a, b } }));
    EXPECT_EQ(hooks->selected, QStringList { "p1" });
    EXPECT_EQ(FakeNavigatorKeys::names(navigators->rootNavigator), QStringList { "/splitView" });
    EXPECT_EQ(sentMessages(QStringLiteral("p2")).size(), 1);
}

TEST_F(SharingTest, SharedFilesWithinTheLimitAreCopiedIntoTheCacheAndSent)
{
    const ContactState to = keyed(QStringLiteral("p1"));
    Config config = *store->state().common.remoteConfig;
    config.fileSizeLimitMb = 1;
    store->dispatch(SetConfigReducer({ .config = config }));
    // 1 MB counted as 1024 * 1024 bytes. A file of exactly this size is sent, and one byte more is
    // refused.
    const qint64 limit = 1048576;
    const FileData atLimit
        = localFile(QStringLiteral("at-limit.bin"), MediaType::FILE, QByteArray(limit, 'a'));
    const FileData above
        = localFile(QStringLiteral("above.bin"), MediaType::FILE, QByteArray(limit + 1, 'b'));
    const FileData png = localFile(QStringLiteral("photo.PNG"), MediaType::IMAGE, "png bytes");
    const FileData tiff = localFile(QStringLiteral("scan.tiff"), MediaType::IMAGE, "tiff bytes");
    const FileData video = localFile(QStringLiteral("clip.mp4"), MediaType::VIDEO, "mp4 bytes");

    run(ShareAction({ .text = QStringLiteral("files"),
                      .receivers = { to },
                      .files = QList<FileData> { atLimit, above, png, tiff, video } }));

    // The file that is too large gives one notice and is left out; the other four are still sent,
    // in the order given.
    EXPECT_EQ(notices->toasts, QStringList { "File should be less than 1 MB" });
    ASSERT_EQ(sharing->sent.size(), 4);
    EXPECT_EQ(sharing->sentText, QStringLiteral("files"));
    // A plain file is sent from where it lies; the copies into the cache below concern the images
    // and the video.
    EXPECT_EQ(sharing->sent[0].file, atLimit.file);
    const QString images = context->systemPaths().cachePath + QStringLiteral("/images/");
    const QString videos = context->systemPaths().cachePath + QStringLiteral("/video/");
    EXPECT_TRUE(sharing->sent[1].file.startsWith(images));
    EXPECT_TRUE(sharing->sent[1].file.endsWith(QStringLiteral(".PNG")));
    EXPECT_TRUE(sharing->sent[2].file.startsWith(images));
    // The extension tiff is not among those kept, so the copy is named .jpg; photo.PNG keeps its
    // ending with its case.
    EXPECT_TRUE(sharing->sent[2].file.endsWith(QStringLiteral(".jpg")));
    EXPECT_TRUE(sharing->sent[3].file.startsWith(videos));
    EXPECT_TRUE(sharing->sent[3].file.endsWith(QStringLiteral(".mp4")));
    EXPECT_EQ(sharing->sent[1].name, QFileInfo(sharing->sent[1].file).fileName());
    // The thumbnails are asked for the cached copies, not for the picked files.
    EXPECT_EQ(sharing->imageThumbs, (QStringList { sharing->sent[1].file, sharing->sent[2].file }));
    EXPECT_EQ(sharing->videoThumbs.size(), 1);
    // The user's own files stay where they were.
    for (const FileData &picked : { png, tiff, video })
        EXPECT_TRUE(QFileInfo::exists(picked.file)) << picked.file.toStdString();
    // Although there is one receiver, no chat is selected here, unlike in the share of text alone.
    EXPECT_EQ(hooks->selected, QStringList());
}

TEST_F(SharingTest, AnUnreadableSharedFileEndsTheSharing)
{
    const ContactState to = keyed(QStringLiteral("p1"));
    // The path is never written to, so reading the image fails. Nothing is sent, and the error
    // lands in the state log.
    const FileData missing(QStringLiteral("gone.png"), home.path() + QStringLiteral("/gone.png"),
                           MediaType::IMAGE);
    run(ShareAction({ .receivers = { to }, .files = QList<FileData> { missing } }));
    EXPECT_TRUE(sharing->sent.isEmpty());
    EXPECT_TRUE(stateLog().contains(QStringLiteral("Error in Action ShareAction")));
}

// The name is the given id plus the extension of the path. Known extensions match whatever their
// case, so "Webp" is kept as written, while an unknown or absent one becomes "jpg".
TEST(SharedImageNameTest, KnownPictureExtensionsKeepTheirCase)
{
    const struct
    {
        const char *path;
        const char *name;
    } cases[] = { { "/a/photo.PNG", "id.PNG" },
                  { "/a/photo.jpeg", "id.jpeg" },
                  { "/a/photo.Webp", "id.Webp" },
                  { "/a/scan.tiff", "id.jpg" },
                  { "/a/noext", "id.jpg" } };
    for (const auto &c : cases)
        EXPECT_EQ(ShareAction::imageFileName(QStringLiteral("id"), QString::fromLatin1(c.path)),
                  QString::fromLatin1(c.name));
}

} // namespace
} // namespace vx::test
