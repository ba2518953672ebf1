#pragma once

#include <QString>

#include <exception>

namespace vx {

// What the window that stands in for the main window says when the databases cannot be opened.
struct DatabaseErrorReport
{
    // What happened, in one line.
    QString title;
    // What it means for the data and what can be done.
    QString details;
    // Where the file is (and the copy taken before an upgrade), one line each.
    QString location;
    // The failure lies in the database files themselves: putting them aside and starting with
    // new ones (to restore a backup or to register anew) is a way on.
    bool canStartAnew = false;
};

// The report for the failure of the database service. `directory`: the data directory, named
// when the failure names no file.
DatabaseErrorReport describeDatabaseFailure(const std::exception_ptr &failure,
                                            const QString &directory);

} // namespace vx
