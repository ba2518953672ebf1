/*
 * Starts services once their dependencies have instances and passes the outcome to those who wait.
 * Registering stores an entry and scans for factories that are due; a factory's end comes back
 * through onReady or onFailed, which scan again, so readiness and failure both spread along the
 * dependencies. A null `instance` means not ready, a non-empty `error` means failed, and `started`
 * keeps the scan away from an entry. The state has no lock, so the calls belong on one thread.
 */
#include "modules/service_registry.h"

#include <QDebug>

namespace vx {

ServiceRegistry &ServiceRegistry::instance()
{
    static ServiceRegistry registry;
    return registry;
}

void ServiceRegistry::registerEntry(std::type_index type, QString name, Factory factory,
                                    std::vector<std::type_index> dependencies, SourceOf source)
{
    if (_entries.count(type))
        throw StateError(QStringLiteral("Service registered twice: ") + name);
    Entry entry;
    entry.name = std::move(name);
    entry.factory = std::move(factory);
    entry.dependencies = std::move(dependencies);
    entry.source = source;
    _entries.emplace(type, std::move(entry));
    _order.push_back(type);
    // Dependencies may be registered after their dependents: a missing one just means "not due
    // yet". After close this call fails the new entry instead.
    startDueFactories();
}

void ServiceRegistry::registerReady(std::type_index type, QString name, AnyPtr instance,
                                    SourceOf source)
{
    if (_entries.count(type))
        throw StateError(QStringLiteral("Service registered twice: ") + name);
    Entry entry;
    entry.name = std::move(name);
    entry.instance = std::move(instance);
    entry.source = source;
    // There is no factory to run, so the entry must count as started before any scan sees it.
    entry.started = true;
    entry.readyEvent->complete();
    // std::map keeps this reference valid even if closing the waits registers more services.
    const Entry &added = _entries.emplace(type, std::move(entry)).first->second;
    _order.push_back(type);
    closeWaitsOf(added);
    startDueFactories();
}

ServiceRegistry::AnyPtr ServiceRegistry::getAny(std::type_index type) const
{
    auto it = _entries.find(type);
    if (it == _entries.end())
        throw ServiceUnavailableException(QStringLiteral("Service not registered: ")
                                          + QString::fromLatin1(type.name()));
    // A service still starting and one that failed both end here; failureAny tells them apart.
    if (!it->second.instance)
        throw ServiceUnavailableException(QStringLiteral("Service not ready: ") + it->second.name);
    return it->second.instance;
}

bool ServiceRegistry::isReadyAny(std::type_index type) const
{
    auto it = _entries.find(type);
    return it != _entries.end() && it->second.instance != nullptr;
}

std::exception_ptr ServiceRegistry::failureAny(std::type_index type) const
{
    auto it = _entries.find(type);
    return it == _entries.end() ? nullptr : it->second.failure;
}

QCoro::Task<ServiceRegistry::AnyPtr> ServiceRegistry::readyAny(std::type_index type)
{
    auto it = _entries.find(type);
    if (it == _entries.end())
        throw ServiceUnavailableException(QStringLiteral("Service not registered: ")
                                          + QString::fromLatin1(type.name()));
    // The shared copy keeps the event alive during the wait, even when retryFailed puts a new one
    // into the entry.
    auto event = it->second.readyEvent;
    co_await *event;
    // Looked up anew, since the iterator from before the wait may no longer be valid.
    co_return getAny(type);
}

// Waits in order of registration, so a failure shows only after the services registered earlier
// are ready.
QCoro::Task<> ServiceRegistry::allReady()
{
    // Services registered while waiting are waited for as well.
    for (std::size_t i = 0; i < _order.size(); ++i) {
        auto event = _entries.at(_order[i]).readyEvent;
        co_await *event;
    }
}

void ServiceRegistry::startDueFactories()
{
    if (_closed) {
        failUnstarted();
        return;
    }
    // A copy, because starting or failing a service can come back here or register more, which
    // changes _order.
    for (auto type : std::vector(_order)) {
        Entry &entry = _entries.at(type);
        if (entry.started)
            continue;
        bool due = true;
        for (auto dep : entry.dependencies) {
            auto it = _entries.find(dep);
            if (it == _entries.end() || !it->second.instance) {
                // No break here: a later dependency may have failed. With one pending and the next
                // failed, the service must fail now rather than wait for the first.
                due = false;
            }
            if (it != _entries.end() && !it->second.error.isEmpty()) {
                onFailed(type,
                         QStringLiteral("dependency ") + it->second.name
                             + QStringLiteral(" failed"),
                         it->second.failure, _generation);
                due = false;
                break;
            }
        }
        if (due)
            startFactory(type, entry);
    }
}

void ServiceRegistry::startFactory(std::type_index type, Entry &entry)
{
    // Set before the factory runs: a QCoro task starts at once, and a factory that registers a
    // service causes a new scan, which would start this one again.
    entry.started = true;
    ++_running;
    const quint64 generation = _generation;
    // Runs detached; its outcome reaches the registry through onReady/onFailed.
    [](ServiceRegistry *self, Factory factory, std::type_index type,
       quint64 generation) -> QCoro::Task<> {
        AnyPtr instance;
        QString error;
        std::exception_ptr failure;
        try {
            instance = co_await factory();
            // A null instance would read as "not ready" for good, so it is turned into a failure.
            if (!instance)
                throw StateError(QStringLiteral("factory yielded nothing"));
        } catch (const Exception &e) {
            error = e.toString();
            failure = std::current_exception();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
            failure = std::current_exception();
        } catch (...) {
            error = QStringLiteral("unknown error");
            failure = std::current_exception();
        }
        // After a reset _running is back at 0, and an old factory lowering it would make it -1.
        if (generation != self->_generation)
            co_return;
        --self->_running;
        if (failure)
            self->onFailed(type, error, failure, generation);
        else
            self->onReady(type, std::move(instance), generation);
    }(this, entry.factory, type, generation);
}

void ServiceRegistry::onReady(std::type_index type, AnyPtr instance, quint64 generation)
{
    if (generation != _generation)
        return;
    Entry &entry = _entries.at(type);
    // The instance goes in before the event completes, since a resumed readyAny fetches it through
    // getAny.
    entry.instance = std::move(instance);
    entry.readyEvent->complete();
    // A factory that ends after the close: its waits close at once.
    closeWaitsOf(entry);
    startDueFactories();
}

void ServiceRegistry::onFailed(std::type_index type, const QString &error,
                               std::exception_ptr failure, quint64 generation)
{
    if (generation != _generation)
        return;
    Entry &entry = _entries.at(type);
    // The first failure stands. This also ends the recursion between this method and the scan.
    if (!entry.error.isEmpty())
        return;
    entry.started = true;
    entry.error = error;
    // Keeps the cause for failureAny, while waiters get a ServiceUnavailableException. If B
    // depends on a failed A, B's waiters read "Service B failed: dependency A failed", and
    // failureAny for B gives A's own exception.
    entry.failure = failure ? failure : std::make_exception_ptr(ServiceUnavailableException(error));
    if (_reporter)
        _reporter(entry.name, error);
    else
        qWarning().noquote() << "Service" << entry.name << "failed:" << error;
    entry.readyEvent->fail(std::make_exception_ptr(ServiceUnavailableException(
        QStringLiteral("Service ") + entry.name + QStringLiteral(" failed: ") + error)));
    // Dependents can never start now: fail them too.
    startDueFactories();
}

void ServiceRegistry::retryFailed()
{
    if (_closed)
        return;
    for (auto &item : _entries) {
        Entry &entry = item.second;
        if (entry.error.isEmpty())
            continue;
        // Those that waited for the failed service have had their failure; new waits wait anew.
        entry.started = false;
        entry.error.clear();
        entry.failure = nullptr;
        entry.readyEvent = std::make_shared<AsyncEvent>();
    }
    // Scans only after all failures are cleared; a dependency still holding its error would fail
    // its dependents again.
    startDueFactories();
}

void ServiceRegistry::close()
{
    if (_closed)
        return;
    // Set first, as closeWaitsOf does nothing while the registry is open.
    _closed = true;
    failUnstarted();
    // A copy: closing may reach the registry and register more.
    for (auto type : std::vector(_order)) {
        const auto it = _entries.find(type);
        if (it != _entries.end())
            closeWaitsOf(it->second);
    }
}

void ServiceRegistry::closeWaitsOf(const Entry &entry)
{
    if (!_closed || !entry.source || !entry.instance)
        return;
    // A copy: closing may replace registrations.
    const AnyPtr instance = entry.instance;
    // The local pointer keeps the service alive throughout the call.
    entry.source(instance)->closeWaits();
}

void ServiceRegistry::failUnstarted()
{
    for (auto &item : _entries) {
        Entry &entry = item.second;
        if (entry.started)
            continue;
        entry.started = true;
        entry.error = QStringLiteral("the program is ending");
        entry.failure = std::make_exception_ptr(
            ServiceUnavailableException(QStringLiteral("Service ") + entry.name
                                        + QStringLiteral(" not started: ") + entry.error));
        // Goes past onFailed, so the reporter hears nothing of it.
        entry.readyEvent->fail(entry.failure);
    }
}

void ServiceRegistry::reset()
{
    // Makes factories still running find an older number than the registry's, so their outcome is
    // dropped.
    ++_generation;
    _entries.clear();
    _order.clear();
    _reporter = nullptr;
    _running = 0;
    _closed = false;
}

} // namespace vx
