#pragma once

#include "modules/module.h"
#include "system/log_level.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <mutex>
#include <variant>

class QFile;

namespace vx {

// The message of a record: a text, or a JSON value. A JSON object or array is written indented
// by two blanks, a JSON string as its text, any other JSON value in its JSON form. JSON is only
// rendered when the record is written, so dropped records cost nothing.
class LogMessage
{
public:
    LogMessage(QString text)
        : _value(std::move(text))
    {
    }
    LogMessage(const char *text)
        : _value(QString::fromUtf8(text))
    {
    }
    // The JSON value must outlive the logging call (it is only borrowed).
    LogMessage(const nlohmann::json &json)
        : _value(&json)
    {
    }
    LogMessage(const nlohmann::ordered_json &json)
        : _value(&json)
    {
    }

    QString render() const;

private:
    std::variant<QString, const nlohmann::json *, const nlohmann::ordered_json *> _value;
};

// The error object of a record: its text form and, when it has one, the stack where it was made.
// A vx::Exception gives toString() and stackFrames(); another std::exception its type and what().
class LogError
{
public:
    // No error.
    LogError() = default;
    LogError(const std::exception &error);
    LogError(const std::exception_ptr &error);
    explicit LogError(QString text, QStringList frames = {});

    bool isSet() const { return _set; }
    const QString &text() const { return _text; }
    const QStringList &frames() const { return _frames; }

private:
    bool _set = false;
    QString _text;
    QStringList _frames;
};

// Decides whether a record is written: at or above the global level, and the module switched on.
class ReleaseFilter
{
public:
    explicit ReleaseFilter(Module module)
        : _module(module)
    {
    }
    bool shouldLog(LogLevel level) const;
    Module module() const { return _module; }
    // Every module is switched on.
    static bool isModuleEnabled(Module module);

private:
    Module _module;
};

// The file logger of one module: appends boxed records (see log_record_printer.h) to its file.
//
// Thread-safe: any thread may log; the records of one logger are appended whole and in the order
// of the calls. Logging never throws: a record that cannot be written is reported on the
// process's standard output and dropped.
//
// Callers must never log tokens, keys, passwords, access codes, message texts or the raw device
// id, neither in the message nor in the error texts they pass.
//
// Stack of a record: the explicit `stack` when given (first 10 frames); else the frames the
// error was made with, when it has any (first 10); else the first 3 frames of the caller.
class Logger
{
public:
    // Writes to `filePath` (created when missing; existing content stays). `startMs` is the
    // monotonic time (Clock::monotonicMs) from which records count their elapsed time.
    Logger(Module module, QString filePath, qint64 startMs);
    ~Logger();
    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

    void log(LogLevel level, const LogMessage &message, const LogError &error = {},
             const QStringList &stack = {}) noexcept;
    void v(const LogMessage &message, const LogError &error = {},
           const QStringList &stack = {}) noexcept;
    void d(const LogMessage &message, const LogError &error = {},
           const QStringList &stack = {}) noexcept;
    void i(const LogMessage &message, const LogError &error = {},
           const QStringList &stack = {}) noexcept;
    void w(const LogMessage &message, const LogError &error = {},
           const QStringList &stack = {}) noexcept;
    void e(const LogMessage &message, const LogError &error = {},
           const QStringList &stack = {}) noexcept;
    void f(const LogMessage &message, const LogError &error = {},
           const QStringList &stack = {}) noexcept;

    // Whether a record of this level would be written now; lets callers skip costly messages.
    bool isEnabled(LogLevel level) const { return _filter.shouldLog(level); }
    Module module() const { return _filter.module(); }
    const QString &filePath() const { return _path; }

    // The global minimum level of every logger; error unless changed.
    static void setGlobalLevel(LogLevel level);
    static LogLevel globalLevel();

private:
    void write(LogLevel level, const LogMessage &message, const LogError &error,
               const QStringList &stack, const QStringList &callerFrames) noexcept;
    bool ensureOpen();

    ReleaseFilter _filter;
    qint64 _startMs;
    QString _path;
    std::mutex _mutex;
    std::unique_ptr<QFile> _file;
};

} // namespace vx
