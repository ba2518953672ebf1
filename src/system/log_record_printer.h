#pragma once

#include "system/log_level.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// One record as the printer draws it; the logger has already rendered and cut its parts.
struct LogRecord
{
    LogLevel level = LogLevel::error;
    QString message;
    // The error object's text form; none when the record carries no error.
    std::optional<QString> error;
    // Frames to show, innermost first, without their own numbers.
    QStringList stack;
    // Wall-clock time of the record, shown as local time.
    QDateTime time;
    // Microseconds since the first logger was created.
    qint64 elapsedUs = 0;
};

// The boxed form of a record: UTF-8 lines, each ending in LF and coloured with ANSI 256-colour
// codes of the level.
QByteArray formatLogRecord(const LogRecord &record);

// "H:MM:SS.uuuuuu", hours not padded, e.g. "0:02:13.004518".
QString formatElapsed(qint64 elapsedUs);

} // namespace vx
