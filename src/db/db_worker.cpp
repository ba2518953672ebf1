#include "db/db_worker.h"

#include <QCoreApplication>

namespace vx {

DbWorker::DbWorker()
    : _context(new QObject)
{
    _thread.setObjectName(QStringLiteral("db-worker"));
    _context->moveToThread(&_thread);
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
        // After the application object is gone posted events are no longer delivered (a
        // deferred delete neither).
        _thread.quit();
    }
    _thread.wait();
    // The thread has ended, so its context goes from here, with whatever is still queued for it.
    delete _context;
}

void DbWorker::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(_context, std::move(job), Qt::QueuedConnection);
}

} // namespace vx
