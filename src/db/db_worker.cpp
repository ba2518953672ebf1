#include "db/db_worker.h"

#include <QCoreApplication>

namespace vx {

DbWorker::DbWorker()
    : _context(new QObject)
{
    _thread.setObjectName(QStringLiteral("db-worker"));
    _context->moveToThread(&_thread);
    QObject::connect(&_thread, &QThread::finished, _context, &QObject::deleteLater);
    _thread.start();
}

DbWorker::~DbWorker()
{
    // Jobs already posted still run: the quit is queued behind them.
    QThread *thread = &_thread;
    if (QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            _context, [thread] { thread->quit(); }, Qt::QueuedConnection);
    } else {
        // After the application object is gone posted events are no longer delivered.
        _thread.quit();
    }
    _thread.wait();
}

void DbWorker::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(_context, std::move(job), Qt::QueuedConnection);
}

} // namespace vx
