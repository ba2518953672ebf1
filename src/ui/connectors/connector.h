#pragma once

#include "redux/state/app_state.h"
#include "redux/store.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <optional>

namespace vx {

// Binds one screen to the store. On every change of the state the connector builds the screen's
// view model afresh and publishes it (`viewModelChanged`) only when it differs from the last one,
// so a screen is redrawn only for what it shows. A view model is a value type whose `operator==`
// names what counts; the screen calls the connector's invokable methods, which dispatch actions.
// Every screen's object is one: the screen factory makes it, and the screen declares it as a
// typed `required property <Class> connector`, so qmllint checks what the screen reads of it.
class ConnectorBase : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
public:
    explicit ConnectorBase(AppStore *store, QObject *parent = nullptr);
    ~ConnectorBase() override;

    AppStore *store() const { return _store; }
    // Times a view model was published, the first one included.
    int publications() const { return _publications; }

    // The parent screen built the connector again: publishes a fresh view model even when it
    // equals the last one.
    Q_INVOKABLE void rebuild();

Q_SIGNALS:
    void viewModelChanged();

protected:
    // Call at the end of the derived constructor: builds the first view model and follows the
    // store from then on.
    void connectToStore();
    // A source other than the store changed (a service the connector follows): builds the view
    // model again and publishes it when it differs.
    void sourceChanged() { publish(false); }
    // Builds the view model from the store's state; true when it differs from the last one.
    virtual bool compute(bool force) = 0;
    void logFailure(const std::exception &error) const;

private:
    void publish(bool force);

    QPointer<AppStore> _store;
    int _publications = 0;
};

// The view-model half of a connector: `ViewModel factory(const AppState &) const` in the
// derived class builds it. A connector names it as its base by `VX_CONNECTOR(ViewModel)`.
template<typename ViewModel> class Connector : public ConnectorBase
{
public:
    using ConnectorBase::ConnectorBase;

    const ViewModel &viewModel() const { return _viewModel; }

protected:
    virtual ViewModel factory(const AppState &state) const = 0;

    bool compute(bool force) override
    {
        if (!store())
            return false;
        // A view model that cannot be built keeps the last one on screen.
        try {
            ViewModel next = factory(store()->state());
            if (!force && _built && next == _viewModel)
                return false;
            _viewModel = std::move(next);
            _built = true;
            return true;
        } catch (const std::exception &e) {
            logFailure(e);
            return false;
        }
    }

private:
    ViewModel _viewModel {};
    bool _built = false;
};

} // namespace vx

// The base of a connector with its view model: `class XConnector : public
// VX_CONNECTOR(XViewModel)`. The template adds no meta-object of its own, so moc is shown the
// meta-object base it really has: Qt 6.4's type registrar resolves no template base, and a QML
// type whose base it cannot resolve loses every inherited member for qmllint. For the same
// reason a connector derived from another names it with its namespace (`public
// vx::SplashConnector`); the QML check reports a type whose base went missing.
#ifdef Q_MOC_RUN
#define VX_CONNECTOR(ViewModel) vx::ConnectorBase
#else
#define VX_CONNECTOR(ViewModel) vx::Connector<ViewModel>
#endif
