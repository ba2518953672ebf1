// ConfigHttpApi, BackupHttpApi, StickersHttpAPI and FAQHttpApi against the gateway's own data.
#include "api_fixture.h"

#include "http/backup_http_api.h"
#include "http/config_http_api.h"
#include "http/faq_http_api.h"
#include "http/stickers_http_api.h"
#include "system/deployment_config.h"
#include "utils/uuid.h"

#include <QFile>
#include <QTemporaryDir>

namespace vx::test {
namespace {

class ServiceApiTest : public ApiTest
{
protected:
    // A reference into the running gateway: what a test sets through it is what the next request
    // is answered from.
    gateway::ServiceModel &service() { return gateway.model().service(); }

    // Gives no value when the success callback did not run. The reason is then to be found in
    // calls.log, except for a 40400, which leaves the log empty too.
    std::optional<Config> fetchConfig()
    {
        std::optional<Config> config;
        await(ConfigHttpApi::getConfig(calls.value(&config), calls.failure()));
        return config;
    }
};

// --- configuration

TEST_F(ServiceApiTest, ConfigOfTheGateway)
{
    // Nothing is set beforehand, so the numbers below are those the gateway serves by itself and
    // have to change along with its built-in configuration.
    const auto config = fetchConfig();
    // ASSERT rather than EXPECT, because the following lines dereference the value. The joined log
    // names the exception if the call failed.
    ASSERT_TRUE(config) << calls.log.join(QLatin1Char(',')).toStdString();
    ASSERT_TRUE(config->rtc);
    EXPECT_EQ(config->rtc->videoConstraints.width, 1280);
    ASSERT_TRUE(config->rtc->pcConfiguration.iceServers);
    EXPECT_EQ(config->rtc->pcConfiguration.iceServers->size(), 1);
    ASSERT_TRUE(config->iceServers);
    EXPECT_EQ(config->iceServers->turn.size(), 1);
    EXPECT_EQ(config->fileSizeLimitMb, 50);
    // One call makes one request.
    EXPECT_EQ(gateway.count("GET", QStringLiteral("/api/server/system/client-config")), 1);
}

TEST_F(ServiceApiTest, EmptyCallSettingsReadAsDefaults)
{
    // The three groups are present but empty. That makes rtc itself exist while its settings fall
    // back to defaults, unlike a configuration with no "rtc" key, which leaves rtc absent.
    service().setConfig(Json { { "rtc",
                                 { { "videoConstraints", Json::object() },
                                   { "pcConfiguration", Json::object() },
                                   { "pcConstraints", Json::object() } } } });
    const auto config = fetchConfig();
    ASSERT_TRUE(config && config->rtc) << calls.log.join(QLatin1Char(',')).toStdString();
    const Rtc &rtc = *config->rtc;
    // Compares the whole map, so a key too many fails as well as a wrong value. An empty object
    // reads as 640 by 480 at 25 frames.
    EXPECT_EQ(rtc.videoConstraints.toMap(),
              Json({ { "width", 640 },
                     { "height", 480 },
                     { "frameRate", 25 },
                     { "facingMode", "user" } }));
    EXPECT_EQ(rtc.pcConfiguration.sdpSemantics, QStringLiteral("unified-plan"));
    EXPECT_EQ(rtc.pcConfiguration.bundlePolicy, QStringLiteral("balanced"));
    EXPECT_EQ(rtc.pcConfiguration.iceTransportPolicy, QStringLiteral("relay"));
    EXPECT_EQ(rtc.pcConfiguration.rtcpMuxPolicy, QStringLiteral("require"));
    // The configuration names no limit here, so 10 is the fallback.
    EXPECT_EQ(rtc.getCallMembersLimit(), 10);
    EXPECT_EQ(rtc.pcConstraints.toMap(),
              Json({ { "mandatory", Json::object() },
                     { "optional", Json::array({ { { "DtlsSrtpKeyAgreement", true } } }) } }));
    // Two kinds of missing value: iceServers stays absent, whereas intentUsers turns into an empty
    // list.
    EXPECT_FALSE(config->iceServers);
    EXPECT_EQ(config->intentUsers, QStringList());
}

TEST_F(ServiceApiTest, ConfigWithoutCallSettingsLeavesThemAbsent)
{
    service().setConfig(Json { { "fileSizeLimitMb", 20 }, { "intentUsers", { "server-9" } } });
    const auto config = fetchConfig();
    ASSERT_TRUE(config);
    EXPECT_FALSE(config->rtc);
    EXPECT_EQ(config->fileSizeLimitMb, 20);
    EXPECT_EQ(config->intentUsers, QStringList { "server-9" });
    // withDefaultRtc fills the gap with the same settings a default-constructed Rtc has, so
    // callers that need call settings get some even when the gateway sent none.
    EXPECT_EQ(config->withDefaultRtc().rtc, Rtc {});
}

TEST_F(ServiceApiTest, ConfigFailures)
{
    // A case without a code queues no fault and takes the gateway's own answer. The log is what
    // the callbacks are expected to leave behind.
    struct Case
    {
        std::optional<qint64> code;
        QStringList log;
    };
    const Case cases[] = {
        { std::nullopt, {} }, // none stored: 40400 from the gateway itself
        { 40000, { "failure:BadRequestException" } },
        { 42300, { "failure:LockedException" } },
    };
    // Holds for the whole loop. The later cases still get their own codes because a queued fault
    // is answered before the gateway looks at the missing configuration; otherwise they would see
    // 40400 and an empty log as well.
    service().setConfig(std::nullopt);
    for (const Case &c : cases) {
        calls.clear();
        if (c.code)
            gateway.fail("GET", QStringLiteral("/api/server/system/client-config"),
                         Fault::logical(*c.code));
        EXPECT_FALSE(fetchConfig());
        // For 40400 neither callback reports anything, so the missing value is the one sign of it.
        // The other two codes go to the failure callback under their exception names.
        EXPECT_EQ(calls.log, c.log) << c.code.value_or(40400);
    }
}

TEST_F(ServiceApiTest, PeerConnectionFallsBackToTheConfiguredTurnServer)
{
    DeploymentConfig deployment = DeploymentConfig::current();
    const DeploymentConfig previous = deployment;
    deployment.turnUrl = QStringLiteral("turn:turn.example.test:3478");
    deployment.turnUsername = QStringLiteral("someone");
    deployment.turnCredential = QStringLiteral("secret");
    DeploymentConfig::setCurrent(deployment);
    // What the three deployment settings become: the single address is wrapped in a "urls" list,
    // next to the user name and the credential.
    const Json fallback
        = Json::array({ { { "urls", Json::array({ "turn:turn.example.test:3478" }) },
                          { "username", "someone" },
                          { "credential", "secret" } } });
    const Json given = Json::array({ { { "urls", Json::array({ "turn:10.0.0.1:3478" }) },
                                       { "username", "u" },
                                       { "credential", "c" } } });
    struct Case
    {
        const char *name;
        Json pcConfiguration;
        Json iceServers;
    };
    // With no servers in the gateway's pcConfiguration the deployment's server is used. With
    // servers given, the list must equal the given one exactly, so the fallback is neither merged
    // in nor appended.
    const Case cases[] = {
        { "absent", Json::object(), fallback },
        { "given", Json { { "iceServers", given } }, given },
    };
    for (const Case &c : cases) {
        service().setConfig(Json { { "rtc",
                                     { { "videoConstraints", Json::object() },
                                       { "pcConfiguration", c.pcConfiguration },
                                       { "pcConstraints", Json::object() } } } });
        const auto config = fetchConfig();
        ASSERT_TRUE(config && config->rtc) << c.name;
        // The servers are checked in the map form, where the fallback shows. The relay policy must
        // hold in both cases, whichever list was taken.
        const Json map = config->rtc->pcConfiguration.toMap();
        EXPECT_EQ(map["iceServers"], c.iceServers) << c.name;
        EXPECT_EQ(map["iceTransportPolicy"], "relay") << c.name;
    }
    DeploymentConfig::setCurrent(previous);
}

// --- backups

class BackupApiTest : public ServiceApiTest
{
protected:
    // Writes the bytes to one fixed path under the test's home. Truncate matters when a test
    // uploads twice, as a longer earlier content would otherwise leave its tail. The QFile closes
    // on return, so the data is flushed before createBackup opens the path.
    QString databaseFile(const QByteArray &bytes)
    {
        const QString path = home.path() + QStringLiteral("/encrypted_backup.db");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // Gives the creation date passed to the success callback, or nothing on failure. The callbacks
    // refer to the local variable, which works because await does not return before the call has
    // ended. Without a ttl the form has no such field.
    std::optional<QDateTime> upload(const QByteArray &bytes, const QString &check,
                                    std::optional<qint64> ttl = std::nullopt)
    {
        std::optional<QDateTime> created;
        await(BackupHttpApi::createBackup(
            check, databaseFile(bytes), calls.failure(),
            [this](qint64 sent, qint64 total) {
                // Adds to the shared list without resetting it; a test that looks at one transfer
                // clears it beforehand.
                progress.append({ sent, total });
            },
            calls.value(&created), ttl));
        return created;
    }

    // The whole streamed backup, or none.
    std::optional<QByteArray> download(const QString &serverId, const QString &check)
    {
        // Filled by readAll once the stream has ended. A successful download leaves nothing in
        // calls.log, since no success event is passed, so the log holds refusals and failures
        // alone.
        std::optional<QByteArray> bytes;
        await(BackupHttpApi::getBackup(
            serverId, check, calls.failure(),
            [this](qint64 received, qint64 total) {
                progress.append({ received, total });
            },
            [&bytes](std::unique_ptr<DownloadStream> stream) {
                return readAll(std::move(stream), &bytes);
            },
            { .onNotFound = calls.event(QStringLiteral("notFound")),
              .onForbidden = calls.event(QStringLiteral("forbidden")),
              .onLocked = calls.event(QStringLiteral("locked")) }));
        return bytes;
    }

    // The older format's backup as saved into a file, or none.
    std::optional<QByteArray> downloadLegacy(const QString &serverId, const QString &check)
    {
        // The legacy function writes to a file instead of handing over a stream. It has one
        // callback for refusals, so a missing backup and a wrong check string both show up as
        // "refused".
        const QString target = home.path() + QStringLiteral("/legacy.download");
        bool saved = false;
        await(BackupHttpApi::getBackupLegacy(
            serverId, check, target, calls.failure(), {}, [&saved] { saved = true; },
            { .onRefused = calls.event(QStringLiteral("refused")),
              .onLocked = calls.event(QStringLiteral("locked")) }));
        QFile file(target);
        // The flag decides first: a file at the target counts as a result only if the success
        // callback ran.
        if (!saved || !file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // The saved file is a user's database, so neither the group nor others may read it.
        EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
        const QByteArray bytes = file.readAll();
        // Removed so that a later call in the same test cannot pick up this result.
        file.remove();
        return bytes;
    }

    // Asks for the date of the signed-in account's own backup. A missing backup is reported as
    // "notFound", other refusals through the failure callback.
    std::optional<QDateTime> info()
    {
        std::optional<QDateTime> date;
        await(BackupHttpApi::getBackupInfo(
            calls.failure(), calls.value(&date),
            { .onNotFound = calls.event(QStringLiteral("notFound")) }));
        return date;
    }

    // Takes the stream by value, so the coroutine owns it across its suspensions. The result is
    // stored after the loop: if reading throws halfway, the caller sees no value instead of a
    // partial one.
    static QCoro::Task<> readAll(std::unique_ptr<DownloadStream> stream,
                                 std::optional<QByteArray> *into)
    {
        QByteArray all;
        while (auto chunk = co_await stream->next())
            all += *chunk;
        *into = all;
    }

    // Pairs of bytes transferred so far and the expected total, from uploads and downloads alike.
    QList<QPair<qint64, qint64>> progress;
};

TEST_F(BackupApiTest, UploadForm)
{
    // The expected form fields in the order they are sent; a lifetime adds "ttl" between the other
    // two.
    struct Case
    {
        std::optional<qint64> ttl;
        QStringList fields;
    };
    const Case cases[] = {
        { std::nullopt, { "check-string", "database" } },
        { 86400, { "check-string", "ttl", "database" } },
    };
    for (const Case &c : cases) {
        gateway.clearLog();
        progress.clear();
        const QByteArray bytes(3000, 'b');
        const auto created = upload(bytes, QStringLiteral("check-1"), c.ttl);
        ASSERT_TRUE(created) << calls.log.join(QLatin1Char(',')).toStdString();
        // Exact equality works because the gateway dates the backup by the fake clock, which
        // stands still during the upload.
        EXPECT_EQ(created->toMSecsSinceEpoch(), clock.nowMs());
        const auto sent = gateway.requests("POST", QStringLiteral("/api/server/backup"));
        ASSERT_EQ(sent.size(), 1);
        // Collected in the order of the parts, so the comparison covers the order as well as the
        // names.
        QStringList names;
        for (const auto &part : sent[0].parts())
            names << part.name;
        EXPECT_EQ(names, c.fields);
        EXPECT_EQ(sent[0].part(QStringLiteral("check-string"))->data, QByteArray("check-1"));
        const auto database = sent[0].part(QStringLiteral("database"));
        // The part has a fixed file name; the local name, encrypted_backup.db, is not sent.
        EXPECT_EQ(database->fileName, QStringLiteral("database"));
        EXPECT_EQ(database->data, bytes);
        if (c.ttl) {
            EXPECT_EQ(sent[0].part(QStringLiteral("ttl"))->data, QByteArray("86400"));
        }
        ASSERT_FALSE(progress.isEmpty());
        // The last pair is compared with itself rather than with 3000, since the total covers the
        // form and not just the database.
        EXPECT_EQ(progress.last().first, progress.last().second) << "the whole form was sent";
    }
}

TEST_F(BackupApiTest, DateDownloadAndDeletion)
{
    // No backup yet: an expected outcome with its own callback, not a failure.
    EXPECT_FALSE(info());
    EXPECT_EQ(calls.log, QStringList { "notFound" });
    calls.clear();

    const auto created = upload("encrypted database", QStringLiteral("check-1"));
    ASSERT_TRUE(created);
    clock.advance(60s);
    // The clock has moved on by 60 seconds, so an equal date proves that the time of the upload is
    // kept and not the time of asking.
    EXPECT_EQ(info(), created);

    progress.clear();
    EXPECT_EQ(download(kServerId, QStringLiteral("check-1")), QByteArray("encrypted database"));
    const auto sent
        = gateway.requests("GET", QStringLiteral("/api/server/backup/database/") + kServerId);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].header("check-string"), QByteArray("check-1"));
    EXPECT_FALSE(sent[0].header("authorization")) << "a restore has no token yet";
    ASSERT_FALSE(progress.isEmpty());
    // "encrypted database" is 18 bytes long: 9 + 1 + 8. The total counts the content alone.
    EXPECT_EQ(progress.last(), (QPair<qint64, qint64>(18, 18)));
    EXPECT_EQ(downloadLegacy(kServerId, QStringLiteral("check-1")),
              QByteArray("encrypted database"));
    // The legacy download uses the same address, so its request is the last of the two logged
    // there.
    EXPECT_FALSE(gateway.requests("GET", QStringLiteral("/api/server/backup/database/") + kServerId)
                     .last()
                     .header("authorization"));

    // From here the log is left to grow: the deletion adds "success", then the date and the
    // download add one "notFound" each.
    calls.clear();
    await(BackupHttpApi::deleteBackup(calls.failure(), calls.done()));
    EXPECT_EQ(calls.log, QStringList { "success" });
    EXPECT_FALSE(info());
    EXPECT_FALSE(download(kServerId, QStringLiteral("check-1")));
    EXPECT_EQ(calls.log, (QStringList { "success", "notFound", "notFound" }));
    calls.clear();
    // A second deletion finds nothing. deleteBackup is given no callback for that, so it ends as a
    // plain failure.
    await(BackupHttpApi::deleteBackup(calls.failure(), calls.done()));
    EXPECT_EQ(calls.log, QStringList { "failure:NotFoundException" });
}

TEST_F(BackupApiTest, BackupWithALifetimeExpires)
{
    // The lifetime is in seconds. After 3599 the backup is still there, at exactly 3600 it is
    // gone. The first "success" in the log comes from the upload, the second from the date.
    ASSERT_TRUE(upload("db", QStringLiteral("check-1"), 3600));
    clock.advance(3599s);
    EXPECT_TRUE(info());
    clock.advance(1s);
    EXPECT_FALSE(info());
    EXPECT_EQ(calls.log, (QStringList { "success", "success", "notFound" }));
}

TEST_F(BackupApiTest, OneAccountsBackupRestoresByItsServerId)
{
    ASSERT_TRUE(upload("alice's database", QStringLiteral("alice-check")));
    // Another account, and a client that is not signed in at all, as a restore is.
    auto bob = signIn(QStringLiteral("server-2"), QStringLiteral("user-2"));
    auto fresh = makeClient();
    for (BaseHttpClient *other : { bob.get(), fresh.get() }) {
        // Makes the next API calls run through this client. Both clients are owned by the
        // surrounding scope and outlive their use.
        actAs(other);
        calls.clear();
        EXPECT_EQ(download(kServerId, QStringLiteral("alice-check")),
                  QByteArray("alice's database"));
        // The check string alone decides. The first client's wrong attempt does not stop the
        // second client's right one.
        EXPECT_FALSE(download(kServerId, QStringLiteral("bob-check")));
        EXPECT_EQ(calls.log, QStringList { "forbidden" });
    }
    actAs(bob.get());
    calls.clear();
    // The date is looked up by the signed-in account, the download by the server id in the
    // address. Asking under the second account's own id therefore finds nothing, even with a check
    // string that is right for another backup.
    EXPECT_FALSE(info()) << "the backup is Alice's, not Bob's";
    EXPECT_FALSE(download(QStringLiteral("server-2"), QStringLiteral("alice-check")));
    EXPECT_EQ(calls.log, (QStringList { "notFound", "notFound" }));
}

TEST_F(BackupApiTest, TooManyWrongCheckStringsLockTheBackup)
{
    ASSERT_TRUE(upload("db", QStringLiteral("right")));
    calls.clear();
    // Wrong attempts up to and including the limit are still answered as forbidden. The lock shows
    // from the next request on.
    for (int i = 0; i < gateway::ServiceModel::kMaxWrongChecks; ++i)
        EXPECT_FALSE(download(kServerId, QStringLiteral("wrong")));
    EXPECT_EQ(calls.log,
              QStringList(gateway::ServiceModel::kMaxWrongChecks, QStringLiteral("forbidden")));
    calls.clear();
    // Even the right check string is refused now, and in both formats, as they share one backup.
    EXPECT_FALSE(download(kServerId, QStringLiteral("right")));
    EXPECT_FALSE(downloadLegacy(kServerId, QStringLiteral("right")));
    EXPECT_EQ(calls.log, (QStringList { "locked", "locked" }));
    // The lock ends once exactly kLockMs has passed on the fake clock.
    clock.advance(std::chrono::milliseconds(gateway::ServiceModel::kLockMs));
    EXPECT_EQ(download(kServerId, QStringLiteral("right")), QByteArray("db"));
}

TEST_F(BackupApiTest, DownloadOutcomes)
{
    ASSERT_TRUE(upload("db", QStringLiteral("right")));
    // One gateway code and how the two downloads report it: the streamed one tells a missing
    // backup from a wrong check string, the legacy one joins them as "refused".
    struct Case
    {
        qint64 code;
        QStringList stream;
        QStringList legacy;
    };
    const Case cases[] = {
        { 40400, { "notFound" }, { "refused" } },
        { 40300, { "forbidden" }, { "refused" } },
        { 42300, { "locked" }, { "locked" } },
        { 40000, { "failure:BadRequestException" }, { "failure:BadRequestException" } },
    };
    // Faults are queued by the route's pattern, while looking up logged requests elsewhere takes
    // the real address.
    const QString path = QStringLiteral("/api/server/backup/database/{id}");
    for (const Case &c : cases) {
        calls.clear();
        gateway.fail("GET", path, Fault::logical(c.code));
        EXPECT_FALSE(download(kServerId, QStringLiteral("right")));
        EXPECT_EQ(calls.log, c.stream) << c.code;
        calls.clear();
        // Queued again because the first download used up its fault. The stored backup and the
        // right check string would otherwise let the second download succeed.
        gateway.fail("GET", path, Fault::logical(c.code));
        EXPECT_FALSE(downloadLegacy(kServerId, QStringLiteral("right")));
        EXPECT_EQ(calls.log, c.legacy) << c.code;
    }
}

TEST_F(BackupApiTest, UploadAndInfoFailures)
{
    gateway.fail("POST", QStringLiteral("/api/server/backup"), Fault::logical(40000));
    EXPECT_FALSE(upload("db", QStringLiteral("check")));
    // getBackupInfo has a callback of its own just for a missing backup, so 40300 goes to the
    // failure callback.
    gateway.fail("GET", QStringLiteral("/api/server/backup/info"), Fault::logical(40300));
    EXPECT_FALSE(info());
    EXPECT_EQ(calls.log,
              (QStringList { "failure:BadRequestException", "failure:ForbiddenException" }));
}

// --- stickers

TEST_F(ServiceApiTest, StickerPacks)
{
    // The order of these calls matters: version 1 ids carry their creation time, and the expected
    // list below follows it.
    const QString lead = uuidV1();
    const QString first = uuidV1();
    const QString second = uuidV1();
    const QString other = uuidV1();
    service().setStickerPacks({
        { QStringLiteral("pack/1"),
          { { second, false, "s2" }, { lead, true, "s0" }, { first, false, "s1" } } },
        { QStringLiteral("pack-2"), { { other, false, "o" } } },
    });
    std::optional<StickerPacks> packs;
    await(StickersHttpAPI::getPacks(calls.failure(), calls.value(&packs)));
    ASSERT_TRUE(packs) << calls.log.join(QLatin1Char(',')).toStdString();
    ASSERT_EQ(packs->size(), 2);
    EXPECT_EQ(packs->at(0).first, QStringLiteral("pack/1"));
    EXPECT_EQ(packs->at(0).second.leadSticker, lead);
    // The pack was stored as second, lead, first and comes back in order of creation, with the
    // lead sticker in front.
    EXPECT_EQ(packs->at(0).second.stickers, (QStringList { lead, first, second }));
    // No sticker of this pack is marked as lead, so its first one takes that place.
    EXPECT_EQ(packs->at(1).second.leadSticker, other);

    std::optional<StickerPackState> pack;
    await(StickersHttpAPI::getPack(QStringLiteral("pack/1"), calls.failure(), calls.value(&pack)));
    ASSERT_TRUE(pack);
    EXPECT_EQ(*pack, packs->at(0).second);
    // The log is searched by the decoded address, whereas rawPath shows what was sent: the slash
    // inside the id is escaped as %2F and the id stays one segment.
    ASSERT_EQ(gateway.requests("GET", QStringLiteral("/api/server/sticker/pack/pack/1")).size(), 1);
    EXPECT_EQ(gateway.requests("GET", QStringLiteral("/api/server/sticker/pack/pack/1"))[0].rawPath,
              QByteArray("/api/server/sticker/pack/pack%2F1"));

    calls.clear();
    await(StickersHttpAPI::getPack(QStringLiteral("missing"), calls.failure(), calls.value(&pack)));
    // The log is checked here, not the optional, which still holds the pack from the call before.
    EXPECT_EQ(calls.log, QStringList { "failure:NotFoundException" });
}

TEST_F(ServiceApiTest, StickerPacksWithoutData)
{
    // An answer that succeeds but carries no data counts as an empty list, not as an error.
    gateway.fail("GET", QStringLiteral("/api/server/sticker/packs"),
                 Fault::answer(GatewayReply::ok()));
    std::optional<StickerPacks> packs;
    await(StickersHttpAPI::getPacks(calls.failure(), calls.value(&packs)));
    ASSERT_TRUE(packs);
    EXPECT_TRUE(packs->isEmpty());
    gateway.fail("GET", QStringLiteral("/api/server/sticker/packs"), Fault::logical(40300));
    await(StickersHttpAPI::getPacks(calls.failure(), calls.value(&packs)));
    // The optional still holds the empty list after the second call, so the log alone tells that
    // it failed.
    EXPECT_EQ(calls.log, (QStringList { "success", "failure:ForbiddenException" }));
}

TEST_F(ServiceApiTest, StickerDownload)
{
    // Taken from the packs the gateway has without any setup.
    const QString id = service().stickerPacks().first().stickers.first().id;
    struct Case
    {
        QString id;
        std::optional<qint64> fault;
        QStringList log;
    };
    const Case cases[] = {
        { id, std::nullopt, { "success" } },
        { QStringLiteral("no-such-sticker"), std::nullopt, { "notFound" } },
        { id, 40300, { "failure:ForbiddenException" } },
    };
    for (const Case &c : cases) {
        calls.clear();
        if (c.fault)
            gateway.fail("GET", QStringLiteral("/api/server/sticker/{id}"),
                         Fault::logical(*c.fault));
        // A fresh directory per case, so a file written by one case cannot pass for the result of
        // the next.
        const QTemporaryDir target;
        const QString path = target.filePath(QStringLiteral("sticker"));
        await(StickersHttpAPI::downloadSticker(
            c.id, path, calls.failure(), calls.done(),
            { .onNotFound = calls.event(QStringLiteral("notFound")) }));
        EXPECT_EQ(calls.log, c.log) << c.id.toStdString();
        QFile written(path);
        // A file may be there after a success only; neither a missing sticker nor a refusal leaves
        // one.
        EXPECT_EQ(written.exists(), c.log == QStringList { "success" }) << c.id.toStdString();
        if (written.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(written.readAll(), service().sticker(id)->bytes);
            // Unlike the backup download, this request carries the token.
            EXPECT_TRUE(
                gateway.requests("GET", QStringLiteral("/api/server/sticker/") + id)[0].header(
                    "authorization"));
        }
    }
}

// --- help

TEST_F(ServiceApiTest, HelpEntriesByPriority)
{
    // The question has two languages and the answer has English only, which allows the fallback to
    // be checked on both.
    const auto entry = [](const char *id, int priority) {
        return Json { { "id", id },
                      { "question", { { "de", "Frage" }, { "en", "Question" } } },
                      { "answer", { { "en", "Answer" } } },
                      { "priority", priority },
                      { "important", false } };
    };
    // Stored as 3, 1, 2 so that neither the stored order nor its reverse gives the expected a, b,
    // c.
    service().setQuestions(Json::array({ entry("c", 3), entry("a", 1), entry("b", 2) }));
    std::optional<QList<FAQuestion>> questions;
    await(FAQHttpApi::getQuestions(calls.failure(), calls.value(&questions)));
    ASSERT_TRUE(questions) << calls.log.join(QLatin1Char(',')).toStdString();
    QStringList ids;
    for (const FAQuestion &question : *questions)
        ids << question.id;
    EXPECT_EQ(ids, (QStringList { "a", "b", "c" }));
    // French is missing and falls back to English, German is found, and the German answer falls
    // back to English again.
    EXPECT_EQ(questions->first().getQuestionText(QStringLiteral("fr")), QStringLiteral("Question"));
    EXPECT_EQ(questions->first().getQuestionText(QStringLiteral("de")), QStringLiteral("Frage"));
    EXPECT_EQ(questions->first().getAnswerText(QStringLiteral("de")), QStringLiteral("Answer"));

    gateway.fail("GET", QStringLiteral("/api/server/faq/questions"), Fault::logical(40400));
    await(FAQHttpApi::getQuestions(calls.failure(), calls.value(&questions)));
    EXPECT_EQ(calls.log, (QStringList { "success", "failure:NotFoundException" }));
}

} // namespace
} // namespace vx::test
