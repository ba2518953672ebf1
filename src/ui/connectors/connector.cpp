/*
 * Runs the publishing path that connectors share: a first build, a state change or a rebuild goes
 * through publish(), which asks the virtual compute() and signals only when that returns true.
 */
#include "ui/connectors/connector.h"

#include "system/logger.h"

namespace vx {

ConnectorBase::ConnectorBase(AppStore *store, QObject *parent)
    : QObject(parent)
    , _store(store)
{
}

ConnectorBase::~ConnectorBase() = default;

void ConnectorBase::connectToStore()
{
    publish(true);
    // Connected with `this` as context, so the connection ends with the connector.
    if (_store)
        connect(_store, &AppStore::stateChanged, this, [this] { publish(false); });
}

void ConnectorBase::rebuild()
{
    publish(true);
}

void ConnectorBase::publish(bool force)
{
    if (!compute(force))
        return;
    ++_publications;
    Q_EMIT viewModelChanged();
}

void ConnectorBase::logFailure(const std::exception &error) const
{
    if (_store)
        _store->logger().e(QStringLiteral("A view model could not be built in %1")
                               .arg(QString::fromLatin1(metaObject()->className())),
                           error);
}

} // namespace vx
