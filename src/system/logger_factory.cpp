#include "system/logger_factory.h"

#include "system/caches_locator.h"
#include "utils/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vx {

namespace {

const QString kLogs = QStringLiteral("logs");
const QString kLogsDump = QStringLiteral("logs_dump");
const QString kTotal = QStringLiteral("total.log");

// Deletes a directory with its content, or a file or link; true when nothing is left. A link
// is removed itself, never followed.
bool removeEntry(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QFile::remove(path);
    return !info.exists() || QDir(path).removeRecursively();
}

void appendFile(QFile &out, const QFileInfo &source)
{
    QFile in(source.filePath());
    if (!in.open(QIODevice::ReadOnly))
        throw LogFileException(QStringLiteral("Cannot read ") + source.filePath()
                               + QStringLiteral(": ") + in.errorString());
    const QByteArray header = QStringLiteral("=== %1 ===\n").arg(source.fileName()).toUtf8();
    if (out.write(header) != header.size())
        throw LogFileException(QStringLiteral("Cannot write ") + out.fileName());
    // In chunks: a dump may be large.
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            throw LogFileException(QStringLiteral("Cannot read ") + source.filePath()
                                   + QStringLiteral(": ") + in.errorString());
        if (out.write(chunk) != chunk.size())
            throw LogFileException(QStringLiteral("Cannot write ") + out.fileName()
                                   + QStringLiteral(": ") + out.errorString());
    }
}

} // namespace

QCoro::Task<std::shared_ptr<LoggerFactory>> LoggerFactory::init()
{
    co_return create(CachesLocator::findOrCreateAppData());
}

std::shared_ptr<LoggerFactory> LoggerFactory::create(QString baseDirectory)
{
    Logger::setGlobalLevel(LogLevel::error);
    auto factory = std::make_shared<LoggerFactory>(std::move(baseDirectory));
    if (QFileInfo(factory->logsDirectory()).isDir()) {
        const QString dump = factory->logsDumpDirectory();
        // A stray file of that name would block every start; it goes as well.
        const bool removed = removeEntry(dump);
        if (!removed)
            throw LogFileException(QStringLiteral("Cannot delete ") + dump);
        if (!QDir(factory->baseDirectory()).rename(kLogs, kLogsDump))
            throw LogFileException(QStringLiteral("Cannot move ") + factory->logsDirectory()
                                   + QStringLiteral(" to ") + dump);
    }
    return factory;
}

LoggerFactory::LoggerFactory(QString baseDirectory)
    : _baseDirectory(std::move(baseDirectory))
{
}

QString LoggerFactory::logsDirectory() const
{
    return _baseDirectory + QLatin1Char('/') + kLogs;
}

QString LoggerFactory::logsDumpDirectory() const
{
    return _baseDirectory + QLatin1Char('/') + kLogsDump;
}

std::shared_ptr<Logger> LoggerFactory::getLogger(Module module)
{
    std::lock_guard lock(_mutex);
    auto found = _loggers.find(module);
    if (found != _loggers.end())
        return found->second;
    if (!_startMs)
        _startMs = Clock::instance().monotonicMs();
    auto logger = std::make_shared<Logger>(module, _getOutputFile(module), *_startMs);
    _loggers.emplace(module, logger);
    return logger;
}

QString LoggerFactory::_getOutputFile(Module module) const
{
    const QString path = logsDirectory() + QLatin1Char('/') + CachesLocator::operatingSystem()
        + QLatin1Char('_') + moduleName(module) + QStringLiteral(".log");
    // A file that cannot be made here is retried by the logger on every record, and each
    // failure is reported on standard output; asking for a logger never fails.
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(logsDirectory());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.close();
    }
    return path;
}

QCoro::Task<std::optional<QString>> LoggerFactory::getLogsDump()
{
    const QDir dump(logsDumpDirectory());
    if (!dump.exists())
        co_return std::nullopt;
    // Listed before the joined file is opened; a "total.log" of an earlier join is skipped so
    // that the join never reads the file it writes.
    const QFileInfoList entries
        = dump.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    const QString totalPath = dump.filePath(kTotal);
    QFile total(totalPath);
    if (!total.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw LogFileException(QStringLiteral("Cannot write ") + totalPath + QStringLiteral(": ")
                               + total.errorString());
    for (const QFileInfo &entry : entries) {
        if (entry.fileName() == kTotal || entry.size() <= 0)
            continue;
        appendFile(total, entry);
    }
    const bool empty = total.size() == 0;
    if (!total.flush())
        throw LogFileException(QStringLiteral("Cannot write ") + totalPath + QStringLiteral(": ")
                               + total.errorString());
    total.close();
    if (empty)
        co_return std::nullopt;
    co_return totalPath;
}

void LoggerFactory::cleanLogsDump()
{
    if (!removeEntry(logsDumpDirectory()))
        throw LogFileException(QStringLiteral("Cannot delete ") + logsDumpDirectory());
}

} // namespace vx
