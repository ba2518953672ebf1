#include "app/start_warm_up.h"

#include <QFontDatabase>
#include <QtConcurrent/QtConcurrentRun>

namespace vx {

QFuture<void> warmUpToolkitCaches()
{
    return QtConcurrent::run([] {
        // Both caches are shared by every thread and guarded by the toolkit.
        QFontDatabase::families();
    });
}

} // namespace vx
