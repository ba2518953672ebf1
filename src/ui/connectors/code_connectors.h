#pragma once

#include "actions/lock/app_lock_actions.h"
#include "ui/connectors/connector.h"
#include "ui/connectors/start_connectors.h"

#include <QCoro/QCoroTask>

namespace vx {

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
class CodeCheckConnector : public Connector<CodeScreenViewModel>
{
    Q_OBJECT
    Q_PROPERTY(bool canCancel READ canCancel CONSTANT)
    Q_PROPERTY(bool allowBiometrics READ allowBiometrics CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString errorMessage READ errorMessage CONSTANT)
public:
    bool canCancel() const { return _canCancel; }
    virtual bool allowBiometrics() const { return false; }
    virtual QString title() const = 0;
    virtual QString errorMessage() const = 0;

    // Whether the code matches the stored one. Verifying the hash runs off the event loop.
    QCoro::Task<bool> check(QString code) const;
    // The code was right: pops the lock route, then runs the waiting work once.
    Q_INVOKABLE void unlock();
    // Back without the code (only when the screen may be left): the waiting work does not run.
    Q_INVOKABLE void cancel();
    // A refused code: the error notice.
    Q_INVOKABLE void showError() const;

protected:
    CodeCheckConnector(AppStore *store, Navigator *navigator, quint64 routeId, bool canCancel,
                       std::function<void()> onSuccess, QString key, QObject *parent);
    CodeScreenViewModel factory(const AppState &state) const override;

private:
    QPointer<Navigator> _navigator;
    quint64 _routeId;
    bool _canCancel;
    std::function<void()> _onSuccess;
    QString _key;
    bool _unlocked = false;
};

// "/checkAccessCode".
class CheckAccessConnector : public CodeCheckConnector
{
    Q_OBJECT
public:
    CheckAccessConnector(AppStore *store, Navigator *navigator, quint64 routeId,
                         CheckAccessConnectorParams params, QObject *parent = nullptr);
    bool allowBiometrics() const override { return viewModel().unlockWithBiometrics; }
    QString title() const override;
    QString errorMessage() const override;
};

// "/checkParentControlCode": may be left whenever the navigator can go back below it.
class CheckParentControlConnector : public CodeCheckConnector
{
    Q_OBJECT
public:
    CheckParentControlConnector(AppStore *store, Navigator *navigator, quint64 routeId,
                                CheckAccessConnectorParams params, QObject *parent = nullptr);
    QString title() const override;
    QString errorMessage() const override;
};

// The screen that sets a new code by typing it twice.
class CodeChangeConnector : public Connector<EmptyViewModel>
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString setUpTitle READ setUpTitle CONSTANT)
    Q_PROPERTY(QString repeatTitle READ repeatTitle CONSTANT)
    Q_PROPERTY(QString successMessage READ successMessage CONSTANT)
    Q_PROPERTY(QString errorMessage READ errorMessage CONSTANT)
public:
    virtual QString title() const = 0;
    virtual QString setUpTitle() const = 0;
    virtual QString repeatTitle() const = 0;
    virtual QString successMessage() const = 0;
    virtual QString errorMessage() const = 0;

    // An empty code clears it.
    Q_INVOKABLE virtual void setCode(const QString &code) = 0;
    // Shows the success notice and closes the screen.
    Q_INVOKABLE void finish();
    Q_INVOKABLE void cancel();
    // Two entries that differ: the error notice.
    Q_INVOKABLE void showError() const;

protected:
    CodeChangeConnector(AppStore *store, std::shared_ptr<StartActions> actions,
                        Navigator *navigator, QObject *parent);
    EmptyViewModel factory(const AppState &) const override { return {}; }
    StartActions *actions() const { return _actions.get(); }

private:
    std::shared_ptr<StartActions> _actions;
    QPointer<Navigator> _navigator;
};

// "/changeAccessCode".
class ChangeAccessConnector : public CodeChangeConnector
{
    Q_OBJECT
public:
    ChangeAccessConnector(AppStore *store, std::shared_ptr<StartActions> actions,
                          Navigator *navigator, QObject *parent = nullptr);
    QString title() const override;
    QString setUpTitle() const override;
    QString repeatTitle() const override;
    QString successMessage() const override;
    QString errorMessage() const override;
    void setCode(const QString &code) override;
};

// "/changeParentControlCode".
class ChangeParentControlConnector : public CodeChangeConnector
{
    Q_OBJECT
public:
    ChangeParentControlConnector(AppStore *store, std::shared_ptr<StartActions> actions,
                                 Navigator *navigator, QObject *parent = nullptr);
    QString title() const override;
    QString setUpTitle() const override;
    QString repeatTitle() const override;
    QString successMessage() const override;
    QString errorMessage() const override;
    void setCode(const QString &code) override;
};

} // namespace vx
