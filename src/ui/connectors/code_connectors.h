#pragma once

#include "actions/lock/app_lock_actions.h"
#include "ui/connectors/connector.h"
#include "ui/connectors/start_connectors.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace vx {

// What the screens of one code say.
struct CodeTexts
{
    // The lock's title and prompt.
    QString enterTitle;
    // The change screen's title and the prompts of its two entries.
    QString setTitle;
    QString setUpTitle;
    QString repeatTitle;
    QString successMessage;
    // A wrong code, or two entries that differ.
    QString errorMessage;
};

// One of the two codes: the access code and the parental-control code differ only in these.
struct LockCode
{
    // The setting that keeps the code's salted hash.
    QString settingKey;
    // Its lock offers biometrics where the user turned them on.
    bool offersBiometrics = false;
    // Sets the code, or clears it with none.
    void (StartActions::*set)(std::optional<QString>) = nullptr;
    CodeTexts texts;
};

// In the current language.
LockCode accessLockCode();
LockCode parentControlLockCode();

// What a code screen keeps of the state it was built from.
struct CodeScreenViewModel
{
    // The stored value of the code's setting (its salted hash); none when no code is set.
    std::optional<QString> stored;
    bool unlockWithBiometrics = false;

    // Never rebuilt by a state change: the codes do not change while the screen is open.
    bool operator==(const CodeScreenViewModel &) const { return true; }
};

// The lock screen of a code: checks an entered code against the stored one and, once it was
// right, closes its route and runs what waited behind it.
class CodeCheckConnector : public VX_CONNECTOR(CodeScreenViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(bool canCancel READ canCancel CONSTANT)
    Q_PROPERTY(bool allowBiometrics READ allowBiometrics CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString errorMessage READ errorMessage CONSTANT)
public:
    CodeCheckConnector(AppStore *store, Navigator *navigator, quint64 routeId, LockCode code,
                       bool canCancel, std::function<void()> onSuccess, QObject *parent = nullptr);

    bool canCancel() const { return _canCancel; }
    bool allowBiometrics() const
    {
        return _code.offersBiometrics && viewModel().unlockWithBiometrics;
    }
    QString title() const { return _code.texts.enterTitle; }
    QString errorMessage() const { return _code.texts.errorMessage; }

    // Whether the code matches the stored one. Verifying the hash runs off the event loop.
    QCoro::Task<bool> check(QString code) const;
    // The code was right: pops the lock route, then runs the waiting work once.
    Q_INVOKABLE void unlock();
    // Back without the code (only when the screen may be left): the waiting work does not run.
    Q_INVOKABLE void cancel();
    // A refused code: the error notice.
    Q_INVOKABLE void showError() const;

protected:
    CodeScreenViewModel factory(const AppState &state) const override;

private:
    QPointer<Navigator> _navigator;
    quint64 _routeId;
    LockCode _code;
    bool _canCancel;
    std::function<void()> _onSuccess;
    bool _unlocked = false;
};

// "/checkAccessCode": may be left when the caller allows it.
std::unique_ptr<CodeCheckConnector> accessCodeCheck(AppStore *store, Navigator *navigator,
                                                    quint64 routeId,
                                                    CheckAccessConnectorParams params);
// "/checkParentControlCode": may be left whenever the navigator can go back below it.
std::unique_ptr<CodeCheckConnector> parentControlCodeCheck(AppStore *store, Navigator *navigator,
                                                           quint64 routeId,
                                                           CheckAccessConnectorParams params);

// "/changeAccessCode" and "/changeParentControlCode": a new code, typed twice.
class CodeChangeConnector : public VX_CONNECTOR(EmptyViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString setUpTitle READ setUpTitle CONSTANT)
    Q_PROPERTY(QString repeatTitle READ repeatTitle CONSTANT)
    Q_PROPERTY(QString successMessage READ successMessage CONSTANT)
    Q_PROPERTY(QString errorMessage READ errorMessage CONSTANT)
public:
    CodeChangeConnector(AppStore *store, std::shared_ptr<StartActions> actions,
                        Navigator *navigator, LockCode code, QObject *parent = nullptr);

    QString title() const { return _code.texts.setTitle; }
    QString setUpTitle() const { return _code.texts.setUpTitle; }
    QString repeatTitle() const { return _code.texts.repeatTitle; }
    QString successMessage() const { return _code.texts.successMessage; }
    QString errorMessage() const { return _code.texts.errorMessage; }

    // An empty code clears it.
    Q_INVOKABLE void setCode(const QString &code);
    // Shows the success notice and closes the screen.
    Q_INVOKABLE void finish();
    Q_INVOKABLE void cancel();
    // Two entries that differ: the error notice.
    Q_INVOKABLE void showError() const;

protected:
    EmptyViewModel factory(const AppState &) const override { return {}; }

private:
    std::shared_ptr<StartActions> _actions;
    QPointer<Navigator> _navigator;
    LockCode _code;
};

} // namespace vx
