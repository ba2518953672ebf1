/*
 * Runs the account actions against the test gateway and compares the places an account lives in:
 * the user in the store, the row "user" in the database and the account the gateway holds. A case
 * sets these up, may queue a fault for the next matching request, runs the action to its end, then
 * checks that a success reached them all and that a refusal left them alone. The table-driven
 * tests share one fixture among their cases, so a case has to reset what it depends on, and log
 * lines are counted as a difference.
 */
#include "action_fixture.h"

#include "actions/account/account_actions.h"
#include "actions/account/own_avatar_files.h"
#include "db/dao/service_dao.h"
#include "db/db_provider.h"
#include "redux/reducers/common_reducers.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QDir>
#include <QFile>

namespace vx::test {
namespace {

// Both keys as PEM text, the form in which a User carries them.
struct Pem
{
    QString publicKey;
    QString privateKey;
};

// One pair for every test: generating one takes a while.
const Pem &localPair()
{
    // The initializer runs on the first call only, so the returned reference stays valid and names
    // the same pair for the rest of the process.
    static const Pem pem = [] {
        const RsaKeyPair pair = await(VantreluxCryptoUtils::generateKeyPair());
        return Pem { VantreluxCryptoUtils::encodePublicKeyToPem(pair.publicKey),
                     VantreluxCryptoUtils::encodePrivateKeyToPem(pair.privateKey) };
    }();
    return pem;
}

// A missing key, a JSON null and a value of another type all give a null QString, which compares
// equal to an empty one; a test that expects a value must therefore compare with non-empty text.
QString textOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string()
        ? QString::fromStdString(found->get<std::string>())
        : QString();
}

class AccountActionsTest : public ActionTest
{
protected:
    // A contact with an account of its own, so that its queue shows what it was told.
    void addReceiver(const QString &serverId, ContactType type)
    {
        gateway.model().addAccount(QStringLiteral("user-") + serverId, serverId);
        // The null key makes addContact leave out the "key" option, so these contacts have no pair
        // key.
        addContact(serverId, type, QString());
    }
    Json userRow()
    {
        // A missing row reads as an empty object, so callers can look up fields without checking
        // for the row first.
        return await(ServiceDAO().retrieveEntityMapById(QStringLiteral("user")))
            .value_or(Json::object());
    }
    // A reference into the gateway's model: writing through it changes what the service will
    // answer next, and reading it shows what a request left there.
    gateway::GatewayModel::Account &account() { return *gateway.model().account(kServerId); }
    QString folder() { return await(DBProvider::retrieveDirectory()); }
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // A failed open ends this helper but not the test that called it; the later checks on the
        // file then fail.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray readFile(const QString &path)
    {
        QFile file(path);
        // A file that can't be opened reads the same as an empty one, so compare the result with
        // non-empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The bodies of the account changes sent so far.
    QList<Json> sentUpdates()
    {
        QList<Json> bodies;
        // Refused requests are in the gateway's log too: the forbidden key case below still finds
        // its one body here.
        for (const GatewayRequest &request :
             gateway.requests("PUT", QStringLiteral("/api/server/user")))
            bodies.append(json::parse(request.body));
        return bodies;
    }
};

// The key check by what this device and the service hold.
TEST_F(AccountActionsTest, TheKeyPairEndsUpOnBothSides)
{
    const Pem &local = localPair();
    // The service's copy of the private key is encrypted with the user id; the restore case has to
    // turn it back into local.privateKey.
    const QString serverPrivate
        = await(VantreluxCryptoUtils::encryptString(local.privateKey, kUserId));
    // What the one PUT carries: no PUT at all, the private key alone, or both keys.
    enum class Sent { nothing, privateOnly, pair };
    const struct
    {
        const char *name;
        bool localKeys;
        bool serverPublic;
        bool serverPrivate;
        bool forbidden;
        Sent sent;
        // False demands a row without keys. True is checked against the row only when the device
        // started without a pair, because a local pair is not written to it.
        bool rowKeys;
    } cases[] = {
        { "both sides hold the pair", true, true, true, false, Sent::nothing, true },
        { "the service lacks the private key", true, true, false, false, Sent::privateOnly, true },
        { "a restore on another machine", false, true, true, false, Sent::nothing, true },
        { "a fresh account", false, false, false, false, Sent::pair, true },
        { "a fresh account the service refuses", false, false, false, true, Sent::pair, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the keys that an earlier case stored would still be in the row and the
        // checks for absent keys would fail.
        await(ServiceDAO().remove(QStringLiteral("user")));
        User user;
        user.serverId = kServerId;
        user.userId = kUserId;
        if (c.localKeys) {
            user.publicKey = local.publicKey;
            user.privateKey = local.privateKey;
        }
        // The service's side is set up twice with the same keys: as the response handed to the
        // action and, below, as the gateway's account that the PUT changes.
        ContactInfoResponse server;
        server.serverId = kServerId;
        if (c.serverPublic)
            server.publicKey = local.publicKey;
        if (c.serverPrivate)
            server.privateKey = serverPrivate;
        account().publicKey = c.serverPublic ? local.publicKey : QString();
        account().privateKey = c.serverPrivate ? serverPrivate : QString();
        if (c.forbidden)
            gateway.fail("PUT", QStringLiteral("/api/server/user"), Fault::logical(40300));
        // Drops the requests of earlier cases, so that sentUpdates() counts this case alone.
        gateway.clearLog();
        // The log grows over all cases, so the refusal is proved by the count rising by one, not
        // by the text being there.
        const qsizetype immutable = stateLog().count(QStringLiteral("RSA key pair is immutable"));
        // Making a pair takes long on a slow machine (and under valgrind): a generous bound.
        Pending<void> done(
            store->dispatchFuture(CheckAccountKeysAction({ .user = user, .server = server })));
        ASSERT_TRUE(done.wait(60s));

        const QList<Json> sent = sentUpdates();
        // Stops here on a wrong count, because the checks below read sent[0].
        ASSERT_EQ(sent.size(), c.sent == Sent::nothing ? 0 : 1);
        const Json row = userRow();
        if (c.sent == Sent::privateOnly) {
            // The public key may be absent or null. The order of the two tests matters: operator[]
            // on a const object needs the key to exist.
            EXPECT_FALSE(sent[0].contains("publicKey") && !sent[0]["publicKey"].is_null());
            // Compared after decryption, so the check is on the key itself and not on one
            // particular ciphertext.
            EXPECT_EQ(
                await(VantreluxCryptoUtils::decryptString(textOf(sent[0], "privateKey"), kUserId)),
                local.privateKey);
        }
        if (c.sent == Sent::pair) {
            const QString sentPrivate = textOf(sent[0], "privateKey");
            EXPECT_FALSE(sentPrivate.contains("PRIVATE KEY")) << "never in plain text";
            EXPECT_TRUE(textOf(sent[0], "publicKey").startsWith("-----BEGIN PUBLIC KEY-----"));
            // The new pair has no value known beforehand, so its copies are compared with each
            // other: the row holds the private key as plain PEM, the request the encrypted form,
            // and the gateway the same public key as the row.
            if (c.rowKeys) {
                EXPECT_EQ(textOf(row, "publicKey"), textOf(sent[0], "publicKey"));
                EXPECT_EQ(await(VantreluxCryptoUtils::decryptString(sentPrivate, kUserId)),
                          textOf(row, "privateKey"));
                EXPECT_EQ(account().publicKey, textOf(row, "publicKey"));
            }
        }
        // Only the restore case gets here: nothing was local and nothing was sent, so the row must
        // have been filled from the service's pair, with the private key decrypted.
        if (c.rowKeys && !c.localKeys && c.sent == Sent::nothing) {
            EXPECT_EQ(textOf(row, "publicKey"), local.publicKey);
            EXPECT_EQ(textOf(row, "privateKey"), local.privateKey);
        }
        // A pair the service refused must not stay on the device, or the two sides would hold
        // different keys.
        if (!c.rowKeys) {
            EXPECT_FALSE(row.contains("publicKey"));
            EXPECT_FALSE(row.contains("privateKey"));
            EXPECT_EQ(stateLog().count(QStringLiteral("RSA key pair is immutable")), immutable + 1);
        }
        if (c.localKeys) {
            EXPECT_FALSE(row.contains("privateKey")) << "a local pair is not written again";
        }
    }
}

TEST_F(AccountActionsTest, TheRefreshTakesOverTheServicesPersonalIdAndChecksTheKeys)
{
    account().personalId = QStringLiteral("P-NEW");
    // This user carries no personal id and no keys, so whatever shows up below came from the
    // service or from the key check.
    User user;
    user.serverId = kServerId;
    user.userId = kUserId;
    run(ActualizeAccountDataAction({ .user = user }));
    EXPECT_EQ(store->state().user.personalId, QStringLiteral("P-NEW"));
    EXPECT_EQ(textOf(userRow(), "personalId"), QStringLiteral("P-NEW"));
    const SettingsItemState *shown
        = store->state().settings.item(QStringLiteral("currentPersonalId"));
    // item() gives a pointer that may be null, so the test stops before reading through it.
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->value, "P-NEW");
    // The key check runs on its own: a fresh pair arrives in the row.
    ASSERT_TRUE(pumpUntil([this] { return userRow().contains("privateKey"); }, 60s));

    // A failed fetch changes nothing.
    gateway.fail("GET", QStringLiteral("/api/server/user"), Fault::logical(40000));
    // The service's value now differs from the stored one, so a takeover despite the failed fetch
    // would be visible.
    account().personalId = QStringLiteral("P-OTHER");
    run(ActualizeAccountDataAction({ .user = user }));
    EXPECT_EQ(store->state().user.personalId, QStringLiteral("P-NEW"));
    EXPECT_TRUE(stateLog().contains("Error in ActualizeAccountDataAction"));
}

TEST_F(AccountActionsTest, ARenameLandsOnlyWhenTheServiceTookIt)
{
    const struct
    {
        const char *name;
        // The logical error code the PUT is answered with; nullopt lets it through. Both codes
        // block the rename, but 40300 leaves no error line in the log while 40000 does.
        std::optional<qint64> fault;
        bool renamed;
        bool logged;
    } cases[] = {
        { "taken", std::nullopt, true, false },
        { "refused", 40000, false, true },
        { "forbidden", 40300, false, false },
    };
    store->dispatch(UpdateUserAliasReducer({ .alias = QStringLiteral("Me") }));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        await(ServiceDAO().remove(QStringLiteral("user")));
        if (c.fault)
            gateway.fail("PUT", QStringLiteral("/api/server/user"), Fault::logical(*c.fault));
        const qsizetype logged = stateLog().count(QStringLiteral("Error in UpdateUserAliasAction"));
        // Each case needs a name of its own: "New name taken" stays in the store and at the
        // gateway after the first case, and a shared name would make the refused cases look
        // renamed.
        const QString alias = QStringLiteral("New name ") + QString::fromLatin1(c.name);
        run(UpdateUserAliasAction({ .alias = alias }));
        // Comparing the equality with the flag covers both directions: all three places have the
        // new name, or none has.
        EXPECT_EQ(store->state().user.alias == alias, c.renamed);
        EXPECT_EQ(textOf(userRow(), "alias") == alias, c.renamed);
        EXPECT_EQ(account().alias == alias, c.renamed);
        EXPECT_EQ(stateLog().count(QStringLiteral("Error in UpdateUserAliasAction")),
                  logged + (c.logged ? 1 : 0));
    }
}

TEST_F(AccountActionsTest, AnUploadedAvatarReplacesItsTwinAndKeepsThreeInTheHistory)
{
    addReceiver(QStringLiteral("server-p"), ContactType::PERSON);
    addReceiver(QStringLiteral("server-i"), ContactType::INVITE_SENT);
    addReceiver(QStringLiteral("server-g"), ContactType::GROUP);
    const QByteArray picture("the new picture");
    const QDir dir(folder());
    // Four old files and one new one. The twin avatar2000 goes because its bytes equal the upload,
    // which leaves four; then the oldest, avatar1000, goes, and avatar3000, avatar4000 and the new
    // file remain.
    writeFile(dir.filePath("avatar1000.jpg"), "old one");
    writeFile(dir.filePath("avatar2000.jpg"), picture);
    writeFile(dir.filePath("avatar3000.jpg"), "old three");
    writeFile(dir.filePath("avatar4000.jpg"), "old four");
    const QString path = own_avatar_files::newFileName(dir.path());
    run(UploadUserAvatarAction({ .avatar = picture, .path = path }));

    const QString avatarId = account().avatarRefId;
    // With an empty id the comparisons below could pass although nothing was uploaded.
    ASSERT_FALSE(avatarId.isEmpty());
    EXPECT_EQ(textOf(userRow(), "avatarRefId"), avatarId);
    EXPECT_EQ(store->state().user.avatarId, avatarId);
    EXPECT_EQ(store->state().user.avatar, picture);
    EXPECT_EQ(own_avatar_files::all(dir.path()).size(), 3);
    EXPECT_FALSE(QFile::exists(dir.filePath("avatar2000.jpg"))) << "its twin is gone";
    EXPECT_FALSE(QFile::exists(dir.filePath("avatar1000.jpg"))) << "the oldest is gone";
    // The test never wrote this file; the action did, at the path it was given.
    EXPECT_EQ(readFile(path), picture);
    // Told to the persons and invitations, not to the groups.
    EXPECT_EQ(queued(QStringLiteral("server-p"), "UPDATE_AVATAR").size(), 1);
    EXPECT_EQ(queued(QStringLiteral("server-i"), "UPDATE_AVATAR").size(), 1);
    EXPECT_TRUE(queued(QStringLiteral("server-g"), "UPDATE_AVATAR").isEmpty());

    // A refused upload changes nothing.
    gateway.fail("POST", QStringLiteral("/api/server/user/avatar"), Fault::logical(40000));
    run(UploadUserAvatarAction({ .avatar = QByteArray("another"), .path = std::nullopt }));
    EXPECT_EQ(store->state().user.avatarId, avatarId);
    EXPECT_EQ(textOf(userRow(), "avatarRefId"), avatarId);
    EXPECT_TRUE(stateLog().contains("Error in Action UploadUserAvatarAction"));
}

TEST_F(AccountActionsTest, ARemovedAvatarIsToldToEveryContact)
{
    addReceiver(QStringLiteral("server-p"), ContactType::PERSON);
    addReceiver(QStringLiteral("server-g"), ContactType::GROUP);
    // Gives the account an avatar to remove. It also puts an UPDATE_AVATAR into the person's
    // queue, which the count at the end has to tell apart from the removal.
    run(UploadUserAvatarAction({ .avatar = QByteArray("picture"), .path = std::nullopt }));
    const QString history = QDir(folder()).filePath("avatar5000.jpg");
    writeFile(history, "picture");

    // The fault is used up by one request, so the same action succeeds when it is run again below.
    gateway.fail("DELETE", QStringLiteral("/api/server/user/avatar"), Fault::logical(40000));
    run(DeleteUserAvatarAction({ .path = history }));
    EXPECT_FALSE(store->state().user.avatarId.isEmpty()) << "a refusal changes nothing";
    EXPECT_TRUE(QFile::exists(history));

    run(DeleteUserAvatarAction({ .path = history }));
    EXPECT_TRUE(store->state().user.avatarId.isEmpty());
    EXPECT_FALSE(store->state().user.avatar);
    // A field that is missing altogether passes as well, since operator[] on this temporary object
    // adds it as null.
    EXPECT_TRUE(userRow()["avatarRefId"].is_null());
    EXPECT_FALSE(QFile::exists(history));
    // The removal (an empty avatar id) reaches the groups too.
    for (const char *id : { "server-p", "server-g" }) {
        int removals = 0;
        // The default "x" makes a message without content count as no removal; the upload's
        // message carries the avatar id and is skipped too.
        for (const Json &message : queued(QString::fromLatin1(id), "UPDATE_AVATAR"))
            removals += message.value("content", "x").empty() ? 1 : 0;
        EXPECT_EQ(removals, 1) << id;
    }
}

// The own avatar changed elsewhere is taken over once its picture arrived; a picture that does
// not arrive keeps the old avatar everywhere.
TEST_F(AccountActionsTest, TakingOverAnAvatarWaitsForItsPicture)
{
    const QByteArray oldPicture("old picture");
    const QByteArray newPicture("new picture");
    // The gateway can serve this picture under the returned id; nothing was stored under the id
    // "gone" used below.
    const QString newId = gateway.model().storeAvatar(newPicture);
    const struct
    {
        const char *name;
        // Null and empty ids both mean that there is no avatar any more, so both clear the old one
        // without waiting for a picture.
        std::optional<QString> avatarId;
        QString expectedId;
        std::optional<QByteArray> expectedPicture;
        bool newHistoryFile;
    } cases[] = {
        { "a picture that arrives", newId, newId, newPicture, true },
        { "a picture that does not arrive", QStringLiteral("gone"), QStringLiteral("old-id"),
          oldPicture, false },
        { "an empty id", QString(), QString(), std::nullopt, false },
        { "no id", std::nullopt, QString(), std::nullopt, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves the history empty, so a file found after the action was written by this case.
        for (const QString &path : own_avatar_files::all(folder()))
            QFile::remove(path);
        // The row and the store start with the same old avatar, so a half-done takeover would show
        // as a difference between them.
        await(ServiceDAO().updateFields(QStringLiteral("user"),
                                        Json { { "avatarRefId", "old-id" } }));
        store->dispatch(
            UpdateAvatarReducer({ .avatar = oldPicture, .avatarId = QStringLiteral("old-id") }));
        run(ActualizeOwnAvatar({ .avatarId = c.avatarId }));
        EXPECT_EQ(store->state().user.avatarId, c.expectedId);
        EXPECT_EQ(store->state().user.avatar, c.expectedPicture);
        const Json stored = userRow()["avatarRefId"];
        // A cleared avatar is stored as null and not as an empty string.
        if (c.expectedId.isEmpty())
            EXPECT_TRUE(stored.is_null());
        else
            EXPECT_EQ(stored, c.expectedId.toStdString());
        const QStringList history = own_avatar_files::all(folder());
        ASSERT_EQ(history.size(), c.newHistoryFile ? 1 : 0);
        if (c.newHistoryFile) {
            EXPECT_EQ(readFile(history.first()), newPicture);
        }
    }
}

} // namespace
} // namespace vx::test
