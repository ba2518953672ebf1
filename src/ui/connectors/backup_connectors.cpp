/*
 * Checks and starts backups, loads and deletes the service's backup, and deletes the account's
 * local data. The creator gathers the form's values, lets BackupForm check them and dispatches one
 * of two actions, whose callbacks then drive the progress and close the page. An expiry goes from
 * the picker into a pending period and becomes the accepted one only through acceptPeriod. The
 * date connector keeps loading and error flags around its load action. Actions can finish after
 * their page is gone, so their callbacks work on copies and weak pointers.
 */
#include "ui/connectors/backup_connectors.h"

#include "actions/backup/backup_actions.h"
#include "actions/backup/local_data_deletion.h"
#include "actions/settings/settings_actions.h"
#include "format/date_utils.h"
#include "l10n/s.h"
#include "l10n/text_lookup.h"
#include "ui/dialogs/wheel_picker.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

#include <QGuiApplication>
#include <algorithm>

namespace vx {

qint64 BackupForm::expirationSeconds() const
{
    // The third number counts steps of 300 seconds: { 1, 2, 3 } gives 86400 + 7200 + 900 = 94500.
    return qint64(period[0]) * 86400 + qint64(period[1]) * 3600 + qint64(period[2]) * 300;
}

// The order of the tests decides which toast the user sees when several conditions fail.
std::optional<l10n::Key> BackupForm::firstError() const
{
    const QString trimmed = password.trimmed();
    if (trimmed.isEmpty())
        return l10n::Key::passwordErrorIsEmpty;
    // Counted without surrounding spaces: " abc " has 3 characters and is refused.
    if (trimmed.size() < 4)
        return l10n::Key::passwordErrorWrongLength;
    // Compares the texts as typed, so "abcd " and "abcd" differ here although trimming would make
    // them equal.
    if (password != repeat)
        return l10n::Key::passwordErrorMismatch;
    // A scheduled backup needs no expiry and passes with a period of zero.
    if (needsExpiration && expirationSeconds() <= 0)
        return l10n::Key::backupExpirationPeriodError;
    if (!infoSeen)
        return l10n::Key::readAllInfo;
    return std::nullopt;
}

BackupCreatorConnector::BackupCreatorConnector(AppStore *store, QPointer<Navigator> navigator,
                                               quint64 routeId, BackupCreatorParams params,
                                               QObject *parent)
    : Connector(store, parent)
    , _navigator(std::move(navigator))
    , _routeId(routeId)
    , _params(std::move(params))
{
    connectToStore();
}

BackupCreatorViewModel BackupCreatorConnector::factory(const AppState &state) const
{
    const UserState &user = state.user;
    // The personal id wins; a missing or empty one falls back to the server id.
    return { user.personalId && !user.personalId->isEmpty() ? *user.personalId : user.serverId };
}

QString BackupCreatorConnector::buttonTitle() const
{
    return _params.title.value_or(S::createBackup());
}

QString BackupCreatorConnector::periodText() const
{
    // The period holds steps and the text shows minutes, so a third value of 3 reads as 15.
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(_period[0])
        .arg(S::timeUnitDay())
        .arg(_period[1])
        .arg(S::timeUnitHour())
        .arg(_period[2] * 5)
        .arg(S::timeUnitMinute());
}

void BackupCreatorConnector::copyId() const
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(serverId());
    if (store())
        store()->showToast(S::copyVXid());
}

void BackupCreatorConnector::markInfoSeen()
{
    if (_infoSeen)
        return;
    _infoSeen = true;
    Q_EMIT infoSeenChanged();
}

namespace {

// The picker lives while its sheet is open.
QCoro::Task<> openPicker(std::unique_ptr<WheelPicker> picker)
{
    DialogService *dialogs = DialogService::instance();
    if (!dialogs)
        co_return;
    try {
        // The request gets only a raw pointer; the coroutine's parameter owns the picker and keeps
        // it alive until the await returns.
        co_await dialogs->showVxDialog(wheelPickerRequest(picker.get()));
    } catch (const std::exception &e) {
        // showPicker does not await this task, so an exception that left it would reach nobody; it
        // is logged here instead.
        qWarning().noquote() << "The expiry picker could not be opened:" << e.what();
    }
    picker->dismiss();
}

} // namespace

void BackupCreatorConnector::showPicker()
{
    const QPointer<BackupCreatorConnector> self(this);
    const auto period = [](const WheelPicker::Values &values) {
        // The minutes wheel reports minutes and pickPeriod takes steps, so 45 becomes 9.
        return std::array<int, 3> { values.value(0), values.value(1), values.value(2) / 5 };
    };
    WheelPicker::Handlers handlers {
        .onChanged =
            [self, period](WheelPicker::Values values) {
                if (self) {
                    const auto [days, hours, steps] = period(values);
                    self->pickPeriod(days, hours, steps);
                }
            },
        // Accept takes what the wheels show.
        .onAccept =
            [self, period](WheelPicker::Values values) {
                if (!self)
                    return;
                const auto [days, hours, steps] = period(values);
                // acceptPeriod copies the pending period, so the wheels' values have to be put
                // there first. Otherwise Accept with untouched wheels would take whatever an
                // earlier picker left.
                self->pickPeriod(days, hours, steps);
                self->acceptPeriod();
            },
        .onCancel =
            [self] {
                if (self)
                    self->cancelPeriod();
            },
    };
    // The wheels start from the accepted period, not the pending one; the last turns steps back
    // into minutes, so 9 starts at 45.
    QList<WheelColumn> columns {
        { .from = 0, .to = 30, .step = 1, .suffix = S::timeUnitDay(), .value = _period[0] },
        { .from = 0, .to = 23, .step = 1, .suffix = S::timeUnitHour(), .value = _period[1] },
        { .from = 0, .to = 60, .step = 5, .suffix = S::timeUnitMinute(), .value = _period[2] * 5 },
    };
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    openPicker(std::make_unique<WheelPicker>(std::move(columns), std::move(handlers)));
}

void BackupCreatorConnector::pickPeriod(int days, int hours, int fiveMinutes)
{
    // Callable from QML, so each part is held to its wheel's range: 31 days become 30, and 13
    // steps become 12, which is 60 minutes.
    _pendingPeriod = { qBound(0, days, 30), qBound(0, hours, 23), qBound(0, fiveMinutes, 12) };
}

void BackupCreatorConnector::acceptPeriod()
{
    _period = _pendingPeriod;
    Q_EMIT periodChanged();
}

void BackupCreatorConnector::cancelPeriod()
{
    // Drops only the pending values; the accepted period and its text stay, so no signal is sent.
    _pendingPeriod = { 0, 0, 0 };
}

void BackupCreatorConnector::setProgress(int progress)
{
    if (_progress == progress)
        return;
    _progress = progress;
    Q_EMIT progressChanged();
}

bool BackupCreatorConnector::create(const QString &password, const QString &repeat)
{
    // A progress of 0 or more means a backup is running, so a second press is refused without a
    // toast.
    if (!store() || _progress >= 0)
        return false;
    const BackupForm form { .password = password,
                            .repeat = repeat,
                            .needsExpiration = needsExpiration(),
                            .period = _period,
                            .infoSeen = _infoSeen };
    if (const std::optional<l10n::Key> error = form.firstError()) {
        store()->showToast(l10n::text(*error));
        return false;
    }
    // Set before the dispatch, so that a failure reported during it can still put -1 back without
    // being overwritten by 0.
    setProgress(0);
    // The action outlives the page when the user leaves it: what it reports later reaches the
    // page only while it exists, the schedule and the opener's callback in any case.
    const QPointer<BackupCreatorConnector> page(this);
    const QPointer<AppStore> appStore(store());
    const QPointer<Navigator> navigator = _navigator;
    const quint64 routeId = _routeId;
    const auto onProgress = [page](qint64 done, qint64 total) {
        // Done 3 of 8 gives 300 / 8 = 37 in whole percent. A total of 0 is skipped, as it would
        // divide by zero.
        if (page && total > 0)
            page->setProgress(int(std::clamp<qint64>(done * 100 / total, 0, 100)));
    };
    const auto onFailure = [page] {
        // Brings the form back and lets create run again.
        if (page)
            page->setProgress(-1);
    };
    const auto closePage = [navigator, routeId] {
        // Removes the route by its id, since the user may have left the page or opened another
        // above it.
        if (navigator && navigator->find(routeId))
            navigator->removeRoute(routeId);
    };
    // The trimmed password is what goes to the action, so spaces around it are not part of it.
    const QString secret = password.trimmed();
    if (const std::optional<QString> schedule = _params.period) {
        // Captures copies instead of the page, so the schedule is stored even after the user has
        // left.
        const auto onSuccess = [appStore, schedule, closePage] {
            if (appStore) {
                appStore->dispatch(UpdateSettingsAction({ .key = QStringLiteral("backupSchedule"),
                                                          .value = schedule->toStdString(),
                                                          .skipPreHook = true }));
            }
            closePage();
        };
        store()->dispatch(ConfigureBackupScheduleAction({ .password = secret,
                                                          .onProgress = onProgress,
                                                          .onFailure = onFailure,
                                                          .onSuccess = onSuccess }));
    } else {
        // Copied out of the parameters, which go when the page does.
        const std::function<void()> onComplete = _params.onComplete;
        const auto onSuccess = [onComplete, closePage] {
            if (onComplete)
                onComplete();
            closePage();
        };
        store()->dispatch(CreateBackupAction({ .password = secret,
                                               .onProgress = onProgress,
                                               .ttl = form.expirationSeconds(),
                                               .onFailure = onFailure,
                                               .onSuccess = onSuccess }));
    }
    // Tells that the action was dispatched, not that the backup has succeeded.
    return true;
}

void BackupCreatorConnector::close()
{
    if (_navigator && _navigator->find(_routeId))
        _navigator->removeRoute(_routeId);
}

bool hasBackupDate(const std::optional<QDateTime> &date)
{
    return date && date->isValid() && date->toMSecsSinceEpoch() > 0;
}

BackupDateConnector::BackupDateConnector(AppStore *store, QObject *parent)
    : Connector(store, parent)
{
    // canDelete notifies through loadingChanged but also depends on the date in the view model, so
    // view model changes are passed on. Connected before the store, so that no change made while
    // connecting is missed.
    connect(this, &ConnectorBase::viewModelChanged, this, &BackupDateConnector::loadingChanged);
    connectToStore();
    // The loading flag starts as true, so the first load needs no signal; retry has to raise it
    // again itself.
    load();
}

QString BackupDateConnector::dateText() const
{
    // hasBackup has already established that the optional holds a date, which makes the
    // dereference valid.
    return hasBackup() ? messagesDateFormat(viewModel().lastBackupDate->toLocalTime()) : QString();
}

void BackupDateConnector::load()
{
    if (!store())
        return;
    const QPointer<BackupDateConnector> self(this);
    // Both outcomes end here: loading stops and the error flag takes the result, so a success
    // clears an earlier error.
    const auto finished = [self](bool failed) {
        if (!self)
            return;
        self->_loading = false;
        self->_error = failed;
        Q_EMIT self->loadingChanged();
    };
    store()->dispatch(LoadBackupDateAction({ .onLoaded = [finished] { finished(false); },
                                             .onFailure =
                                                 [finished] {
                                                     finished(true);
                                                 } }));
}

void BackupDateConnector::retry()
{
    // One load at a time: a press while one runs does nothing.
    if (_loading)
        return;
    _loading = true;
    _error = false;
    Q_EMIT loadingChanged();
    load();
}

bool BackupDateConnector::deleteBackup()
{
    // canDelete is false while the date loads, even when an older date is already known.
    if (!canDelete() || !store())
        return false;
    store()->dispatch(DeleteBackupAction {});
    return true;
}

LocalDeletionConnector::LocalDeletionConnector(AppStore *store, Exit exit, QObject *parent)
    : QObject(parent)
    , _store(store)
    , _exit(exit ? std::move(exit) : Exit([](int status) { QCoreApplication::exit(status); }))
{
}

void LocalDeletionConnector::holdToDelete() const
{
    if (_store)
        _store->showToast(S::holdToDelete());
}

void LocalDeletionConnector::deleteAll()
{
    // The flag is not lowered again, because each outcome below ends in `exit`; a second long
    // press does nothing.
    if (_deleting || !_store)
        return;
    _deleting = true;
    Q_EMIT deletingChanged();
    // The callback may run after the dialog and this connector are gone, so it takes its own
    // copies of the store pointer and the exit function.
    const QPointer<AppStore> store = _store;
    const Exit exit = _exit;
    _store->dispatch(DeleteLocalDataAction({ .onDone = [store, exit](QStringList failed) {
        if (failed.isEmpty()) {
            exit(0);
            return;
        }
        // Told on the screen and on the terminal, then the program ends all the same.
        const QString text = S::deleteLocallyFailed(failed.join(QStringLiteral(", ")));
        qWarning().noquote() << text;
        if (store)
            store->showToast(text);
        // Leaves the toast 5 seconds on the screen. The timer has no context object, so closing
        // the dialog does not cancel the exit.
        QTimer::singleShot(5000, [exit] { exit(0); });
    } }));
}

} // namespace vx
