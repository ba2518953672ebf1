/*
 * Keeps in memory what the service endpoints hand out: the client configuration, sticker packs,
 * help entries and each account's backup. The constructor fills in the fixed content, while
 * backups come and go at run time. Every check of a download goes through backup(), which drops
 * expired entries, and then through a per-account count of wrong check strings that can lock
 * downloads for a time.
 */
#include "gateway_service_model.h"

#include "gateway_pictures.h"

#include "utils/clock.h"
#include "utils/uuid.h"

namespace vx::gateway {

namespace {

// Only priority 1 is marked important; of the entries below that is "encryption".
Json helpEntry(const char *id, qint64 priority, const char *questionEn, const char *answerEn,
               const char *questionDe, const char *answerDe)
{
    return Json { { "id", id },
                  { "question", { { "en", questionEn }, { "de", questionDe } } },
                  { "answer", { { "en", answerEn }, { "de", answerDe } } },
                  { "priority", priority },
                  { "important", priority == 1 } };
}

} // namespace

ServiceModel::ServiceModel()
    : _config(defaultConfig())
{
    // Two packs of generated pictures: faces and shapes.
    const struct
    {
        const char *id;
        int count;
    } packs[] = { { "smiling-faces", 6 }, { "bright-shapes", 5 } };
    // kind picks the entry in packs and is also passed to generatedSticker, so the order of the
    // packs decides which pictures they get. The loop bound has to match the number of entries.
    for (int kind = 0; kind < 2; ++kind) {
        StickerPack pack;
        pack.id = QString::fromLatin1(packs[kind].id);
        for (int i = 0; i < packs[kind].count; ++i)
            pack.stickers.append({ uuidV1(), i == 0, generatedSticker(kind, i) });
        _packs.append(pack);
    }

    // Kept in this order, with priorities 3, 1 and 2; nothing here sorts them.
    _questions = Json::array(
        { helpEntry("backup", 3, "How do I restore a backup?",
                    "Install the app, choose restore and enter your backup password.",
                    "Wie stelle ich eine Sicherung wieder her?",
                    "Installieren Sie die App, wählen Sie Wiederherstellen und geben Sie Ihr "
                    "Sicherungspasswort ein."),
          helpEntry("encryption", 1, "Are my messages encrypted?",
                    "Yes, end to end: only you and the receivers can read them.",
                    "Sind meine Nachrichten verschlüsselt?",
                    "Ja, Ende zu Ende: nur Sie und die Empfänger können sie lesen."),
          helpEntry("calls", 2, "How many people can join a call?",
                    "Up to ten members, and guests by link.",
                    "Wie viele Personen können an einem Anruf teilnehmen?",
                    "Bis zu zehn Teilnehmer, dazu Gäste per Link.") });
}

Json ServiceModel::defaultConfig()
{
    // The same TURN server appears twice in the result: here with username and credential for the
    // WebRTC peer connection, and under iceServers with user and password. Change both together.
    // The "relay" policy below lets calls use relayed candidates only, so they depend on this
    // entry.
    const Json turn = { { "urls", Json::array({ "turn:127.0.0.1:3478" }) },
                        { "username", "gateway" },
                        { "credential", "gateway-turn" } };
    return Json { { "rtc",
                    { { "videoConstraints",
                        { { "width", 1280 },
                          { "height", 720 },
                          { "frameRate", 30 },
                          { "facingMode", "user" } } },
                      { "pcConfiguration",
                        { { "iceServers", Json::array({ turn }) },
                          { "sdpSemantics", "unified-plan" },
                          { "bundlePolicy", "max-bundle" },
                          { "iceTransportPolicy", "relay" },
                          { "rtcpMuxPolicy", "require" } } },
                      { "pcConstraints",
                        { { "mandatory", Json::object() },
                          { "optional", Json::array({ { { "DtlsSrtpKeyAgreement", true } } }) } } },
                      { "callMembersLimit", 4 },
                      { "advancedCallMembersLimit", 10 },
                      { "allowExternalLink", true } } },
                  { "iceServers",
                    { { "stun", Json::array({ "stun:127.0.0.1:3478" }) },
                      { "turn",
                        Json::array({ { { "url", "turn:127.0.0.1:3478" },
                                        { "user", "gateway" },
                                        { "password", "gateway-turn" } } }) } } },
                  { "fileSizeLimitMb", 50 },
                  { "channelsWebViewUrl", "https://vantrelux.com/channel/" },
                  { "intentUsers", Json::array() } };
}

void ServiceModel::storeBackup(const QString &serverId, Backup backup)
{
    // Replaces an earlier backup of the account. Its wrong attempts and any lock go too, since
    // they belonged to the old check string.
    _backups.insert(serverId, std::move(backup));
    _checks.remove(serverId);
}

// Not const, because an expired entry is erased on lookup. The pointer leads into _backups, so use
// it before that container changes again.
const ServiceModel::Backup *ServiceModel::backup(const QString &serverId)
{
    auto it = _backups.find(serverId);
    if (it == _backups.end())
        return nullptr;
    // Seconds become milliseconds: created at 1000 with a lifetime of 60, the backup is gone from
    // 61000 on, that moment included.
    if (it->ttlSeconds && Clock::instance().nowMs() >= it->createdMs + *it->ttlSeconds * 1000) {
        _backups.erase(it);
        return nullptr;
    }
    return &*it;
}

qint64 ServiceModel::checkDownload(const QString &serverId, const QString &checkString)
{
    const Backup *stored = backup(serverId);
    // Comes before the counter is touched, so asking for an account without a backup creates no
    // entry in _checks.
    if (!stored)
        return 40400;
    Checks &checks = _checks[serverId];
    const qint64 now = Clock::instance().nowMs();
    // Checked before the string is compared: during a lock even the right string is refused, and
    // attempts are not counted.
    if (now < checks.lockedUntilMs)
        return 42300;
    if (checkString != stored->checkString) {
        // The attempt that reaches the limit still gets 40300; the next one meets the lock and
        // gets 42300. The count restarts at 0, so a full set of attempts is available once the
        // lock ends.
        if (++checks.wrong >= kMaxWrongChecks) {
            checks.wrong = 0;
            checks.lockedUntilMs = now + kLockMs;
        }
        return 40300;
    }
    // A right string clears the count, so only wrong ones with no success between them add up.
    checks.wrong = 0;
    return 0;
}

// The pointer leads into _packs and holds as long as that list is unchanged; an unknown id gives
// null.
const ServiceModel::StickerPack *ServiceModel::stickerPack(const QString &id) const
{
    for (const StickerPack &pack : _packs) {
        if (pack.id == id)
            return &pack;
    }
    return nullptr;
}

const ServiceModel::Sticker *ServiceModel::sticker(const QString &id) const
{
    for (const StickerPack &pack : _packs) {
        for (const Sticker &sticker : pack.stickers) {
            if (sticker.id == id)
                return &sticker;
        }
    }
    return nullptr;
}

} // namespace vx::gateway
