#include "app/database_error.h"

#include "db/db_provider.h"

namespace vx {

namespace {

QString fileLines(const DatabaseFileFailure &file)
{
    QString lines = QStringLiteral("File: ") + file.path;
    if (!file.copyPath.isEmpty())
        lines += QStringLiteral("\nCopy taken before the upgrade: ") + file.copyPath;
    return lines;
}

} // namespace

DatabaseErrorReport describeDatabaseFailure(const std::exception_ptr &failure,
                                            const QString &directory)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const DatabaseVersionException &e) {
        const DatabaseFileFailure &file = e.file();
        if (file.fileVersion < 0) {
            return { QStringLiteral("The local database has an unknown format"),
                     QStringLiteral("Its schema version %1 is not valid, so Vantrelux cannot use "
                                    "it. The file has not been changed.")
                         .arg(file.fileVersion),
                     fileLines(file), true };
        }
        return { QStringLiteral("The local database comes from a newer version of Vantrelux"),
                 QStringLiteral("Its schema version is %1; this version knows versions up to %2. "
                                "Install the newer version to use it. The file has not been "
                                "changed.")
                     .arg(file.fileVersion)
                     .arg(file.knownVersion),
                 fileLines(file), true };
    } catch (const DatabaseUpgradeException &e) {
        const DatabaseFileFailure &file = e.file();
        return { QStringLiteral("The local database could not be upgraded"),
                 QStringLiteral("Upgrading it from version %1 to %2 failed: %3\nThe file has "
                                "not been changed.")
                     .arg(file.fileVersion)
                     .arg(file.knownVersion)
                     .arg(file.reason),
                 fileLines(file), true };
    } catch (const DatabaseDamagedException &e) {
        const DatabaseFileFailure &file = e.file();
        return { QStringLiteral("The local database is damaged"),
                 QStringLiteral("It cannot be read as a database: %1\nThe file has not been "
                                "changed.")
                     .arg(file.reason),
                 fileLines(file), true };
    } catch (const DatabaseException &e) {
        return { QStringLiteral("The local database could not be opened"), e.toString(),
                 QStringLiteral("Folder: ") + directory };
    } catch (const Exception &e) {
        // The data directory or the logs in it.
        return { QStringLiteral("Vantrelux could not open its local data"), e.toString(),
                 QStringLiteral("Folder: ") + directory };
    } catch (const std::exception &e) {
        return { QStringLiteral("Vantrelux could not open its local data"),
                 QString::fromUtf8(e.what()), QStringLiteral("Folder: ") + directory };
    } catch (...) {
    }
    return { QStringLiteral("Vantrelux could not open its local data"),
             QStringLiteral("Unknown error."), QStringLiteral("Folder: ") + directory };
}

} // namespace vx
