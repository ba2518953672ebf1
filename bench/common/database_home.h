#pragma once

// A HOME of its own with the program's loggers and databases, registered as the program
// registers them, and one store.
#include "db/db_provider.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "run_task.h"
#include "system/logger_factory.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace vx::bench {

struct DatabaseHome
{
    DatabaseHome()
    {
        qputenv("HOME", QFile::encodeName(home.path()));
        loggers = LoggerFactory::create(home.path());
        ServiceRegistry::instance().registerSingleton(loggers);
        provider = run(DBProvider::init());
        ServiceRegistry::instance().registerSingleton(provider);
        store = std::make_shared<AppStore>(loggers->getLogger(Module::STATE));
    }
    ~DatabaseHome()
    {
        store.reset();
        ServiceRegistry::instance().reset();
    }
    DatabaseHome(const DatabaseHome &) = delete;
    DatabaseHome &operator=(const DatabaseHome &) = delete;

    QTemporaryDir home;
    std::shared_ptr<LoggerFactory> loggers;
    std::shared_ptr<DBProvider> provider;
    std::shared_ptr<AppStore> store;
};

} // namespace vx::bench
