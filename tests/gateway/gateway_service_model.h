#pragma once

#include "gateway_types.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace vx::gateway {

// The service's own data: the client configuration, every account's backup, the sticker packs
// and the help entries. Starts with a plausible configuration, two packs of generated stickers and
// a few help entries, so a client run by hand against the gateway sees something.
class ServiceModel
{
public:
    // Wrong check strings in a row after which a backup's downloads are refused for a while.
    static constexpr int kMaxWrongChecks = 5;
    static constexpr qint64 kLockMs = 5 * 60 * 1000;

    struct Backup
    {
        QByteArray bytes;
        QString checkString;
        qint64 createdMs = 0;
        // Seconds it is kept; none: until replaced or deleted.
        std::optional<qint64> ttlSeconds;
    };
    struct Sticker
    {
        QString id;
        bool lead = false;
        QByteArray bytes;
    };
    struct StickerPack
    {
        QString id;
        QList<Sticker> stickers;
    };

    ServiceModel();

    // --- configuration; none answers "not found"
    const std::optional<Json> &config() const { return _config; }
    void setConfig(std::optional<Json> config) { _config = std::move(config); }
    static Json defaultConfig();

    // --- backups (by the account's server id); an expired backup is gone
    void storeBackup(const QString &serverId, Backup backup);
    const Backup *backup(const QString &serverId);
    bool removeBackup(const QString &serverId) { return _backups.remove(serverId) > 0; }
    // What a download with this check string gets: 0 (the backup), or a logical code.
    qint64 checkDownload(const QString &serverId, const QString &checkString);

    // --- stickers
    const QList<StickerPack> &stickerPacks() const { return _packs; }
    void setStickerPacks(QList<StickerPack> packs) { _packs = std::move(packs); }
    const StickerPack *stickerPack(const QString &id) const;
    const Sticker *sticker(const QString &id) const;

    // --- error logs uploaded by clients, in the order received
    struct UploadedLog
    {
        QString serverId;
        QString fileName;
        QByteArray bytes;
    };
    void addLog(UploadedLog log) { _logs.append(std::move(log)); }
    const QList<UploadedLog> &logs() const { return _logs; }

    // --- help entries (a JSON list, as the service answers it)
    const Json &questions() const { return _questions; }
    void setQuestions(Json questions) { _questions = std::move(questions); }

private:
    struct Checks
    {
        int wrong = 0;
        qint64 lockedUntilMs = 0;
    };

    std::optional<Json> _config;
    QHash<QString, Backup> _backups;
    QHash<QString, Checks> _checks;
    QList<StickerPack> _packs;
    Json _questions;
    QList<UploadedLog> _logs;
};

} // namespace vx::gateway
