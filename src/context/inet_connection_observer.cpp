/*
 * Turns the connectivity source's `changed` signals into runs of the subscribed handlers.
 * `updateConnectionStatus` records the kind and picks its handler map, `execHandlers` copies that
 * map onto the queue, and the `drain` coroutine awaits the handlers one by one. The queue and its
 * `running` flag are the state shared between these steps; neither has a lock, so changes have to
 * arrive on one thread.
 */
#include "context/inet_connection_observer.h"

#include "modules/service_registry.h"
#include "system/logger.h"
#include "system/logger_factory.h"

namespace vx {

QCoro::Task<> ConnectivityHandler::operator()() const
{
    if (_async)
        co_await _async();
    else if (_sync)
        _sync();
}

// One task per change: the kind and a copy of the handlers it runs.
struct InetConnectionObserver::Queue
{
    struct Task
    {
        ConnectivityKind kind;
        HandlerMap handlers;
    };
    std::deque<Task> tasks;
    bool running = false;
    std::shared_ptr<Logger> logger;
};

InetConnectionObserver::InetConnectionObserver(std::unique_ptr<ConnectivitySource> source,
                                               std::shared_ptr<Logger> logger)
    : _source(std::move(source))
    , _logger(std::move(logger))
    , _queue(std::make_shared<Queue>())
{
    // `drain` is static and may log after the observer is gone, so the queue carries its own
    // logger.
    _queue->logger = _logger;
    connect(_source.get(), &ConnectivitySource::changed, this,
            &InetConnectionObserver::updateConnectionStatus);
}

InetConnectionObserver::~InetConnectionObserver()
{
    // Changes not yet started are dropped; a running handler finishes on its own.
    _queue->tasks.clear();
}

QCoro::Task<std::shared_ptr<InetConnectionObserver>> InetConnectionObserver::init()
{
    auto logger = ServiceRegistry::instance().get<LoggerFactory>()->getLogger(Module::COMMON);
    co_return std::make_shared<InetConnectionObserver>(makeConnectivitySource(logger), logger);
}

void InetConnectionObserver::subscribe(ConnectivityHandler onNone, Handlers others)
{
    // An absent handler leaves its map untouched: a second `subscribe` with only `onNone` replaces
    // that one and keeps the earlier Wi-Fi handler.
    const auto keep = [](HandlerMap &map, ConnectivityHandler handler) {
        if (handler)
            map[kHandlerKey] = std::move(handler);
    };
    keep(_noneHandlers, std::move(onNone));
    keep(_ethernetHandlers, std::move(others.onEthernet));
    keep(_mobileHandlers, std::move(others.onMobile));
    keep(_wifiHandlers, std::move(others.onWifi));
}

InetConnectionObserver::HandlerMap *InetConnectionObserver::handlersOf(ConnectivityKind kind)
{
    switch (kind) {
    case ConnectivityKind::wifi:
        return &_wifiHandlers;
    case ConnectivityKind::ethernet:
        return &_ethernetHandlers;
    case ConnectivityKind::mobile:
        return &_mobileHandlers;
    case ConnectivityKind::none:
        return &_noneHandlers;
    // These kinds are still logged and stored as the last kind; the null result only keeps them
    // out of the queue.
    case ConnectivityKind::bluetooth:
    case ConnectivityKind::vpn:
    case ConnectivityKind::other:
        break;
    }
    return nullptr;
}

void InetConnectionObserver::updateConnectionStatus(ConnectivityKind kind)
{
    _lastKind = kind;
    _logger->i(QStringLiteral("Connectivity ") + enumText(kind));
    if (const HandlerMap *handlers = handlersOf(kind))
        execHandlers(kind, *handlers);
}

void InetConnectionObserver::execHandlers(ConnectivityKind kind, const HandlerMap &handlers)
{
    if (handlers.empty())
        return;
    // The task owns a copy of the map, so a `subscribe` made while it waits affects later changes
    // only.
    _queue->tasks.push_back({ kind, handlers });
    // A drain already under way picks the new task up in its loop; a second one would interleave
    // the handlers of two changes.
    if (!_queue->running)
        drain(_queue);
}

QCoro::Task<> InetConnectionObserver::drain(std::shared_ptr<Queue> queue)
{
    queue->running = true;
    while (!queue->tasks.empty()) {
        // Taken out of the deque before the first await, because new changes and the destructor
        // can alter the deque while a handler is suspended.
        const Queue::Task task = std::move(queue->tasks.front());
        queue->tasks.pop_front();
        for (const auto &[key, handler] : task.handlers) {
            // A failing handler is logged; the others and the next changes still run.
            std::exception_ptr failure;
            try {
                co_await handler();
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                queue->logger->e(QStringLiteral("Connectivity handler ") + key
                                     + QStringLiteral(" of ") + enumText(task.kind)
                                     + QStringLiteral(" failed"),
                                 LogError(failure));
            }
        }
    }
    // Nothing suspends between finding the queue empty and this line, so no task can slip in and
    // be left waiting.
    queue->running = false;
}

} // namespace vx
