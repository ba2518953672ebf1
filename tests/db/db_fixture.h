/*
 * Gives database tests a temporary home, registered loggers and, after open(), a live provider,
 * along with helpers that run SQL and read the log. A derived fixture calls SetUp() before open(),
 * because SetUp() empties the service registry. The query helpers go through the stored provider
 * and therefore need open() first.
 */
#pragma once

#include "db/db_provider.h"
#include "modules/service_registry.h"
#include "system/logger_factory.h"
#include "test_util.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace vx::test {

// A temporary HOME with the loggers registered; open() creates the databases in
// HOME/Vantrelux and registers the provider.
class DbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ServiceRegistry::instance().reset();
        _loggers = LoggerFactory::create(_home.path());
        ServiceRegistry::instance().registerSingleton(_loggers);
    }
    void TearDown() override
    {
        // The registry gives up its references before the fixture drops the provider. The loggers
        // are still held by _loggers at that point and go only with the fixture.
        ServiceRegistry::instance().reset();
        _provider.reset();
    }

    std::shared_ptr<DBProvider> open()
    {
        _provider = await(DBProvider::init());
        ServiceRegistry::instance().registerSingleton(_provider);
        return _provider;
    }

    QString dataDir() const { return _home.path() + QStringLiteral("/Vantrelux"); }
    QString mainPath() const { return dataDir() + QStringLiteral("/vantrelux_database.db"); }
    QString tempPath() const { return dataDir() + QStringLiteral("/vantrelux_temp.db"); }

    // Everything the DB logger has written so far.
    QString dbLog() const
    {
        QFile file(_loggers->getLogger(Module::DB)->filePath());
        // A log that cannot be opened reads as empty text, so a check for an expected entry fails
        // instead of crashing.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Runs SQL on the main database through the worker.
    std::vector<ColumnMap> mainQuery(QString sql, std::vector<ColumnValue> params = {})
    {
        return await(
            _provider->run<std::vector<ColumnMap>>(DbKind::Main, [sql, params](Database &db) {
                return db.query({ sql, params });
            }));
    }
    std::vector<ColumnMap> tempQuery(QString sql, std::vector<ColumnValue> params = {})
    {
        return await(
            _provider->run<std::vector<ColumnMap>>(DbKind::Temp, [sql, params](Database &db) {
                return db.query({ sql, params });
            }));
    }

    TempHome _home;
    std::shared_ptr<LoggerFactory> _loggers;
    std::shared_ptr<DBProvider> _provider;
};

} // namespace vx::test
