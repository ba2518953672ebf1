/*
 * Drives the screens from the splash to the idle panel: start-up, registration, restore, documents
 * and the invitation. The pages know the account actions as callbacks in their route parameters: a
 * registration goes from the agreements page through the nickname page's callback to the start
 * actions, which dispatch it on the store, and a failure runs back along the same chain. Callbacks
 * and coroutines may outlive the screen that made them, so they hold a weak or guarded pointer and
 * test it before touching the screen. Screens close themselves through queued calls, never
 * directly from their own handler.
 */
#include "ui/connectors/start_connectors.h"

#include "actions/backup/restore_actions.h"
#include "actions/settings/settings_actions.h"
#include "actions/startup/registration_actions.h"
#include "context/localized_documents.h"
#include "l10n/s.h"
#include "modules/service_registry.h"
#include "services/services.h"
#include "system/logger.h"
#include "system/package_info.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vx {

namespace {

// Turns each account call into an action dispatched on the store. The store is held by a QPointer,
// which becomes null when the store is destroyed, so a later call does nothing.
class DispatchingStartActions : public StartActions
{
public:
    explicit DispatchingStartActions(AppStore *store)
        : _store(store)
    {
    }

    // Once per start, however often a splash asks: the bound starter runs once it is ready.
    void initApp() override
    {
        if (_startRequested)
            return;
        // This test comes before the flag is set, so a call made while no starter is registered
        // uses nothing up and a later call can still start the program.
        if (!ServiceRegistry::instance().isRegistered<AppStarter>()) {
            if (_store)
                _store->logger().w(QStringLiteral("No start-up is bound: the splash stays"));
            return;
        }
        _startRequested = true;
        startWhenBound();
    }
    void registerAccount(QString alias, std::function<void()> onFailure) override
    {
        if (_store)
            _store->dispatch(
                RegisterAction({ .alias = std::move(alias), .onFailure = std::move(onFailure) }));
    }
    void restore(QString serverId, QString password, std::function<void(qint64, qint64)> onProgress,
                 std::function<void()> onFailure) override
    {
        if (_store)
            _store->dispatch(RestoreFromBackupAction({ .serverId = std::move(serverId),
                                                       .password = std::move(password),
                                                       .onProgress = std::move(onProgress),
                                                       .onFailure = std::move(onFailure) }));
    }
    void setAccessCode(std::optional<QString> code) override
    {
        if (_store)
            _store->dispatch(UpdateAccessCodeAction({ .code = std::move(code) }));
    }
    void setParentControlCode(std::optional<QString> code) override
    {
        if (_store)
            _store->dispatch(UpdateParentControlCodeAction({ .code = std::move(code) }));
    }

private:
    // Static because it may still be waiting when the actions object is gone: it uses no member,
    // and the starter it awaits is kept by its own shared pointer.
    static QCoro::Task<> startWhenBound()
    {
        std::shared_ptr<AppStarter> starter;
        try {
            starter = co_await ServiceRegistry::instance().ready<AppStarter>();
        } catch (const ServiceUnavailableException &) {
            // The program ends before its window was ready: nothing to start.
            co_return;
        }
        // False tells the starter that this start does not follow a restore.
        starter->initApp(false);
    }

    QPointer<AppStore> _store;
    bool _startRequested = false;
};

} // namespace

std::shared_ptr<StartActions> dispatchingStartActions(AppStore *store)
{
    return std::make_shared<DispatchingStartActions>(store);
}

void popLater(Navigator *navigator)
{
    // The queued call belongs to the navigator, so Qt drops it if the navigator is destroyed
    // before the event loop reaches it.
    if (navigator)
        QMetaObject::invokeMethod(navigator, &Navigator::pop, Qt::QueuedConnection);
}

void removeRouteLater(Navigator *navigator, quint64 routeId, std::function<void()> then)
{
    // Without a navigator there is no route to wait for, so the follow-up runs at once, inside
    // this call, and not on the next turn of the event loop.
    if (!navigator) {
        if (then)
            then();
        return;
    }
    // The lambda owns the follow-up and runs it after the removal, so the follow-up finds the
    // route already removed.
    QMetaObject::invokeMethod(
        navigator,
        [navigator, routeId, then = std::move(then)] {
            navigator->removeRoute(routeId);
            if (then)
                then();
        },
        Qt::QueuedConnection);
}

namespace start_forms {

bool nicknameValid(const QString &nickname)
{
    return !nickname.trimmed().isEmpty();
}

bool idValid(const QString &serverId)
{
    return !serverId.trimmed().isEmpty();
}

bool passwordValid(const QString &password)
{
    // Spaces around the password do not count: " abc " has 3 characters left and fails, "abcd"
    // passes.
    return password.trimmed().size() > 3;
}

double progressPercent(qint64 received, qint64 total)
{
    if (total <= 0 || received <= 0)
        return 0;
    // 50 of 200 bytes gives 25; 300 of 200 would give 150 and is capped at 100. The casts come
    // before the division, since whole-number division would give 0 until the end.
    return std::min(100.0, static_cast<double>(received) / static_cast<double>(total) * 100.0);
}

} // namespace start_forms

QString SplashConnector::versionLine(const QString &version, const QString &build)
{
    // The text carries its own trailing space; one space only before the number.
    QString line = S::version().trimmed() + QLatin1Char(' ') + version;
    // Version "1.2.3" with build "45" ends in "1.2.3 build 45"; with build "0" it ends in "1.2.3".
    if (!build.isEmpty() && build != QLatin1String("0"))
        line += QStringLiteral(" build ") + build;
    return line;
}

QString SplashConnector::versionLine() const
{
    const PackageInfo package = PackageInfo::current();
    return versionLine(package.version, package.buildNumber);
}

RootConnector::RootConnector(AppStore *store, std::shared_ptr<StartActions> actions,
                             QObject *parent)
    : SplashConnector(store, parent)
    , _actions(std::move(actions))
{
    // SplashConnector's inherited constructors do not connect to the store, so each class derived
    // from it does so in its own constructor.
    connectToStore();
}

void RootConnector::onInit()
{
    // This flag covers one connector; the dispatching actions keep their own, so a second
    // connector sharing them does not start the program again.
    if (_started || !_actions)
        return;
    _started = true;
    _actions->initApp();
}

AboutConnector::AboutConnector(AppStore *store, Navigator *root, QObject *parent)
    : SplashConnector(store, parent)
    , _root(root)
{
    connectToStore();
}

void AboutConnector::openAgreement(const QString &title, const QString &textPath)
{
    if (_root)
        _root->pushNamed(QStringLiteral("/agreement"),
                         AgreementParams { .title = title, .textPath = textPath });
}

StartPageConnector::StartPageConnector(AppStore *store, std::shared_ptr<StartActions> actions,
                                       Navigator *navigator, QObject *parent)
    : Connector(store, parent)
    , _actions(std::move(actions))
    , _navigator(navigator)
{
    connectToStore();
}

void openRestorePage(Navigator &navigator, std::weak_ptr<StartActions> actions)
{
    // The page's callback holds the actions weakly, so an open route does not keep them alive.
    // Once they are gone the call does nothing.
    RestorePageParams params { .onRestore = [actions](QString serverId, QString password,
                                                      std::function<void(qint64, qint64)> progress,
                                                      std::function<void()> failure) {
        if (const auto a = actions.lock())
            a->restore(std::move(serverId), std::move(password), std::move(progress),
                       std::move(failure));
    } };
    navigator.pushNamed(QStringLiteral("/restore"), std::move(params));
}

void openRegistrationPage(Navigator &navigator, std::weak_ptr<StartActions> actions)
{
    RegistrationPageParams params { .onRegister = [actions](QString alias,
                                                            std::function<void()> failure) {
        if (const auto a = actions.lock())
            a->registerAccount(std::move(alias), std::move(failure));
    } };
    navigator.pushNamed(QStringLiteral("/registration"), std::move(params));
}

void StartPageConnector::openRestore()
{
    if (_navigator)
        openRestorePage(*_navigator, _actions);
}

void StartPageConnector::openRegistration()
{
    if (_navigator)
        openRegistrationPage(*_navigator, _actions);
}

RegistrationPageConnector::RegistrationPageConnector(AppStore *store, RegistrationPageParams params,
                                                     Navigator *navigator, QObject *parent)
    : Connector(store, parent)
    , _params(std::move(params))
    , _navigator(navigator)
{
    connectToStore();
}

void RegistrationPageConnector::proceed()
{
    if (!_navigator || !start_forms::nicknameValid(_nickname))
        return;
    // The agreements page keeps this callback and may outlive the nickname page. If that page is
    // gone, the failure callback runs instead, which ends the processing state on the agreements
    // page.
    QPointer<RegistrationPageConnector> self(this);
    ConfirmAgreementsPageParams params { .onConfirm = [self](std::function<void()> failure) {
        // The name in the field when the user confirms.
        if (self && self->_params.onRegister)
            self->_params.onRegister(self->_nickname.trimmed(), std::move(failure));
        else if (failure)
            failure();
    } };
    _navigator->pushNamed(QStringLiteral("/confirmAgreements"), std::move(params));
}

void RegistrationPageConnector::back()
{
    popLater(_navigator);
}

ConfirmAgreementsConnector::ConfirmAgreementsConnector(AppStore *store,
                                                       ConfirmAgreementsPageParams params,
                                                       Navigator *navigator, QObject *parent)
    : Connector(store, parent)
    , _params(std::move(params))
    , _navigator(navigator)
{
    connectToStore();
}

void ConfirmAgreementsConnector::setAgreed(bool agreed)
{
    // An unchanged value emits nothing, so a binding that writes the value back does not loop.
    if (_agreed == agreed)
        return;
    _agreed = agreed;
    Q_EMIT changed();
}

void ConfirmAgreementsConnector::registerAccount()
{
    // canRegister() is false while a registration runs, so a second click is ignored.
    if (!canRegister() || !_params.onConfirm)
        return;
    // Must be set before the callback is called: the callback may report failure at once, and
    // setting the flag afterwards would leave the page processing for good.
    _processing = true;
    Q_EMIT changed();
    // _alive dies with the connector, so an expired pointer tells the callback that `this` must
    // not be used. Only failure is reported here; after a success the page stays in processing.
    std::weak_ptr<bool> alive = _alive;
    _params.onConfirm([this, alive] {
        if (alive.expired())
            return;
        _processing = false;
        Q_EMIT changed();
        if (store())
            store()->showNoConnection();
        Q_EMIT failed();
    });
}

void ConfirmAgreementsConnector::openTermsOfUse()
{
    if (_navigator)
        _navigator->pushNamed(
            QStringLiteral("/agreement"),
            AgreementParams { .title = S::termsOfUse(), .textPath = kTermsOfUseDocument });
}

void ConfirmAgreementsConnector::openLicence()
{
    if (_navigator)
        _navigator->pushNamed(
            QStringLiteral("/agreement"),
            AgreementParams { .title = S::licenceAgreement(), .textPath = kLicenceDocument });
}

void ConfirmAgreementsConnector::back()
{
    popLater(_navigator);
}

RestorePageConnector::RestorePageConnector(AppStore *store, RestorePageParams params,
                                           Navigator *navigator, QObject *parent)
    : Connector(store, parent)
    , _params(std::move(params))
    , _navigator(navigator)
{
    connectToStore();
}

void RestorePageConnector::load(const QString &serverId, const QString &password)
{
    // A progress of 0 or more means that a restore is already running, so a second one is refused.
    if (!canLoad(serverId, password) || _progress >= 0 || !_params.onRestore)
        return;
    // Leaves -1 before the restore starts, because the progress callback drops every report while
    // the value is negative.
    _progress = 0;
    Q_EMIT progressChanged();
    std::weak_ptr<bool> alive = _alive;
    _params.onRestore(
        serverId.trimmed(), password.trimmed(),
        [this, alive](qint64 received, qint64 total) {
            // A report that arrives after a failure is dropped; otherwise it would bring the
            // progress back over the form.
            if (alive.expired() || _progress < 0)
                return;
            _progress = start_forms::progressPercent(received, total);
            Q_EMIT progressChanged();
        },
        [this, alive] {
            if (alive.expired())
                return;
            // Back to the form, from which load() can be called again.
            _progress = -1;
            Q_EMIT progressChanged();
        });
}

void RestorePageConnector::back()
{
    // While a restore runs, going back is ignored; a failure makes it possible again.
    if (_progress < 0)
        popLater(_navigator);
}

DocumentConnector::DocumentConnector(AppStore *store, AgreementParams params, Loader loader,
                                     Navigator *navigator, QObject *parent)
    : Connector(store, parent)
    , _params(std::move(params))
    , _navigator(navigator)
{
    connectToStore();
    // With no loader the document is finished at once with an empty text. No signal is needed, as
    // nothing can be connected during construction.
    if (!loader) {
        _loading = false;
        return;
    }
    // The coroutine takes all it needs as parameters and captures nothing. Parameters are copied
    // into the coroutine's frame, while captures would die with the temporary lambda at the end of
    // this statement, before the load resumes.
    [](DocumentConnector *self, std::weak_ptr<bool> alive, Loader load,
       QString path) -> QCoro::Task<> {
        QString text;
        try {
            text = co_await load(path);
        } catch (const std::exception &) {
            // No source had it: the text stays empty.
        }
        // The connector may have been destroyed during the wait, so this test must come before the
        // first use of `self`.
        if (alive.expired())
            co_return;
        // Text and loading flag are both set before the one signal, so a view never sees the
        // loading ended with the old text.
        self->_text = text;
        self->_loading = false;
        Q_EMIT self->changed();
    }(this, _alive, std::move(loader), _params.textPath);
}

DocumentConnector::~DocumentConnector() = default;

void DocumentConnector::close()
{
    popLater(_navigator);
}

IdleScreenConnector::IdleScreenConnector(AppStore *store, QObject *parent)
    : Connector(store, parent)
{
    connectToStore();
}

IdleScreenViewModel IdleScreenConnector::factory(const AppState &state) const
{
    // The user is copied in but not compared, so view models that differ just in the user count as
    // equal.
    return { .hasContacts = !state.contactList.contacts.isEmpty(),
             .connectionStatus = state.common.connectionStatus,
             .user = state.user };
}

QString IdleScreenConnector::statusText() const
{
    return connectionStatusText(viewModel().connectionStatus);
}

QString connectionStatusText(ConnectionStatus status)
{
    // Connecting and synchronizing share one text. Disconnected leaves the switch for the final
    // return, which also serves a value outside the enumeration.
    switch (status) {
    case ConnectionStatus::CONNECTED:
        return S::online();
    case ConnectionStatus::CONNECTING:
    case ConnectionStatus::SYNCHRONIZATION:
        return S::connectionToServer();
    case ConnectionStatus::DISCONNECTED:
        break;
    }
    return S::noConnection();
}

QString IdleScreenConnector::invitationText() const
{
    // Gives three lines: the opening text, the one with the server id and the one with the alias.
    const UserState &user = viewModel().user;
    return QStringList { S::inviteFriendText1(), S::inviteFriendText3(user.serverId),
                         S::inviteFriendText4(user.alias) }
        .join(QLatin1Char('\n'));
}

void IdleScreenConnector::shareId() const
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(invitationText());
    if (store())
        store()->showToast(S::copyVXid());
}

} // namespace vx
