#include "redux/store_ref.h"

#include "modules/service_registry.h"
#include "redux/store.h"
#include "system/logger.h"
#include "system/logger_factory.h"

namespace vx {

namespace {

void logGone()
{
    // The store's own logger went with it; the factory may be gone too at the program's end.
    auto &registry = ServiceRegistry::instance();
    if (registry.isReady<LoggerFactory>())
        registry.get<LoggerFactory>()
            ->getLogger(Module::STATE)
            ->i(QStringLiteral("The store is gone: a late step ends"));
}

} // namespace

StoreRef::StoreRef(AppStore *store)
    : _store(store)
{
}

AppStore *StoreRef::lock() const
{
    if (!_store)
        logGone();
    return _store.data();
}

AppStore &StoreRef::operator*() const
{
    AppStore *store = lock();
    if (!store)
        throw StoreGoneError();
    return *store;
}

QCoro::Task<> whileStoreLives(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const StoreGoneError &) {
    }
}

} // namespace vx
