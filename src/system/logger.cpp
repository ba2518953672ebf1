/*
 * Turns a message, an optional error and a stack into one boxed record appended to a module's
 * file. Each logging entry point checks the shared global level and the module switch, gathers the
 * caller's frames if the call brought none, and hands everything to write(). Rendering and
 * formatting happen there before the mutex is taken, so the lock covers only work on the file. The
 * file is opened on construction, and a later record tries again if that failed or a failed write
 * closed it.
 */
#include "system/logger.h"

#include "system/log_record_printer.h"
#include "utils/clock.h"
#include "utils/exception.h"

#include <QFile>

#include <boost/core/demangle.hpp>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <typeinfo>

namespace vx {

namespace {

constexpr int kCallerFrames = 3;
constexpr int kTraceFrames = 10;

// Shared by every logger and read without a lock; relaxed order is enough because no other data is
// published through it.
std::atomic<int> g_level { static_cast<int>(LogLevel::error) };

template<typename Json> QString renderJson(const Json &json)
{
    if (json.is_string())
        return QString::fromStdString(json.template get<std::string>());
    // An object such as {"a":1} spreads over three lines, while indent -1 keeps a number or
    // boolean on one. The replace handler substitutes invalid UTF-8, where the default would
    // throw.
    const int indent = json.is_structured() ? 2 : -1;
    return QString::fromStdString(
        json.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace));
}

void reportFailure(const QString &path, const char *what)
{
    // Goes to standard output and not to a logger, so a failing file cannot set off further
    // records.
    std::fprintf(stdout, "Logger: cannot write a record to %s: %s\n",
                 path.toLocal8Bit().constData(), what);
    std::fflush(stdout);
}

QStringList firstFrames(const QStringList &frames, int count)
{
    return frames.mid(0, count);
}

} // namespace

QString LogMessage::render() const
{
    if (const auto *text = std::get_if<QString>(&_value))
        return *text;
    if (const auto *json = std::get_if<const nlohmann::json *>(&_value))
        return renderJson(**json);
    return renderJson(*std::get<const nlohmann::ordered_json *>(_value));
}

LogError::LogError(const std::exception &error)
    : _set(true)
{
    if (const auto *own = dynamic_cast<const Exception *>(&error)) {
        _text = own->toString();
        _frames = own->stackFrames();
    } else {
        // typeid on the reference gives the dynamic type, so a std::runtime_error holding "x"
        // becomes "std::runtime_error: x". _frames stays empty, which lets write() fall back to
        // the caller's frames.
        _text = QString::fromStdString(boost::core::demangle(typeid(error).name()))
            + QStringLiteral(": ") + QString::fromUtf8(error.what());
    }
}

LogError::LogError(const std::exception_ptr &error)
{
    if (!error)
        return;
    // The stored exception can only be examined by rethrowing it. A null pointer has already
    // returned with _set false, so its record shows no error.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        *this = LogError(e);
    } catch (...) {
        _set = true;
        _text = QStringLiteral("Unknown error");
    }
}

LogError::LogError(QString text, QStringList frames)
    : _set(true)
    , _text(std::move(text))
    , _frames(std::move(frames))
{
}

bool ReleaseFilter::shouldLog(LogLevel level) const
{
    return static_cast<int>(level) >= g_level.load(std::memory_order_relaxed)
        && isModuleEnabled(_module);
}

bool ReleaseFilter::isModuleEnabled(Module module)
{
    // Without a default branch, compilers can warn about an unlisted enumerator; a module not
    // listed here has its records dropped.
    switch (module) {
    case Module::COMMON:
    case Module::MESSAGE_PROCESSOR:
    case Module::HTTP:
    case Module::DB:
    case Module::STATE:
    case Module::CALLS:
    case Module::WS:
    case Module::SOUND:
        return true;
    }
    return false;
}

Logger::Logger(Module module, QString filePath, qint64 startMs)
    : _filter(module)
    , _startMs(startMs)
    , _path(filePath)
    , _file(std::make_unique<QFile>(filePath))
{
    std::lock_guard lock(_mutex);
    ensureOpen();
}

// Defined here, where QFile is complete: the header only forward-declares it, and unique_ptr needs
// the full type to delete it.
Logger::~Logger() = default;

void Logger::setGlobalLevel(LogLevel level)
{
    g_level.store(static_cast<int>(level), std::memory_order_relaxed);
}

LogLevel Logger::globalLevel()
{
    return static_cast<LogLevel>(g_level.load(std::memory_order_relaxed));
}

// Captured in each entry point itself, so that skipping one frame (the entry point) leaves the
// caller's frames.
#define VX_LOG_HERE(level)                                                                         \
    if (!isEnabled(level))                                                                         \
        return;                                                                                    \
    QStringList here;                                                                              \
    if (stack.isEmpty() && error.frames().isEmpty()) {                                             \
        try {                                                                                      \
            here = captureStackFrames(1, kCallerFrames);                                           \
        } catch (...) {                                                                            \
        }                                                                                          \
    }                                                                                              \
    write(level, message, error, stack, here)

// A disabled level returns before frames are captured or JSON is rendered. If the capture throws,
// the record is still written, only without caller frames.
void Logger::log(LogLevel level, const LogMessage &message, const LogError &error,
                 const QStringList &stack) noexcept
{
    VX_LOG_HERE(level);
}

void Logger::v(const LogMessage &message, const LogError &error, const QStringList &stack) noexcept
{
    VX_LOG_HERE(LogLevel::verbose);
}

void Logger::d(const LogMessage &message, const LogError &error, const QStringList &stack) noexcept
{
    VX_LOG_HERE(LogLevel::debug);
}

void Logger::i(const LogMessage &message, const LogError &error, const QStringList &stack) noexcept
{
    VX_LOG_HERE(LogLevel::info);
}

void Logger::w(const LogMessage &message, const LogError &error, const QStringList &stack) noexcept
{
    VX_LOG_HERE(LogLevel::warning);
}

void Logger::e(const LogMessage &message, const LogError &error, const QStringList &stack) noexcept
{
    VX_LOG_HERE(LogLevel::error);
}

void Logger::f(const LogMessage &message, const LogError &error, const QStringList &stack) noexcept
{
    VX_LOG_HERE(LogLevel::fatal);
}

#undef VX_LOG_HERE

void Logger::write(LogLevel level, const LogMessage &message, const LogError &error,
                   const QStringList &stack, const QStringList &callerFrames) noexcept
{
    try {
        LogRecord record;
        record.level = level;
        record.message = message.render();
        if (error.isSet())
            record.error = error.text();
        if (!stack.isEmpty())
            record.stack = firstFrames(stack, kTraceFrames);
        else if (!error.frames().isEmpty())
            record.stack = firstFrames(error.frames(), kTraceFrames);
        else
            record.stack = callerFrames;
        const Clock &clock = Clock::instance();
        record.time = clock.now();
        // The clock counts milliseconds, so a start at 1000 and a reading of 3500 give 2500000
        // microseconds.
        record.elapsedUs = (clock.monotonicMs() - _startMs) * 1000;
        const QByteArray bytes = formatLogRecord(record);

        std::lock_guard lock(_mutex);
        if (!ensureOpen()) {
            reportFailure(_path, _file->errorString().toLocal8Bit().constData());
            return;
        }
        // A short count or -1 from write() means failure. The flush pushes out QFile's buffer, so
        // that an error shows up with this record and not a later one.
        if (_file->write(bytes) != bytes.size() || !_file->flush()) {
            reportFailure(_path, _file->errorString().toLocal8Bit().constData());
            // Reopen on the next record; the file may have been removed or the disk freed.
            _file->close();
        }
    } catch (const std::exception &e) {
        reportFailure(_path, e.what());
    } catch (...) {
        reportFailure(_path, "unknown error");
    }
}

// Call with _mutex held, as the constructor and write() do. Append mode keeps earlier records when
// the file is reopened.
bool Logger::ensureOpen()
{
    if (_file->isOpen())
        return true;
    return _file->open(QIODevice::WriteOnly | QIODevice::Append);
}

} // namespace vx
