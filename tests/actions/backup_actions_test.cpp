/*
 * Runs the backup, restore, deletion, date lookup and scheduling actions against a test gateway, a
 * real database file and a controllable clock, then checks what each leaves behind. A typical test
 * fills the database, dispatches an action through the store, and compares four places: the backup
 * held by the gateway model, the files in the database directory, the user state in the store and
 * the toasts collected by the fixture. Restore tests first need a backup on the gateway, either
 * made by the real action or assembled byte by byte. One test also launches the real program on
 * the resulting profile.
 */
#include "action_fixture.h"

#include "../db/fake_secret_store.h"

#include "actions/backup/backup_actions.h"
#include "actions/backup/backup_files.h"
#include "actions/backup/restore_actions.h"
#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "db/dao/service_dao.h"
#include "db/migrator.h"
#include "http/base/retry_policy.h"
#include "l10n/text_lookup.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/settings_reducers.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <sys/resource.h>

namespace vx::test {

using gateway::ServiceModel;

namespace {

// Takes the place of the start that follows a successful restore, so that a test can count it: 1
// after a restore that worked, 0 after one that failed.
class CountingRestart : public PostRestoreStart
{
public:
    void startAfterRestore() override { ++starts; }
    int starts = 0;
};

} // namespace

// Fixture for all tests here. It puts fakes behind the service registry, keeps its own pointers to
// them for inspection, and gathers toasts in order. The helpers build on each other: backUp stores
// a backup on the gateway, wipeDatabase removes the local data, and restore brings it back while
// moving the clock for retries.
class BackupTest : public ActionTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the store and the database used below belong to it.
        ActionTest::SetUp();
        secrets = std::make_shared<FakeSecretStore>();
        // Registered before a test dispatches anything, so that the actions find the fakes when
        // they look these interfaces up.
        ServiceRegistry::instance().registerSingleton<SecretStore>(secrets);
        restart = std::make_shared<CountingRestart>();
        ServiceRegistry::instance().registerSingleton<PostRestoreStart>(restart);
        // Toasts are only appended. A test that makes a backup first finds that backup's toast
        // ahead of later ones unless it clears the list.
        store->setToast([this](const QString &text) { toasts << text; });
        setConnected(true);
        // The own account's row, which a backup has to hold to be restored.
        await(ServiceDAO().updateFields(
            QStringLiteral("user"),
            Json { { "serverId", kServerId.toStdString() }, { "userId", kUserId.toStdString() } }));
    }

    QString dir() const { return database->directory(); }
    QString file(const QString &name) const { return QDir(dir()).filePath(name); }
    QString mainFile() const { return file(QStringLiteral("vantrelux_database.db")); }
    // Reads the main file alone, without its -wal. It is empty when the file cannot be opened.
    QByteArray mainBytes() const
    {
        QFile f(mainFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Stores an incoming, already read message: the chat partner is the sender and the own account
    // the receiver. No contact row is made, so a test that needs one adds it itself.
    void addMessage(const QString &chatId, const QString &id, const QString &text)
    {
        MessageDO message(chatId, text, clock.now(), id, QStringLiteral("{}"), MessageStatus::READ,
                          MessageType::TEXT);
        message.sender = chatId;
        message.receiver = kServerId;
        await(MessageDAO().insert(message));
    }

    // Makes a backup of what the database holds now, with that password; true when uploaded.
    bool backUp(const QString &password, std::optional<qint64> ttl = std::nullopt)
    {
        // Both signs are needed for true: no call of onFailure, and a backup present on the
        // gateway under the own server id.
        bool failed = false;
        run(CreateBackupAction({ .password = password, .ttl = ttl, .onFailure = [&failed] {
                                    failed = true;
                                } }));
        return !failed && gateway.model().service().backup(kServerId) != nullptr;
    }

    // Replaces the local database by an empty one (a fresh profile).
    void wipeDatabase()
    {
        // The connection has to be closed before its files go: on Linux an open one would keep
        // working on the removed files.
        await(database->closeDb());
        // The side files go with the main one, since a leftover -wal belongs to the old content
        // and must not meet the new database. Removing a file that does not exist merely returns
        // false.
        for (const char *suffix : { "", "-wal", "-shm" })
            QFile::remove(mainFile() + QLatin1String(suffix));
        await(database->reinitDb());
    }

    // Counts the calls instead of noting a flag, so that a failure reported twice shows up as 2.
    struct Outcome
    {
        int failures = 0;
    };
    // Dispatches the restore and drives it to its end. Returning normally says nothing about
    // success; the caller has to look at the failure count.
    Outcome restore(const QString &serverId, const QString &password)
    {
        Outcome outcome;
        Pending<void> done(store->dispatchFuture(RestoreFromBackupAction(
            { .serverId = serverId, .password = password, .onFailure = [&outcome] {
                 ++outcome.failures;
             } })));
        // A download that breaks before its head is tried again after a wait on the clock.
        for (int i = 0; i < 10 && !done.wait(1s); ++i)
            advance(5s);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(done.done()) << "the restore did not end";
        return outcome;
    }

    // The schema this program writes, script by script.
    static QStringList currentSchema()
    {
        // Initialization scripts come before migrations, as the latter alter what the former
        // create. Scripts with parameters are left out, since databaseBytes executes plain SQL
        // text without binding values.
        QStringList scripts;
        for (const auto *list :
             { &mainDbConfig().initializationScripts, &mainDbConfig().migrationScripts })
            for (const MigrationScript &script : *list)
                if (script.params.empty())
                    scripts << script.sql;
        return scripts;
    }
    // The bytes of a database file made by `scripts`, at that schema version, as one file.
    QByteArray databaseBytes(const QStringList &scripts, int version) const
    {
        const QString path = home.path() + QStringLiteral("/made.db");
        {
            auto db = Database::open(path);
            for (const QString &script : scripts)
                db->exec(script);
            // The version is set by hand and need not fit the scripts, which lets a test pair a
            // foreign schema with any version number.
            db->setUserVersion(version);
            // Leaving WAL mode moves the content of the log into the main file. Without this, the
            // bytes read below could lack the latest pages.
            db->query({ QStringLiteral("PRAGMA journal_mode=DELETE"), {} });
        }
        QFile made(path);
        const QByteArray bytes = made.open(QIODevice::ReadOnly) ? made.readAll() : QByteArray();
        // The path is used again by the next call, which has to begin with a new, empty database.
        QFile::remove(path);
        return bytes;
    }

    // The real program on this profile against the gateway, until it shows the split view; then
    // it is ended.
    bool programReachesTheSplitView()
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the program at the temporary profile of the test instead of the home of the user
        // running it.
        env.insert(QStringLiteral("HOME"), home.path());
        // Qt's offscreen platform needs no display, so this also runs on a machine without one.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DOWNLOAD_DIR"), home.path() + QStringLiteral("/Downloads"));
        env.insert(QStringLiteral("VANTRELUX_REPORT_SCREENS"), QStringLiteral("1"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(VANTRELUX_BINARY),
                      { QStringLiteral("--gateway"), gateway.url().toString() });
        QByteArray shown;
        const bool reached = program.waitForStarted()
            && pumpUntil(
                                 [&] {
                                     // Output is accumulated, because the marker may arrive split
                                     // over two reads. The space at its end keeps a longer screen
                                     // path with the same beginning from matching.
                                     shown += program.readAllStandardOutput();
                                     return shown.contains("screen /splitView ")
                                         || program.state() == QProcess::NotRunning;
                                 },
                                 60s)
            && shown.contains("screen /splitView ");
        // A polite end comes first, with 15 s to comply, then a forced one. The final wait makes
        // sure that the process is gone before its QProcess is destroyed.
        program.terminate();
        if (!pumpUntil([&] { return program.state() == QProcess::NotRunning; }, 15s))
            program.kill();
        program.waitForFinished();
        return reached;
    }

    std::shared_ptr<FakeSecretStore> secrets;
    std::shared_ptr<CountingRestart> restart;
    QStringList toasts;
};

// The full round trip: back up with progress and a lifetime, read the date back, empty the
// profile, restore. Each stage relies on the state left by the one before.
TEST_F(BackupTest, BackupIsMadeListedAndRestoredOntoAFreshProfile)
{
    addContact(QStringLiteral("friend"), ContactType::PERSON, VantreluxCryptoUtils::generateKey());
    addMessage(QStringLiteral("friend"), QStringLiteral("m1"), QStringLiteral("hello"));
    addMessage(QStringLiteral("friend"), QStringLiteral("m2"), QStringLiteral("again"));
    int progressCalls = 0;
    qint64 lastDone = 0;
    // Starts at -1 while lastDone starts at 0, so the comparison of the two below cannot pass
    // without a progress call.
    qint64 lastTotal = -1;
    run(CreateBackupAction({ .password = QStringLiteral("secret"),
                             .onProgress =
                                 [&](qint64 done, qint64 total) {
                                     ++progressCalls;
                                     lastDone = done;
                                     lastTotal = total;
                                 },
                             .ttl = 3600 }));

    const auto *stored = gateway.model().service().backup(kServerId);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->ttlSeconds, 3600);
    EXPECT_EQ(stored->checkString, await(backupCheckString(QStringLiteral("secret"))));
    // Encrypted: no SQLite header on the service.
    EXPECT_FALSE(stored->bytes.startsWith("SQLite format 3"));
    EXPECT_GT(progressCalls, 0);
    EXPECT_EQ(lastDone, lastTotal);
    // Neither working file may outlive a successful backup. After a failed upload the encrypted
    // one does stay.
    EXPECT_FALSE(QFile::exists(file(backup_files::kDumpName)));
    EXPECT_FALSE(QFile::exists(file(backup_files::kEncryptedName)));
    EXPECT_FALSE(store->state().user.backupInProgress);
    ASSERT_TRUE(store->state().user.lastBackupDate);
    // The date in the state is the service's own creation time, to the millisecond, not a local
    // reading of the clock.
    EXPECT_EQ(store->state().user.lastBackupDate->toMSecsSinceEpoch(), stored->createdMs);
    EXPECT_EQ(toasts, QStringList { QStringLiteral("Backup has been successfully created") });

    // Listed: the date is read back from the service.
    store->dispatch(SetLastBackupDateReducer({ .date = std::nullopt }));
    bool loaded = false;
    run(LoadBackupDateAction({ .onLoaded = [&loaded] {
        loaded = true;
    } }));
    EXPECT_TRUE(loaded);
    ASSERT_TRUE(store->state().user.lastBackupDate);
    EXPECT_EQ(store->state().user.lastBackupDate->toMSecsSinceEpoch(), stored->createdMs);

    wipeDatabase();
    // Makes sure that the wipe worked; otherwise the messages checked below might simply be the
    // old ones.
    ASSERT_TRUE(storedMessages().empty());
    EXPECT_EQ(restore(kServerId, QStringLiteral("secret")).failures, 0);

    const std::vector<MessageDO> messages = storedMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].content, QStringLiteral("hello"));
    EXPECT_EQ(messages[1].content, QStringLiteral("again"));
    EXPECT_TRUE(await(ContactDAO().findById(QStringLiteral("friend"))).has_value());
    EXPECT_EQ(restart->starts, 1);
    // The downloaded working file has to be gone once its content is in place.
    EXPECT_FALSE(QFile::exists(file(backup_files::kRestoreName)));
}

// The gateway holds only the older check string here, so the restore must fall back to it after
// the current one does not match.
TEST_F(BackupTest, OlderFormatIsRestoredAfterTheCurrentCheckIsRefused)
{
    addMessage(QStringLiteral("friend"), QStringLiteral("m1"), QStringLiteral("kept"));
    ASSERT_TRUE(backUp(QStringLiteral("pw")));
    // Turn the stored backup into one of the older format: the whole file under the older
    // cipher, behind the older check string.
    auto backup = *gateway.model().service().backup(kServerId);
    QByteArray plain;
    {
        QByteArray encrypted = backup.bytes;
        // The stream cipher is symmetric: the same call that encrypts also decrypts, given a fresh
        // cipher with the same password.
        auto cipher = VantreluxCryptoUtils::streamCipher(QStringLiteral("pw"));
        plain = cipher->process(encrypted);
    }
    // decryptBytes is its own inverse (a key stream XOR).
    backup.bytes = VantreluxCryptoUtils::decryptBytes(plain, QStringLiteral("pw"));
    backup.checkString = VantreluxCryptoUtils::encryptStringLegacy(QStringLiteral("pw"));
    gateway.model().service().storeBackup(kServerId, backup);
    wipeDatabase();

    // Zero failures also shows that the refusal of the first check string stays inside the action
    // and does not reach onFailure.
    EXPECT_EQ(restore(kServerId, QStringLiteral("pw")).failures, 0);
    ASSERT_EQ(storedMessages().size(), 1u);
    EXPECT_EQ(storedMessages()[0].content, QStringLiteral("kept"));
    EXPECT_EQ(restart->starts, 1);
}

// Every failing restore calls onFailure once, tells its cause in the interface's words (never
// SQLite's), and leaves the database as it was, byte for byte: files that are no database, are
// damaged or cut short, of a newer schema, of tables the upgrades cannot take, or without the
// account. The program then still starts on the old database, up to its split view.
TEST_F(BackupTest, FailedRestoresLeaveTheOldDatabaseUntouched)
{
    addMessage(QStringLiteral("friend"), QStringLiteral("m1"), QStringLiteral("before"));
    ASSERT_TRUE(backUp(QStringLiteral("pw")));
    const ServiceModel::Backup good = *gateway.model().service().backup(kServerId);
    // The decrypted file serves as raw material: the variants below are altered copies of it,
    // encrypted again in the loop.
    const QByteArray plainGood
        = VantreluxCryptoUtils::streamCipher(QStringLiteral("pw"))->process(good.bytes);
    // A database file whose pages after the header are damaged.
    QByteArray damaged = plainGood;
    // Starts at 4096, so the first page with the SQLite header stays intact and the file still
    // looks like a database at first sight.
    for (qsizetype i = 4096; i < damaged.size(); i += 7)
        damaged[i] = char(damaged[i] ^ 0x5a);
    // One bit flipped in the first byte of every page after the first: the kind of its b-tree.
    QByteArray flipped = plainGood;
    for (qsizetype i = 4096; i < flipped.size(); i += 4096)
        flipped[i] = char(flipped[i] ^ 0x08);
    // A database of a schema version above ours.
    QByteArray newer = plainGood;
    // SQLite keeps the user version as four big-endian bytes from offset 60. With 0x7f in the
    // highest one it is at least 0x7f000000, or 2130706432.
    newer[60] = 0x7f;
    const QString own
        = QStringLiteral("{\"serverId\": \"%1\", \"userId\": \"%2\"}").arg(kServerId, kUserId);
    // Another program's database at version 0 that has a table of our name.
    const QByteArray foreignNew
        = databaseBytes({ "CREATE TABLE messages (id INTEGER PRIMARY KEY, body TEXT)",
                          "INSERT INTO messages (body) VALUES ('hello')" },
                        0);
    // Version 5 with the account, but contacts of another shape: the upgrade to 11 adds a
    // column it already has.
    const QByteArray foreignContacts = databaseBytes(
        { mainDbConfig().initializationScripts[0].sql,
          "CREATE TABLE contacts (serverId TEXT PRIMARY KEY, personalId TEXT, phone TEXT)",
          mainDbConfig().initializationScripts[2].sql, mainDbConfig().migrationScripts[1].sql,
          mainDbConfig().migrationScripts[2].sql,
          QStringLiteral("INSERT INTO service (id, data) VALUES ('user', '%1')").arg(own) },
        5);
    // The schema is complete and current, but the row 'user' is absent, so only the check for an
    // account can refuse it.
    const QByteArray withoutAccount = databaseBytes(currentSchema(), 12);
    // Here the row exists and names a different server id. It is expected to be refused with the
    // same message as a missing account.
    const QByteArray otherAccount = databaseBytes(
        currentSchema() << QStringLiteral("INSERT INTO service (id, data) VALUES ('user', "
                                          "'{\"serverId\": \"someone-else\", \"userId\": \"u\"}')"),
        12);

    // One way for a restore to fail. Without plain, the good backup is offered unchanged; with it,
    // those bytes are encrypted under the password, by the older cipher if olderFormat is set. The
    // optional arrange runs after the backup is stored, and toast is the one message expected.
    struct Case
    {
        const char *name;
        QString password;
        std::optional<QByteArray> plain;
        std::function<void()> arrange;
        l10n::Key toast;
        bool olderFormat = false;
    };
    const std::vector<Case> cases = {
        { "wrong password", QStringLiteral("other"), std::nullopt, {}, l10n::Key::restoreError },
        { "no backup", QStringLiteral("pw"), std::nullopt,
          [this] { gateway.model().service().removeBackup(kServerId); }, l10n::Key::restoreError },
        { "truncated download", QStringLiteral("pw"), std::nullopt,
          [this] {
              // Every attempt: where the break is seen before the head, the download is
              // tried again.
              gateway.fail("GET", QStringLiteral("/api/server/backup/database/{serverId}"),
                           Fault::truncate(), 1 + retry::kMaxRetries);
          },
          l10n::Key::noConnection },
        { "not a database",
          QStringLiteral("pw"),
          QByteArray(20000, 'x'),
          {},
          l10n::Key::restoreDamaged },
        { "damaged pages", QStringLiteral("pw"), damaged, {}, l10n::Key::restoreDamaged },
        { "one bit flipped per page",
          QStringLiteral("pw"),
          flipped,
          {},
          l10n::Key::restoreDamaged },
        { "cut short",
          QStringLiteral("pw"),
          plainGood.left(plainGood.size() / 2),
          {},
          l10n::Key::restoreDamaged },
        { "newer schema", QStringLiteral("pw"), newer, {}, l10n::Key::restoreNewerVersion },
        { "version 0 with a messages table",
          QStringLiteral("pw"),
          foreignNew,
          {},
          l10n::Key::restoreUnsupported },
        { "version 5 with foreign contacts",
          QStringLiteral("pw"),
          foreignContacts,
          {},
          l10n::Key::restoreUnsupported },
        { "version 12 without an account",
          QStringLiteral("pw"),
          withoutAccount,
          {},
          l10n::Key::restoreNoAccount },
        { "another account", QStringLiteral("pw"), otherAccount, {}, l10n::Key::restoreNoAccount },
        { "older format without an account",
          QStringLiteral("pw"),
          withoutAccount,
          {},
          l10n::Key::restoreNoAccount,
          true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every round starts from the good backup again, as an earlier case may have replaced or
        // removed the one on the gateway.
        ServiceModel::Backup backup = good;
        if (c.plain && c.olderFormat) {
            backup.bytes = VantreluxCryptoUtils::decryptBytes(*c.plain, c.password);
            backup.checkString = VantreluxCryptoUtils::encryptStringLegacy(c.password);
        } else if (c.plain) {
            backup.bytes = VantreluxCryptoUtils::streamCipher(c.password)->process(*c.plain);
        }
        gateway.model().service().storeBackup(kServerId, backup);
        // Has to follow storeBackup: the case without a backup removes what was just stored. An
        // empty function counts as false and is skipped.
        if (c.arrange)
            c.arrange();
        toasts.clear();
        const QByteArray before = mainBytes();

        EXPECT_EQ(restore(kServerId, c.password).failures, 1);
        // A case may not use up all the faults it set, and the rest would spill into the next one.
        gateway.clearFaults();

        EXPECT_EQ(mainBytes(), before);
        // The counter is not reset between cases, so 0 covers all rounds so far.
        EXPECT_EQ(restart->starts, 0);
        // Besides the restored file itself, the side files that SQLite may create next to it must
        // be gone too.
        for (const char *suffix : { "", "-wal", "-shm", "-journal" })
            EXPECT_FALSE(QFile::exists(file(backup_files::kRestoreName + QLatin1String(suffix))))
                << suffix;
        EXPECT_EQ(toasts, QStringList { l10n::text(c.toast) });
        ASSERT_EQ(storedMessages().size(), 1u);
    }

    // Closed so that the program started next has the profile to itself.
    await(database->closeDb());
    EXPECT_TRUE(programReachesTheSplitView());
}

// A write that fails part-way (the file-size limit of the process) leaves nothing behind.
TEST_F(BackupTest, RestoreWhoseWriteFailsPartWayLeavesTheOldDatabase)
{
    // 400 messages of 1000 characters give at least 400,000 bytes of text, well above the 262,144
    // asserted below, so that half the size is still a limit reached in the middle of the write.
    for (int i = 0; i < 400; ++i)
        addMessage(QStringLiteral("friend"), QStringLiteral("m%1").arg(i), QString(1000, 'a'));
    ASSERT_TRUE(backUp(QStringLiteral("pw")));
    const QByteArray before = mainBytes();
    const qint64 size = gateway.model().service().backup(kServerId)->bytes.size();
    ASSERT_GT(size, 256 * 1024);

    // Over the limit a write fails with EFBIG instead of raising SIGXFSZ.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard one stays, and so an unprivileged process may raise
    // the soft limit back afterwards.
    limited.rlim_cur = rlim_t(size / 2);
    setrlimit(RLIMIT_FSIZE, &limited);
    const Outcome outcome = restore(kServerId, QStringLiteral("pw"));
    // Limit and signal handler are put back before the first check, so that they cannot disturb
    // the checks or later tests in this process.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(mainBytes(), before);
    EXPECT_FALSE(QFile::exists(file(backup_files::kRestoreName)));
    // Two toasts, because the list was not cleared: the first tells of the backup made above, the
    // second of the failed restore.
    ASSERT_EQ(toasts.size(), 2);
    EXPECT_EQ(toasts[1], l10n::text(l10n::Key::restoreWriteError));
    EXPECT_EQ(restart->starts, 0);
    EXPECT_EQ(storedMessages().size(), 400u);
}

// A server id typed by the user may hold characters with a meaning in a URL. Unencoded, the slash
// would add a segment, the question mark start a query and the hash a fragment, and the request
// would ask for something else.
TEST_F(BackupTest, TypedServerIdIsOneEncodedPathSegment)
{
    // No backup is stored under this id, hence the one failure.
    EXPECT_EQ(restore(QStringLiteral("a/b?c#d"), QStringLiteral("pw")).failures, 1);
    QList<GatewayRequest> downloads;
    for (const GatewayRequest &request : gateway.requests("GET"))
        if (request.rawPath.startsWith("/api/server/backup/database/"))
            downloads.append(request);
    ASSERT_EQ(downloads.size(), 1);
    // The raw path shows the encoding as sent; the segment checked after it shows that it decodes
    // to exactly what was typed.
    EXPECT_EQ(downloads[0].rawPath, QByteArray("/api/server/backup/database/a%2Fb%3Fc%23d"));
    EXPECT_EQ(downloads[0].segments.last(), QStringLiteral("a/b?c#d"));
}

// The in-progress mark in the state acts as the lock: the second action sees it, reports a failure
// and sends nothing, while the first goes on to its end.
TEST_F(BackupTest, SecondBackupWhileOneRunsIsRefusedThroughItsCallback)
{
    int firstFailures = 0;
    int secondFailures = 0;
    Pending<void> first(store->dispatchFuture(
        CreateBackupAction({ .password = QStringLiteral("pw"), .onFailure = [&] {
                                ++firstFailures;
                            } })));
    // The first holds the in-progress mark before its first wait.
    EXPECT_TRUE(store->state().user.backupInProgress);
    run(CreateBackupAction({ .password = QStringLiteral("pw"), .onFailure = [&] {
                                ++secondFailures;
                            } }));
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(firstFailures, 0);
    EXPECT_EQ(secondFailures, 1);
    // Counts uploads at the gateway, which shows that the refused backup never got as far as
    // sending.
    EXPECT_EQ(gateway.count("POST", QStringLiteral("/api/server/backup")), 1);
}

// Sending the last byte is not success: the service's answer decides. On a refusal the encrypted
// file stays on disk, while the dump is removed as it is after a success.
TEST_F(BackupTest, FailedUploadKeepsTheEncryptedFileButNeverTheDump)
{
    gateway.fail("POST", QStringLiteral("/api/server/backup"), Fault::logical(40000));
    int failures = 0;
    int successes = 0;
    bool lastByteSent = false;
    run(CreateBackupAction({ .password = QStringLiteral("pw"),
                             .onProgress =
                                 [&lastByteSent](qint64 done, qint64 total) {
                                     // Latches once true, so a later progress call cannot undo it.
                                     // The test for a total above 0 keeps a report of 0 of 0 from
                                     // counting as complete.
                                     lastByteSent = lastByteSent || (total > 0 && done == total);
                                 },
                             .onFailure = [&failures] { ++failures; },
                             .onSuccess =
                                 [&successes] {
                                     ++successes;
                                 } }));
    // Every byte went out, and yet the service refused: no success.
    EXPECT_TRUE(lastByteSent);
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(QFile::exists(file(backup_files::kEncryptedName)));
    EXPECT_FALSE(QFile::exists(file(backup_files::kDumpName)));
    // The mark must be released on failure as well, or each later backup would be refused as a
    // second one.
    EXPECT_FALSE(store->state().user.backupInProgress);
    EXPECT_EQ(toasts, QStringList { QStringLiteral("Error while creating backup, try again") });

    // The same refusal, now while marked as disconnected: the toast then names the connection
    // instead of the backup.
    setConnected(false);
    toasts.clear();
    gateway.fail("POST", QStringLiteral("/api/server/backup"), Fault::logical(40000));
    run(CreateBackupAction({ .password = QStringLiteral("pw") }));
    EXPECT_EQ(toasts, QStringList { QStringLiteral("No connection to server") });
}

// A backup is due when more whole seconds than the period have passed since the last one. With no
// date in the state, the service is asked first, and a backup is made only if it has none or an
// old one.
TEST_F(BackupTest, ScheduleMakesABackupOnlyWhenItsPeriodHasPassed)
{
    // The password is looked up under this key. Without one the schedule makes no backup, and the
    // cases would say nothing about periods.
    secrets->entries.insert(QStringLiteral("user"), QStringLiteral("pw"));
    struct Case
    {
        const char *name;
        QString schedule;
        // The last backup this long ago; none: unknown in the state.
        std::optional<qint64> agoMs;
        bool onServer;
        bool expectBackup;
    };
    const std::vector<Case> cases = {
        { "a day, 86400.9 s ago", QStringLiteral("day"), 86'400'900, false, false },
        { "a day, 86401 s ago", QStringLiteral("day"), 86'401'000, false, true },
        { "a week, two days ago", QStringLiteral("week"), 2 * 86'400'000, false, false },
        { "a month, 31 days ago", QStringLiteral("month"), 31LL * 86'400'000, false, true },
        { "never", QStringLiteral("never"), 10LL * 86'400'000 * 100, false, false },
        { "an unknown period", QStringLiteral("hourly"), 10LL * 86'400'000 * 100, false, false },
        { "no known date, none on the service", QStringLiteral("day"), std::nullopt, false, true },
        { "no known date, a fresh one on the service", QStringLiteral("day"), std::nullopt, true,
          false },
        { "deleted (the epoch)", QStringLiteral("day"), clock.now().toMSecsSinceEpoch(), false,
          true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have uploaded one, which a case without a known date would then find
        // on the service.
        gateway.model().service().removeBackup(kServerId);
        if (c.onServer) {
            ServiceModel::Backup existing;
            existing.bytes = "x";
            // One hour old, so well within the day of the schedule that finds it.
            existing.createdMs = clock.nowMs() - 3600'000;
            gateway.model().service().storeBackup(kServerId, existing);
        }
        store->dispatch(SetLastBackupDateReducer(
            { .date = c.agoMs
                  ? std::optional(QDateTime::fromMSecsSinceEpoch(clock.nowMs() - *c.agoMs))
                  : std::nullopt }));
        store->dispatch(UpdateUserSettingsItemReducer(
            { .key = QStringLiteral("backupSchedule"), .value = c.schedule.toStdString() }));
        // Empties the request log, so that the count below covers this case alone.
        gateway.clearLog();

        run(CreateBackupByScheduleAction());

        EXPECT_EQ(gateway.count("POST", QStringLiteral("/api/server/backup")),
                  c.expectBackup ? 1 : 0);
        // The date found on the service must also end up in the state, even though no backup was
        // made.
        if (c.onServer) {
            ASSERT_TRUE(store->state().user.lastBackupDate);
            EXPECT_EQ(store->state().user.lastBackupDate->toMSecsSinceEpoch(),
                      clock.nowMs() - 3600'000);
        }
    }
}

// Follows the stored password through three steps: absent, so nothing is uploaded; taken over from
// the database row on the next scheduled run; removed when the schedule is configured without one.
TEST_F(BackupTest, ScheduleWithoutPasswordMakesNoBackupAndNeverRemovesIt)
{
    store->dispatch(
        UpdateUserSettingsItemReducer({ .key = QStringLiteral("backupSchedule"), .value = "day" }));
    run(CreateBackupByScheduleAction());
    EXPECT_EQ(gateway.count("POST", QStringLiteral("/api/server/backup")), 0);

    // A password kept in the row "user" by an earlier version moves to the credential store.
    await(ServiceDAO().updateFields(QStringLiteral("user"), Json { { "backupPassword", "old" } }));
    run(CreateBackupByScheduleAction());
    EXPECT_EQ(gateway.count("POST", QStringLiteral("/api/server/backup")), 1);
    EXPECT_EQ(secrets->entries.value(QStringLiteral("user")), QStringLiteral("old"));
    // Moved and not copied: the field must be gone from the row, so that the password no longer
    // lies in the database.
    EXPECT_FALSE(await(ServiceDAO().retrieveEntityMapById(QStringLiteral("user")))
                     ->contains("backupPassword"));

    run(ConfigureBackupScheduleAction({ .password = std::nullopt }));
    EXPECT_FALSE(secrets->entries.contains(QStringLiteral("user")));
}

// Configuring with a password stores it and sets off a first backup at once, with the progress and
// success callbacks passed on to it.
TEST_F(BackupTest, ConfiguringAScheduleKeepsThePasswordAndStartsABackup)
{
    qint64 done = 0;
    int successes = 0;
    run(ConfigureBackupScheduleAction({ .password = QStringLiteral("pw"),
                                        .onProgress = [&done](qint64 d, qint64) { done = d; },
                                        .onSuccess =
                                            [&successes] {
                                                ++successes;
                                            } }));
    EXPECT_EQ(secrets->entries.value(QStringLiteral("user")), QStringLiteral("pw"));
    // The backup may still be running when the configuring action returns. Waiting for both the
    // stored backup and the released mark also keeps the captured locals alive until the callbacks
    // are through.
    ASSERT_TRUE(pumpUntil([this] {
        return gateway.model().service().backup(kServerId) != nullptr
            && !store->state().user.backupInProgress;
    }));
    EXPECT_GT(done, 0);
    EXPECT_EQ(successes, 1);
}

// Storing the password comes before the backup: if that fails, the action reports one failure and
// uploads nothing.
TEST_F(BackupTest, AScheduleWhosePasswordCannotBeKeptFailsWithoutABackup)
{
    // Makes the fake store refuse, as if the system had no credential store.
    secrets->available = false;
    int failures = 0;
    int successes = 0;
    run(ConfigureBackupScheduleAction({ .password = QStringLiteral("pw"),
                                        .onFailure = [&failures] { ++failures; },
                                        .onSuccess =
                                            [&successes] {
                                                ++successes;
                                            } }));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(gateway.count("POST", QStringLiteral("/api/server/backup")), 0);
    EXPECT_FALSE(store->state().user.backupInProgress);
}

// After a deletion the date is the epoch and not empty. The two differ: the epoch means that there
// is no backup, an empty date that it is not known.
TEST_F(BackupTest, DeletionAndDateLookup)
{
    ASSERT_TRUE(backUp(QStringLiteral("pw")));
    toasts.clear();
    run(DeleteBackupAction());
    EXPECT_EQ(gateway.model().service().backup(kServerId), nullptr);
    EXPECT_EQ(store->state().user.lastBackupDate, QDateTime::fromMSecsSinceEpoch(0));
    EXPECT_EQ(toasts, QStringList { QStringLiteral("Backup has been successfully deleted") });

    // A second deletion finds none: the date stays, the failure is told.
    toasts.clear();
    run(DeleteBackupAction());
    EXPECT_EQ(toasts, QStringList { QStringLiteral("No connection to server") });

    // Set to the present, so that the epoch expected below has to come from the lookup.
    store->dispatch(SetLastBackupDateReducer({ .date = clock.now() }));
    bool loaded = false;
    run(LoadBackupDateAction({ .onLoaded = [&loaded] {
        loaded = true;
    } }));
    // Finding no backup is a valid answer: it goes to onLoaded and yields the epoch. Only a
    // refused request, as set up next, goes to onFailure.
    EXPECT_TRUE(loaded);
    EXPECT_EQ(store->state().user.lastBackupDate, QDateTime::fromMSecsSinceEpoch(0));

    gateway.fail("GET", QStringLiteral("/api/server/backup/info"), Fault::logical(40000));
    bool failed = false;
    // Still true from the lookup before, so it is reset for the check that onLoaded stays silent.
    loaded = false;
    run(LoadBackupDateAction({ .onLoaded = [&loaded] { loaded = true; },
                               .onFailure =
                                   [&failed] {
                                       failed = true;
                                   } }));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(loaded);
}

} // namespace vx::test
