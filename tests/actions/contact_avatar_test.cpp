/*
 * Runs the avatar and contact actions against the gateway and compares the places a picture or its
 * id can end up: the contact's database row, its entry in the store, and the cache files in the
 * avatars folder. Each test seeds its contacts, runs an action, then reads those places back.
 * Where the number of requests matters, the gateway's log is cleared after seeding, so it holds
 * only what the action itself asked for. Downloads started for temporary or known contacts are
 * waited for by task name before their files are checked.
 */
#include "contact_fixture.h"

#include "actions/contacts/contact_avatar_actions.h"
#include "context/avatar_files.h"
#include "db/dao/contact_dao.h"
#include "http/user_http_api.h"
#include "redux/reducers/contact_list_reducers.h"

#include <QDir>
#include <QFileInfo>

namespace vx::test {
namespace {

class ContactAvatarTest : public ContactActionTest
{
protected:
    // A person whose row holds the avatar id and picture given.
    ContactState personWithAvatar(const QString &id, std::optional<QString> avatarId,
                                  std::optional<QByteArray> bytes, bool custom = false)
    {
        // Without an avatar id the info stays an empty object, so the key is absent rather than
        // null. Id and picture are independent, which allows a row that knows its id but has no
        // bytes yet.
        ContactDO r = contactRow(id, ContactType::PERSON, Json { { "customAvatar", custom } },
                                 avatarId ? Json { { "avatarId", avatarId->toStdString() } }
                                          : Json::object());
        r.avatar = bytes;
        return storeContact(r);
    }
};

// Each case starts from id "old" with its picture and file. A custom picture blocks the whole
// change. Otherwise the new id is taken over even if its download fails: with "missing" the row
// ends up holding that id and no picture, and the old file is gone.
TEST_F(ContactAvatarTest, AServerAvatarChangeIsAppliedUnlessTheChatHasItsOwnPicture)
{
    const QString served = gateway.model().storeAvatar("new picture");
    const struct
    {
        const char *name;
        bool custom;
        std::optional<QString> newId;
        std::optional<QString> expectedId;
        std::optional<QByteArray> expectedBytes;
        bool oldFileStays;
    } cases[] = {
        { "custom picture", true, served, QStringLiteral("old"), QByteArray("old picture"), true },
        { "a new avatar", false, served, served, QByteArray("new picture"), false },
        { "a new id whose download fails", false, QStringLiteral("missing"),
          QStringLiteral("missing"), std::nullopt, false },
        { "no avatar any more", false, std::nullopt, std::nullopt, std::nullopt, false },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A separate contact for each case, kPerson with 1 to 4 appended, keeps one case's row
        // from affecting the next.
        const QString id = kPerson + QString::number(++n);
        personWithAvatar(id, QStringLiteral("old"), QByteArray("old picture"), c.custom);
        // The cases share this file name and the second one expects it deleted, so it has to be
        // written anew each time.
        writeAvatarFile(QStringLiteral("old"), "old picture");
        run(UpdateAvatarAction({ .serverId = id, .avatarId = c.newId }));
        const ContactDO stored = row(id).value();
        // An absent id reads as a null Json, which the comparison below turns into nullopt.
        const Json avatarId = stored.getInfo().value("avatarId", Json());
        EXPECT_EQ(avatarId.is_string()
                      ? std::optional(QString::fromStdString(avatarId.get<std::string>()))
                      : std::nullopt,
                  c.expectedId);
        EXPECT_EQ(stored.avatar, c.expectedBytes);
        EXPECT_EQ(stateOf(id)->avatar, c.expectedBytes);
        EXPECT_EQ(QFileInfo::exists(avatarPath(QStringLiteral("old"))), c.oldFileStays);
        if (c.expectedBytes) {
            EXPECT_TRUE(QFileInfo::exists(avatarPath(*c.expectedId)));
        }
        if (c.expectedBytes && !c.custom) {
            // The thumbnail's name is looked up by avatar id and picture size, here the 11 bytes
            // of "new picture". The custom case is left out because its file was put there by the
            // test, not by the action.
            const std::optional<QString> thumb
                = getAvatarThumbName(*context, *c.expectedId, c.expectedBytes->size());
            EXPECT_TRUE(thumb && QFileInfo::exists(*thumb));
        }
        // A failed download must not leave a file under the new id, or it could pass for a cached
        // picture later.
        if (c.newId && !c.expectedBytes) {
            EXPECT_FALSE(QFileInfo::exists(avatarPath(*c.newId)));
        }
    }
}

// In stored mode no avatar id is passed; the one in the contact's row decides what is downloaded.
// A failure is treated differently from a changed id: there the old picture is dropped, here
// "kept" stays in the row.
TEST_F(ContactAvatarTest, TheStoredAvatarIsDownloadedInStoredModeAndAFailureChangesNothing)
{
    const QString served = gateway.model().storeAvatar("served picture");
    personWithAvatar(kPerson, served, std::nullopt);
    run(UpdateAvatarAction({ .serverId = kPerson, .storedAvatar = true }));
    EXPECT_EQ(row(kPerson)->avatar, QByteArray("served picture"));
    EXPECT_TRUE(QFileInfo::exists(avatarPath(served)));

    // The download fails: an error, the row stays.
    personWithAvatar(QStringLiteral("person-3"), QStringLiteral("gone"), QByteArray("kept"));
    run(UpdateAvatarAction({ .serverId = QStringLiteral("person-3"), .storedAvatar = true }));
    EXPECT_EQ(row(QStringLiteral("person-3"))->avatar, QByteArray("kept"));
    EXPECT_TRUE(stateLog().contains(QStringLiteral("Error in Action UpdateAvatarAction")));
}

// A picture reaches its cache file only whole; a failed one leaves nothing, and the next change
// downloads it again.
TEST_F(ContactAvatarTest, AnAvatarThatDoesNotArriveWholeLeavesNoFileAndComesWhenAskedAgain)
{
    // Large enough to be cut while its body arrives, not before its answer (which is retried).
    const QByteArray picture(8 << 20, 'p');
    const QString cut = gateway.model().storeAvatar(picture);
    // The fault is bound to the path of this one avatar, so the id has to be known first and other
    // requests are unaffected.
    gateway.fail("GET", QStringLiteral("/api/server/user/avatar/") + cut, Fault::truncate());
    // One byte above the limit, the smallest size that has to be refused.
    const QString huge
        = gateway.model().storeAvatar(QByteArray(UserHttpAPI::kMaxAvatarBytes + 1, 'x'));
    const struct
    {
        const char *name;
        QString avatarId;
    } cases[] = {
        { "cut off", cut },
        { "larger than an avatar may be", huge },
    };
    const QDir avatars(context->systemPaths().avatarsPath);
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = kPerson + QString::number(++n);
        personWithAvatar(id, std::nullopt, std::nullopt);
        run(UpdateAvatarAction({ .serverId = id, .avatarId = c.avatarId }));
        // The id is recorded although no picture came, so the row alone does not show that a
        // download is still due.
        EXPECT_EQ(row(id)->getInfo()["avatarId"], c.avatarId.toStdString());
        EXPECT_FALSE(row(id)->avatar);
        EXPECT_FALSE(stateOf(id)->avatar);
        // Hidden files are listed as well, so a partial download left under a dot name would also
        // be noticed.
        EXPECT_EQ(avatars.entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    gateway.clearFaults();
    // The row already holds this id from the first case. An action that skipped unchanged ids
    // would never fetch the picture, and this step would fail.
    run(UpdateAvatarAction({ .serverId = kPerson + QStringLiteral("1"), .avatarId = cut }));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both 8 MiB arrays.
    EXPECT_TRUE(row(kPerson + QStringLiteral("1"))->avatar == picture);
    EXPECT_EQ(avatars.entryList(QDir::Files | QDir::Hidden),
              QStringList { cut + QStringLiteral(".jpg") });
}

// An avatar id comes from the network: one that is no plain file name never names a file.
TEST_F(ContactAvatarTest, AnAvatarIdThatIsNoPlainFileNameWritesNoFile)
{
    const QString hostile = QStringLiteral("../../escape");
    gateway.model().storeAvatar("picture");
    personWithAvatar(kPerson, std::nullopt, std::nullopt);
    run(UpdateAvatarAction({ .serverId = kPerson, .avatarId = hostile }));
    // filePath joins without resolving the dots, so this names escape.jpg two folders above the
    // avatars folder, where a plain join of folder and id would write.
    const QString outside
        = QDir(context->systemPaths().avatarsPath).filePath(hostile + QStringLiteral(".jpg"));
    EXPECT_FALSE(QFileInfo::exists(outside));
    // Caching is a second way to a file. This contact has bytes ready to be written, so only its
    // id can be what prevents it.
    run(CacheAvatarsAction({ .contacts = { personWithAvatar(QStringLiteral("person-3"), hostile,
                                                            QByteArray("bytes")) } }));
    EXPECT_FALSE(QFileInfo::exists(outside));
}

TEST_F(ContactAvatarTest, RecordingAnAvatarIdDownloadsNothing)
{
    personWithAvatar(kPerson, QStringLiteral("old"), std::nullopt);
    gateway.clearLog();
    // The gateway has no avatar called "next"; the id still has to reach both row and store, as
    // nothing is fetched to check it.
    run(UpdateAvatarIdAction({ .serverId = kPerson, .avatarId = QStringLiteral("next") }));
    EXPECT_EQ(row(kPerson)->getInfo()["avatarId"], "next");
    EXPECT_EQ(stateOf(kPerson)->getInfoOrDefault("avatarId"), "next");
    EXPECT_TRUE(gateway.requests().isEmpty());
}

TEST_F(ContactAvatarTest, CachingCallsBackWithExactlyTheContactsThatHadStoredPictures)
{
    const ContactState with = personWithAvatar(kPerson, QStringLiteral("a-1"), QByteArray("one"));
    const ContactState without
        = personWithAvatar(QStringLiteral("person-3"), QStringLiteral("a-2"), std::nullopt);
    // The optional tells a callback that never came from one that came with an empty list.
    std::optional<QStringList> cached;
    gateway.clearLog();
    run(CacheAvatarsAction({ .contacts = { with, without }, .onComplete = [&](QStringList ids) {
                                cached = ids;
                            } }));
    EXPECT_EQ(cached, QStringList { kPerson });
    EXPECT_TRUE(QFileInfo::exists(avatarPath(QStringLiteral("a-1"))));
    EXPECT_FALSE(QFileInfo::exists(avatarPath(QStringLiteral("a-2"))));
    // The bytes come from the row, so caching works without the gateway, and a contact lacking
    // them is passed over instead of downloaded.
    EXPECT_TRUE(gateway.requests().isEmpty());

    // A contact without avatar id ends the action; no callback.
    cached.reset();
    const ContactState noId
        = personWithAvatar(QStringLiteral("person-4"), std::nullopt, std::nullopt);
    // The first contact could be cached on its own; one contact without an id is enough to
    // suppress the callback for the whole list.
    run(CacheAvatarsAction({ .contacts = { with, noId }, .onComplete = [&](QStringList ids) {
                                cached = ids;
                            } }));
    EXPECT_FALSE(cached);
}

TEST_F(ContactAvatarTest, LoadingTheStoredPictureIntoTheStore)
{
    const ContactState contact
        = personWithAvatar(kPerson, QStringLiteral("a-1"), QByteArray("one"));
    ContactState shown = contact;
    shown.avatar.reset();
    // Takes the picture out of the store's entry only. The row keeps its bytes, so the action has
    // something to load.
    store->dispatch(UpdateContactReducer({ .contact = shown }));
    ASSERT_FALSE(stateOf(kPerson)->avatar);
    run(LoadContactAvatarAction({ .contact = shown }));
    EXPECT_EQ(stateOf(kPerson)->avatar, QByteArray("one"));
}

TEST_F(ContactAvatarTest, AnUnknownUserBecomesATemporaryContactWithItsPictureOnlyInTheCache)
{
    gateway.model().addAccount(QStringLiteral("user-5"), QStringLiteral("stranger"));
    gateway::GatewayModel::Account *stranger = gateway.model().account(QStringLiteral("stranger"));
    stranger->alias = QStringLiteral("Stranger");
    stranger->avatarRefId = gateway.model().storeAvatar("stranger picture");

    run(LoadTemporaryContactAction({ .ids = { QStringLiteral("stranger") } }));
    // The task is named after the user id here, while a contact that is already known is waited
    // for by its avatar id further down.
    waitForTask(QStringLiteral("stranger"));
    const std::optional<ContactDO> stored = row(QStringLiteral("stranger"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, QStringLiteral("TEMPORARY"));
    EXPECT_FALSE(stored->color.isEmpty());
    EXPECT_FALSE(stored->avatar);
    EXPECT_EQ(stateOf(QStringLiteral("stranger"))->type, ContactType::TEMPORARY);
    EXPECT_TRUE(QFileInfo::exists(avatarPath(stranger->avatarRefId)));

    // Known now, its picture cached: nothing more is asked.
    gateway.clearLog();
    run(LoadTemporaryContactAction({ .ids = { QStringLiteral("stranger") } }));
    // A detached download would start only after run returns; without this pause the empty log
    // could simply mean it was checked too early.
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(gateway.requests().isEmpty());
}

TEST_F(ContactAvatarTest, AKnownContactGetsOnlyItsMissingPictureDownloaded)
{
    const QString served = gateway.model().storeAvatar("served");
    personWithAvatar(kPerson, served, std::nullopt);
    // This id is not on the gateway, but its file exists. Asking for it anyway would raise the
    // count below to 2.
    personWithAvatar(QStringLiteral("person-3"), QStringLiteral("cached"), std::nullopt);
    writeAvatarFile(QStringLiteral("cached"), "already here");
    gateway.clearLog();
    run(LoadTemporaryContactAction({ .ids = { kPerson, QStringLiteral("person-3") } }));
    waitForTask(served);
    EXPECT_TRUE(QFileInfo::exists(avatarPath(served)));
    int avatarRequests = 0;
    // Counts avatar downloads only, so requests of other kinds do not disturb the result.
    for (const GatewayRequest &request : gateway.requests())
        avatarRequests
            += request.path().startsWith(QStringLiteral("/api/server/user/avatar/")) ? 1 : 0;
    EXPECT_EQ(avatarRequests, 1);
}

TEST_F(ContactAvatarTest, APersonalIdIsWrittenOnlyWhenItChanged)
{
    gateway.model().addAccount(QStringLiteral("user-2"), kPerson);
    gateway.model().account(kPerson)->personalId = QStringLiteral("P-NEW");
    ContactDO r = contactRow(kPerson, ContactType::PERSON);
    r.personalId = QStringLiteral("P-OLD");
    storeContact(r);
    run(ActualizeContactPersonalIdAction({ .serverId = kPerson }));
    EXPECT_EQ(row(kPerson)->personalId, QStringLiteral("P-NEW"));
    EXPECT_EQ(stateOf(kPerson)->personalId, QStringLiteral("P-NEW"));

    // Taken after the first run, when the id is already P-NEW. The second run must leave the very
    // same object in the store; an equal copy would show that the entry was written again.
    const ContactRef before = store->state().contactList.findById(kPerson).value();
    run(ActualizeContactPersonalIdAction({ .serverId = kPerson }));
    EXPECT_TRUE(store->state().contactList.findById(kPerson).value().isSameObject(before));
}

} // namespace
} // namespace vx::test
