#pragma once

#include "utils/exception.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace vx {

VX_DECLARE_EXCEPTION(FileSystemException, Exception)

// Files put into directories that may not exist yet. Every failure of the file system (a missing
// source, a target that cannot be written) throws FileSystemException.

// The directory that holds the file path `path`, created with its missing parents when needed.
QCoro::Task<QString> prepareDirectory(QString path);

// Copies `file` to `target`, after prepareDirectory of the target; a file at the target is
// replaced only once the whole copy is written, so a failed copy leaves it as it was. The copy
// runs off the event loop. Gives the target.
QCoro::Task<QString> copy(QString file, QString target);

// Renames `file` to `target`, after prepareDirectory of the target. It never replaces another
// file: an existing target is a failure. Gives the target.
QCoro::Task<QString> move(QString file, QString target);

} // namespace vx
