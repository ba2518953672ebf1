#pragma once

#include "actions/startup/startup_hooks.h"

#include <memory>

namespace vx {

class MessageProcessorFactory;
class WSConnectProvider;

// The start-up's realtime steps over the message processor factory and its connection.
class RealtimeStartupHooks : public StartupHooks
{
public:
    RealtimeStartupHooks(std::shared_ptr<MessageProcessorFactory> factory,
                         std::shared_ptr<WSConnectProvider> connection);

    // The registry's factory: over the registered connection and, once it is ready, the
    // registered message processor factory (its failure fails the hooks).
    static QCoro::Task<std::shared_ptr<StartupHooks>> create();

    void initMessageProcessors() override;
    QCoro::Task<> startCommunication() override;
    QCoro::Task<> stopCommunication() override;

private:
    std::shared_ptr<MessageProcessorFactory> _factory;
    std::shared_ptr<WSConnectProvider> _connection;
};

} // namespace vx
