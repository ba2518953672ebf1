/*
 * Feeds describeDatabaseFailure one exception of each kind it is expected to tell apart and checks
 * the report it makes: title, details, location and whether starting anew is offered. The
 * exceptions are built by hand and passed as exception_ptr, so no database is opened or broken.
 * Failures that carry a file's path are reported with that file, while the others fall back to the
 * folder given as the second argument.
 */
#include "app/database_error.h"
#include "db/db_provider.h"
#include "system/caches_locator.h"
#include "test_util.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(DatabaseErrorReport, SaysWhatHappenedAndWhere)
{
    // Nothing is read from these paths; they only have to come back unchanged in the location
    // text.
    const QString dir = QStringLiteral("/home/a/Vantrelux");
    const QString main = dir + QStringLiteral("/vantrelux_database.db");
    struct Case
    {
        const char *name;
        // An exception_ptr keeps the thrown type, so failures of different classes fit in one
        // table and can still be told apart by whoever rethrows them.
        std::exception_ptr failure;
        QString title;
        QString details; // a part of the details
        QString location;
        // Only a failure of the files themselves offers to put them aside.
        bool canStartAnew;
    };
    // The braces hold the path, the version found and the version supported, then, where given,
    // the backup's path and the cause. So { main, 14, 12 } must read as newer and { main, -3, 12 }
    // as invalid. A backup path adds a second line to the location; an empty one, as in the failed
    // creation, adds none.
    const Case cases[] = {
        { "newer",
          std::make_exception_ptr(DatabaseVersionException(QStringLiteral("m"), { main, 14, 12 })),
          QStringLiteral("The local database comes from a newer version of Vantrelux"),
          QStringLiteral("Its schema version is 14; this version knows versions up to 12. "
                         "Install the newer version to use it. The file has not been changed."),
          QStringLiteral("File: ") + main, true },
        { "invalid",
          std::make_exception_ptr(DatabaseVersionException(QStringLiteral("m"), { main, -3, 12 })),
          QStringLiteral("The local database has an unknown format"),
          QStringLiteral("Its schema version -3 is not valid"), QStringLiteral("File: ") + main,
          true },
        { "failed upgrade",
          std::make_exception_ptr(DatabaseUpgradeException(
              QStringLiteral("m"),
              { main, 9, 12, main + QStringLiteral(".v9.bak"), QStringLiteral("disk I/O error") })),
          QStringLiteral("The local database could not be upgraded"),
          QStringLiteral("Upgrading it from version 9 to 12 failed: disk I/O error\nThe file has "
                         "not been changed."),
          QStringLiteral("File: ") + main + QStringLiteral("\nCopy taken before the upgrade: ")
              + main + QStringLiteral(".v9.bak"),
          true },
        { "failed creation",
          std::make_exception_ptr(DatabaseUpgradeException(
              QStringLiteral("m"), { main, 0, 12, {}, QStringLiteral("disk full") })),
          QStringLiteral("The local database could not be upgraded"),
          QStringLiteral("failed: disk full"), QStringLiteral("File: ") + main, true },
        { "not a database",
          std::make_exception_ptr(DatabaseDamagedException(
              QStringLiteral("m"), 26,
              { main, 0, 12, {}, QStringLiteral("file is not a database") })),
          QStringLiteral("The local database is damaged"),
          QStringLiteral("It cannot be read as a database: file is not a database"),
          QStringLiteral("File: ") + main, true },
        { "locked",
          std::make_exception_ptr(DatabaseException(QStringLiteral("database is locked"), 5)),
          QStringLiteral("The local database could not be opened"),
          QStringLiteral("DatabaseException: database is locked"), QStringLiteral("Folder: ") + dir,
          false },
        { "no data directory", std::make_exception_ptr(LocatorException(QStringLiteral("no home"))),
          QStringLiteral("Vantrelux could not open its local data"),
          QStringLiteral("LocatorException: no home"), QStringLiteral("Folder: ") + dir, false },
    };
    for (const Case &c : cases) {
        // The expectations below do not stop the loop, so the trace is what tells which row a
        // failure belongs to.
        SCOPED_TRACE(c.name);
        const DatabaseErrorReport report = describeDatabaseFailure(c.failure, dir);
        EXPECT_EQ(report.title, c.title);
        // Only a part is compared, which lets a row such as the failed creation pin down the cause
        // without the wording before it.
        EXPECT_TRUE(report.details.contains(c.details)) << report.details.toStdString();
        EXPECT_EQ(report.location, c.location);
        EXPECT_EQ(report.canStartAnew, c.canStartAnew);
    }
}

} // namespace
} // namespace vx
