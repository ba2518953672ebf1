// The loop shared by the program drivers of the end-to-end tests: the program's own start-up (its
// services and its window on the platform of the environment), then `step` with the store every
// 20 ms once the store is ready, until `step` ends the run with QCoreApplication::exit and
// gives true. A run
// that takes longer than `limit` prints {"error": "timed out"} and ends with exit code 1.
#pragma once

#include "app/app.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "system/deployment_config.h"

#include <QGuiApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <functional>

namespace vx::test {

inline int runProgramDriver(std::chrono::milliseconds limit, std::function<bool(AppStore &)> step)
{
    DeploymentConfig::setCurrent(DeploymentConfig::fromEnvironment(QCoreApplication::arguments()));
    StartupSequence startup;
    startup.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&poll, &step] {
        auto &registry = ServiceRegistry::instance();
        if (registry.isReady<AppStore>() && step(*registry.get<AppStore>()))
            poll.stop();
    });
    poll.start(20);
    QTimer::singleShot(limit, &poll, [] {
        std::fputs("{\"error\": \"timed out\"}\n", stdout);
        QCoreApplication::exit(1);
    });
    const int code = QGuiApplication::exec();
    finishStartup(startup);
    ServiceRegistry::instance().reset();
    return code;
}

} // namespace vx::test
