#pragma once

#include "modules/module.h"
#include "system/logger.h"
#include "utils/exception.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace vx {

VX_DECLARE_EXCEPTION(LogFileException, Exception)

// Hands out one file logger per module. Files lie in base/"logs", named "<os>_<MODULE>.log";
// the previous run's "logs" become "logs_dump" when the factory starts. Only records at or above
// the global level (error from the start) are written. See logger.h for what may be logged.
//
// Thread-safe: getLogger may be called from any thread.
class LoggerFactory
{
public:
    // The registry's factory: the base directory is the application data directory
    // (CachesLocator::findOrCreateAppData). Fails with LocatorException or LogFileException.
    static QCoro::Task<std::shared_ptr<LoggerFactory>> init();
    // The same start steps on a given base directory, synchronously: sets the global level to
    // error and moves base/"logs" to base/"logs_dump" (replacing it). Fails with LogFileException.
    static std::shared_ptr<LoggerFactory> create(QString baseDirectory);

    // A factory over `baseDirectory` without the start steps.
    explicit LoggerFactory(QString baseDirectory);

    // The logger of `module`, made on the first request and kept; never null.
    std::shared_ptr<Logger> getLogger(Module module = Module::COMMON);

    // Joins the non-empty files of base/"logs_dump", each behind a line "=== <name> ===", into
    // base/"logs_dump"/"total.log" and gives its path; none when the directory is absent or every
    // file is empty. Fails with LogFileException.
    QCoro::Task<std::optional<QString>> getLogsDump();
    // Deletes base/"logs_dump" with everything in it. Fails with LogFileException.
    void cleanLogsDump();

    const QString &baseDirectory() const { return _baseDirectory; }
    QString logsDirectory() const;
    QString logsDumpDirectory() const;

private:
    QString _getOutputFile(Module module) const;

    QString _baseDirectory;
    std::mutex _mutex;
    std::map<Module, std::shared_ptr<Logger>> _loggers;
    std::optional<qint64> _startMs;
};

} // namespace vx
