/*
 * Carries the start-up's realtime steps out on two shared services: create() awaits the factory,
 * looks up the connection and passes both to the constructor, which throws when either is null.
 */
#include "ws/realtime_startup_hooks.h"

#include "modules/service_registry.h"
#include "ws/processors/message_processor_factory.h"
#include "ws/ws_connect_provider.h"

namespace vx {

RealtimeStartupHooks::RealtimeStartupHooks(std::shared_ptr<MessageProcessorFactory> factory,
                                           std::shared_ptr<WSConnectProvider> connection)
    : _factory(std::move(factory))
    , _connection(std::move(connection))
{
    // Tests the members, as the parameters were moved from and are null by now.
    if (!_factory || !_connection)
        throw StateError(QStringLiteral("The realtime start-up needs its factory and connection"));
}

QCoro::Task<std::shared_ptr<StartupHooks>> RealtimeStartupHooks::create()
{
    auto &registry = ServiceRegistry::instance();
    std::shared_ptr<MessageProcessorFactory> factory
        = co_await registry.ready<MessageProcessorFactory>();
    // The connection is looked up only after the wait for the factory has ended.
    co_return std::make_shared<RealtimeStartupHooks>(std::move(factory),
                                                     registry.get<WSConnectProvider>());
}

void RealtimeStartupHooks::initMessageProcessors()
{
    _factory->init();
}

QCoro::Task<> RealtimeStartupHooks::startCommunication()
{
    co_await _factory->communicate();
}

QCoro::Task<> RealtimeStartupHooks::stopCommunication()
{
    // Comes before the status change, and the task completes only once that change has.
    _connection->disconnect();
    // Persons show offline; a new start is tried after the connection's delay.
    co_await _connection->setConnectionStatus(ConnectionStatus::DISCONNECTED, false);
}

} // namespace vx
