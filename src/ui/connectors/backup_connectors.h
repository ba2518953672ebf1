#pragma once

#include "actions/settings/settings_shell.h"
#include "l10n/keys.h"
#include "router/navigator.h"
#include "ui/connectors/connector.h"

#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace vx {

// What the backup creator's form holds, and what keeps its button from starting a backup.
struct BackupForm
{
    QString password;
    QString repeat;
    bool needsExpiration = true;
    // Days, hours and steps of 5 minutes.
    std::array<int, 3> period { 0, 0, 0 };
    bool infoSeen = false;

    qint64 expirationSeconds() const;
    // The toast of the first unmet condition; none: the backup may start.
    std::optional<l10n::Key> firstError() const;
};

struct BackupCreatorViewModel
{
    QString serverId;
    bool operator==(const BackupCreatorViewModel &) const = default;
};

// The page "/createBackup": a one-off backup with an expiry, or the first backup of a schedule.
// The page closes, and the opener's `onComplete` runs (or the schedule is stored), only once the
// service has taken the backup; a failure brings the form back.
class BackupCreatorConnector : public VX_CONNECTOR(BackupCreatorViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(QString serverId READ serverId NOTIFY viewModelChanged)
    Q_PROPERTY(bool needsExpiration READ needsExpiration CONSTANT)
    Q_PROPERTY(QString buttonTitle READ buttonTitle CONSTANT)
    // -1: the form; 0 to 100: the upload's percentage.
    Q_PROPERTY(int progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString periodText READ periodText NOTIFY periodChanged)
    Q_PROPERTY(QList<int> period READ period NOTIFY periodChanged)
    Q_PROPERTY(bool infoSeen READ infoSeen NOTIFY infoSeenChanged)
public:
    BackupCreatorConnector(AppStore *store, QPointer<Navigator> navigator, quint64 routeId,
                           BackupCreatorParams params, QObject *parent = nullptr);

    QString serverId() const { return viewModel().serverId; }
    bool needsExpiration() const { return !_params.period.has_value(); }
    QString buttonTitle() const;
    int progress() const { return _progress; }
    QString periodText() const;
    QList<int> period() const { return { _period[0], _period[1], _period[2] }; }
    bool infoSeen() const { return _infoSeen; }

    Q_INVOKABLE void copyId() const;
    // The end of the information texts came into view; it stays seen.
    Q_INVOKABLE void markInfoSeen();
    // Opens the expiry picker: days, hours and minutes in steps of 5, from the accepted period.
    Q_INVOKABLE void showPicker();
    // The expiry picker's reports: a wheel's selection, Accept and Cancel.
    Q_INVOKABLE void pickPeriod(int days, int hours, int fiveMinutes);
    Q_INVOKABLE void acceptPeriod();
    Q_INVOKABLE void cancelPeriod();
    // The button: starts the backup, or shows the toast of the first unmet condition; true when
    // it started.
    Q_INVOKABLE bool create(const QString &password, const QString &repeat);
    // The back arrow: the page goes; a running backup goes on without it.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void progressChanged();
    void periodChanged();
    void infoSeenChanged();

protected:
    BackupCreatorViewModel factory(const AppState &state) const override;

private:
    void setProgress(int progress);

    QPointer<Navigator> _navigator;
    quint64 _routeId = 0;
    BackupCreatorParams _params;
    int _progress = -1;
    bool _infoSeen = false;
    std::array<int, 3> _pendingPeriod { 0, 0, 0 };
    std::array<int, 3> _period { 0, 0, 0 };
};

// A backup date counts when it lies after the start of the epoch.
bool hasBackupDate(const std::optional<QDateTime> &date);

struct BackupDateViewModel
{
    std::optional<QDateTime> lastBackupDate;
    bool operator==(const BackupDateViewModel &) const = default;
};

// What the backup deletion row, its dialog and the local deletion dialog share: the date of the
// service's backup, asked for once when made (again on `retry` after a failure).
class BackupDateConnector : public VX_CONNECTOR(BackupDateViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen that shows them")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY loadingChanged)
    Q_PROPERTY(bool hasBackup READ hasBackup NOTIFY viewModelChanged)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY loadingChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY viewModelChanged)
public:
    explicit BackupDateConnector(AppStore *store, QObject *parent = nullptr);

    bool isLoading() const { return _loading; }
    bool hasError() const { return _error; }
    bool hasBackup() const { return hasBackupDate(viewModel().lastBackupDate); }
    bool canDelete() const { return !_loading && hasBackup(); }
    QString dateText() const;

    Q_INVOKABLE void retry();
    // The dialog's button: deletes the service's backup when one is known.
    Q_INVOKABLE bool deleteBackup();

Q_SIGNALS:
    void loadingChanged();

protected:
    BackupDateViewModel factory(const AppState &state) const override
    {
        return { state.user.lastBackupDate };
    }

private:
    void load();

    bool _loading = true;
    bool _error = false;
};

// The local data deletion of its dialog: a short press only tells to hold; a long press deletes
// everything the account left on this device and ends the program (after saying what could not
// be deleted, when something could not).
class LocalDeletionConnector : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made with its dialog")
    Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)
public:
    using Exit = std::function<void(int status)>;
    // None: the application's event loop ends.
    explicit LocalDeletionConnector(AppStore *store, Exit exit = {}, QObject *parent = nullptr);

    bool deleting() const { return _deleting; }

    Q_INVOKABLE void holdToDelete() const;
    Q_INVOKABLE void deleteAll();

Q_SIGNALS:
    void deletingChanged();

private:
    QPointer<AppStore> _store;
    Exit _exit;
    bool _deleting = false;
};

} // namespace vx
