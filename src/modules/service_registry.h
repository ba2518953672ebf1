#pragma once

#include "modules/wait_source.h"
#include "utils/async_event.h"
#include "utils/exception.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace vx {

VX_DECLARE_EXCEPTION(ServiceUnavailableException, Exception)

// Long-lived services as single instances looked up by type. An asynchronous registration has a
// factory and a list of dependencies; the factory runs once, as soon as every dependency is ready.
// A factory that fails is reported, and every service that depends on it, and the readiness of all
// services, fails with it instead of waiting for ever.
class ServiceRegistry
{
public:
    using AnyPtr = std::shared_ptr<void>;
    using Factory = std::function<QCoro::Task<AnyPtr>()>;
    using FailureReporter = std::function<void(const QString &service, const QString &error)>;

    static ServiceRegistry &instance();

    // Asynchronous single instance of T, created by `factory` once `Deps...` are all ready.
    template<typename T, typename... Deps>
    void registerSingletonAsync(std::function<QCoro::Task<std::shared_ptr<T>>()> factory,
                                QString name = {})
    {
        registerEntry(
            typeid(T), name.isEmpty() ? QString::fromLatin1(typeid(T).name()) : name,
            [factory = std::move(factory)] { return erase<T>(factory); },
            { std::type_index(typeid(Deps))... }, sourceOf<T>());
    }

    // An instance that is ready at once.
    template<typename T> void registerSingleton(std::shared_ptr<T> instance, QString name = {})
    {
        registerReady(typeid(T), name.isEmpty() ? QString::fromLatin1(typeid(T).name()) : name,
                      std::static_pointer_cast<void>(std::move(instance)), sourceOf<T>());
    }

    // The instance of T; throws ServiceUnavailableException when T is not ready.
    template<typename T> std::shared_ptr<T> get() const
    {
        return std::static_pointer_cast<T>(getAny(typeid(T)));
    }
    template<typename T> bool isReady() const { return isReadyAny(typeid(T)); }
    // Why T failed: the exception its factory threw (or the failure of a dependency); none while
    // T has not failed.
    template<typename T> std::exception_ptr failureOf() const { return failureAny(typeid(T)); }
    template<typename T> bool isRegistered() const { return _entries.count(typeid(T)) > 0; }

    // Completes when T is ready (then yields it); throws when T or a dependency failed.
    template<typename T> QCoro::Task<std::shared_ptr<T>> ready()
    {
        AnyPtr any = co_await readyAny(typeid(T));
        co_return std::static_pointer_cast<T>(any);
    }
    // Completes when every registered service is ready; throws when one failed.
    QCoro::Task<> allReady();

    void setFailureReporter(FailureReporter reporter) { _reporter = std::move(reporter); }
    // The program is ending: no factory starts any more and waiting for a service that has not
    // started fails at once (unreported). Factories already running finish. Every service that
    // is a WaitSource closes its waits, now or as soon as it is ready.
    void close();
    // Starts every service that failed (and so every one that failed with it) again, as if it
    // had just been registered: for a start that can go on once the cause is gone (database
    // files put aside). Nothing once the registry is closed.
    void retryFailed();
    // Whether a factory has started and not yet ended.
    bool hasRunningFactories() const { return _running > 0; }
    // Forgets every registration (tests only; running factories finish into the void).
    void reset();

private:
    using SourceOf = WaitSource *(*)(const AnyPtr &);

    template<typename T> static SourceOf sourceOf()
    {
        if constexpr (std::is_base_of_v<WaitSource, T>)
            return [](const AnyPtr &instance) -> WaitSource * {
                return static_cast<T *>(instance.get());
            };
        else
            return nullptr;
    }

    template<typename T>
    static QCoro::Task<AnyPtr> erase(std::function<QCoro::Task<std::shared_ptr<T>>()> factory)
    {
        co_return std::static_pointer_cast<void>(co_await factory());
    }

    struct Entry
    {
        QString name;
        Factory factory;
        std::vector<std::type_index> dependencies;
        AnyPtr instance;
        bool started = false;
        QString error;
        std::exception_ptr failure;
        std::shared_ptr<AsyncEvent> readyEvent = std::make_shared<AsyncEvent>();
        // The instance as a WaitSource, when its type is one.
        SourceOf source = nullptr;
    };

    void registerEntry(std::type_index type, QString name, Factory factory,
                       std::vector<std::type_index> dependencies, SourceOf source);
    void registerReady(std::type_index type, QString name, AnyPtr instance, SourceOf source);
    // Closes the waits of the entry's instance once the registry is closed.
    void closeWaitsOf(const Entry &entry);
    AnyPtr getAny(std::type_index type) const;
    bool isReadyAny(std::type_index type) const;
    std::exception_ptr failureAny(std::type_index type) const;
    QCoro::Task<AnyPtr> readyAny(std::type_index type);
    void startDueFactories();
    void failUnstarted();
    void startFactory(std::type_index type, Entry &entry);
    void onReady(std::type_index type, AnyPtr instance, quint64 generation);
    void onFailed(std::type_index type, const QString &error, std::exception_ptr failure,
                  quint64 generation);

    std::map<std::type_index, Entry> _entries;
    std::vector<std::type_index> _order;
    FailureReporter _reporter;
    quint64 _generation = 0;
    int _running = 0;
    bool _closed = false;
};

} // namespace vx
