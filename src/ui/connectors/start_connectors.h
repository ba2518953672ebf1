#pragma once

#include "model/app_enums.h"
#include "redux/state/user_state.h"
#include "router/navigator.h"
#include "ui/connectors/connector.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vx {

// The actions the start screens set off. Production dispatches them on the store; tests record
// them.
class StartActions
{
public:
    virtual ~StartActions() = default;
    // The start-up of the program (not after a restore); at most once for the actions' window.
    virtual void initApp() = 0;
    // A new account under `alias`; `onFailure` runs when it could not be made.
    virtual void registerAccount(QString alias, std::function<void()> onFailure) = 0;
    // The account's backup on the service; `onProgress` gets the bytes received and the total.
    virtual void restore(QString serverId, QString password,
                         std::function<void(qint64, qint64)> onProgress,
                         std::function<void()> onFailure)
        = 0;
    // A new access code or parental-control code; none clears it and turns its use off.
    virtual void setAccessCode(std::optional<QString> code) = 0;
    virtual void setParentControlCode(std::optional<QString> code) = 0;
};

// Runs the start-up of the program. The start sequence registers it at once and it becomes ready
// once the window's services are there; without a registration the splash stays.
class AppStarter
{
public:
    virtual ~AppStarter() = default;
    virtual void initApp(bool postRestore) = 0;
};

// StartActions on the store's actions.
std::shared_ptr<StartActions> dispatchingStartActions(AppStore *store);

// Navigation from a screen's own handler: the screen may go with its route, so the change waits
// for the next turn of the event loop. `then` runs after it.
void popLater(Navigator *navigator);
void removeRouteLater(Navigator *navigator, quint64 routeId, std::function<void()> then = {});

// The rules of the start forms.
namespace start_forms {
// A nickname counts without the white space around it.
bool nicknameValid(const QString &nickname);
bool idValid(const QString &serverId);
// More than 3 characters once trimmed.
bool passwordValid(const QString &password);
// The restore's progress in per cent; 0 while the total is unknown (none or not positive).
double progressPercent(qint64 received, qint64 total);
} // namespace start_forms

// Route arguments of the account pages.
using RegisterCallback = std::function<void(QString alias, std::function<void()> onFailure)>;
using RestoreCallback = std::function<void(QString serverId, QString password,
                                           std::function<void(qint64, qint64)> onProgress,
                                           std::function<void()> onFailure)>;
struct RegistrationPageParams
{
    RegisterCallback onRegister;
};
struct RestorePageParams
{
    RestoreCallback onRestore;
};
struct ConfirmAgreementsPageParams
{
    std::function<void(std::function<void()> onFailure)> onConfirm;
};
struct AgreementParams
{
    QString title;
    QString textPath;
};

// No view model: the start screens show no state.
struct EmptyViewModel
{
    bool operator==(const EmptyViewModel &) const = default;
};

// What the splash shows and calls, at start and on the about page.
class SplashConnector : public VX_CONNECTOR(EmptyViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
public:
    // "Version 1.2.3", with " build N" unless the build number is empty or "0".
    static QString versionLine(const QString &version, const QString &build);
    QString versionLine() const;

    // The splash is shown.
    Q_INVOKABLE virtual void onInit() { }

protected:
    using Connector::Connector;
    EmptyViewModel factory(const AppState &) const override { return {}; }
};

// "/start": the splash, whose one call starts the program.
class RootConnector : public vx::SplashConnector
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
public:
    RootConnector(AppStore *store, std::shared_ptr<StartActions> actions,
                  QObject *parent = nullptr);

    // Runs once, however often the splash calls it.
    void onInit() override;

private:
    std::shared_ptr<StartActions> _actions;
    bool _started = false;
};

// "/about" of the right panel: the splash with links to the agreements, which open over the
// whole window. Its splash starts nothing.
class AboutConnector : public vx::SplashConnector
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
public:
    AboutConnector(AppStore *store, Navigator *root, QObject *parent = nullptr);
    Q_INVOKABLE void openAgreement(const QString &title, const QString &textPath);

private:
    QPointer<Navigator> _root;
};

// "/restore" and "/registration" over the start choice, as its buttons open them.
void openRestorePage(Navigator &navigator, std::weak_ptr<StartActions> actions);
void openRegistrationPage(Navigator &navigator, std::weak_ptr<StartActions> actions);

// "/startupChoise": register a new account or restore one.
class StartPageConnector : public VX_CONNECTOR(EmptyViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
public:
    StartPageConnector(AppStore *store, std::shared_ptr<StartActions> actions, Navigator *navigator,
                       QObject *parent = nullptr);

    Q_INVOKABLE void openRestore();
    Q_INVOKABLE void openRegistration();

protected:
    EmptyViewModel factory(const AppState &) const override { return {}; }

private:
    std::shared_ptr<StartActions> _actions;
    QPointer<Navigator> _navigator;
};

// "/registration": the nickname of the new account.
class RegistrationPageConnector : public VX_CONNECTOR(EmptyViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
public:
    RegistrationPageConnector(AppStore *store, RegistrationPageParams params, Navigator *navigator,
                              QObject *parent = nullptr);

    Q_INVOKABLE bool nicknameValid(const QString &nickname) const
    {
        return start_forms::nicknameValid(nickname);
    }
    // Opens the agreements; confirming them registers what the field holds then.
    Q_INVOKABLE void proceed();
    Q_INVOKABLE void back();

    // The field's text, kept while the agreements lie above the page.
    Q_INVOKABLE void setNickname(const QString &nickname) { _nickname = nickname; }

protected:
    EmptyViewModel factory(const AppState &) const override { return {}; }

private:
    RegistrationPageParams _params;
    QPointer<Navigator> _navigator;
    QString _nickname;
};

// "/confirmAgreements": the user accepts the terms and registers.
class ConfirmAgreementsConnector : public VX_CONNECTOR(EmptyViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(bool agreed READ agreed WRITE setAgreed NOTIFY changed)
    Q_PROPERTY(bool processing READ processing NOTIFY changed)
    Q_PROPERTY(bool canRegister READ canRegister NOTIFY changed)
public:
    ConfirmAgreementsConnector(AppStore *store, ConfirmAgreementsPageParams params,
                               Navigator *navigator, QObject *parent = nullptr);

    bool agreed() const { return _agreed; }
    void setAgreed(bool agreed);
    bool processing() const { return _processing; }
    bool canRegister() const { return _agreed && !_processing; }

    // Starts the registration once; a failure ends the processing and reports it.
    Q_INVOKABLE void registerAccount();
    Q_INVOKABLE void openTermsOfUse();
    Q_INVOKABLE void openLicence();
    Q_INVOKABLE void back();

Q_SIGNALS:
    void changed();
    // The registration failed: the page shows "No connection to server".
    void failed();

protected:
    EmptyViewModel factory(const AppState &) const override { return {}; }

private:
    ConfirmAgreementsPageParams _params;
    QPointer<Navigator> _navigator;
    bool _agreed = false;
    bool _processing = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// "/restore": the account id and the backup's password, then the download's progress.
class RestorePageConnector : public VX_CONNECTOR(EmptyViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    // -1 while the form is shown, else the per cent received.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
public:
    RestorePageConnector(AppStore *store, RestorePageParams params, Navigator *navigator,
                         QObject *parent = nullptr);

    double progress() const { return _progress; }
    Q_INVOKABLE bool canLoad(const QString &serverId, const QString &password) const
    {
        return start_forms::idValid(serverId) && start_forms::passwordValid(password);
    }
    // Sends both trimmed and switches to the progress at once.
    Q_INVOKABLE void load(const QString &serverId, const QString &password);
    Q_INVOKABLE void back();

Q_SIGNALS:
    void progressChanged();

protected:
    EmptyViewModel factory(const AppState &) const override { return {}; }

private:
    RestorePageParams _params;
    QPointer<Navigator> _navigator;
    double _progress = -1;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// "/agreement" and the channel disclaimer: a document loaded for the current language.
class DocumentConnector : public VX_CONNECTOR(EmptyViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
public:
    // Loads the text: the document server, then the packaged asset.
    using Loader = std::function<QCoro::Task<QString>(QString textPath)>;
    DocumentConnector(AppStore *store, AgreementParams params, Loader loader, Navigator *navigator,
                      QObject *parent = nullptr);
    ~DocumentConnector() override;

    QString title() const { return _params.title; }
    QString text() const { return _text; }
    bool loading() const { return _loading; }
    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();

protected:
    EmptyViewModel factory(const AppState &) const override { return {}; }

private:
    AgreementParams _params;
    QPointer<Navigator> _navigator;
    QString _text;
    bool _loading = true;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

struct IdleScreenViewModel
{
    bool hasContacts = false;
    ConnectionStatus connectionStatus = ConnectionStatus::DISCONNECTED;
    UserState user;

    // The contact list and the connection status rebuild the screen; the user rides along.
    bool operator==(const IdleScreenViewModel &other) const
    {
        return hasContacts == other.hasContacts && connectionStatus == other.connectionStatus;
    }
};

// "Online", "Connection to server..." or "No connection".
QString connectionStatusText(ConnectionStatus status);

// "/idleScreen": the right panel while no chat is open.
class IdleScreenConnector : public VX_CONNECTOR(IdleScreenViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(bool hasContacts READ hasContacts NOTIFY viewModelChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY viewModelChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY viewModelChanged)
    Q_PROPERTY(QString userAlias READ userAlias NOTIFY viewModelChanged)
    Q_PROPERTY(QString userServerId READ userServerId NOTIFY viewModelChanged)
public:
    explicit IdleScreenConnector(AppStore *store, QObject *parent = nullptr);

    bool hasContacts() const { return viewModel().hasContacts; }
    bool connected() const { return viewModel().connectionStatus == ConnectionStatus::CONNECTED; }
    QString statusText() const;
    QString userAlias() const { return viewModel().user.alias; }
    QString userServerId() const { return viewModel().user.serverId; }

    // The text the share button copies: the invitation with the user's id.
    Q_INVOKABLE QString invitationText() const;
    // Copies the invitation to the clipboard and says so.
    Q_INVOKABLE void shareId() const;

protected:
    IdleScreenViewModel factory(const AppState &state) const override;
};

} // namespace vx
