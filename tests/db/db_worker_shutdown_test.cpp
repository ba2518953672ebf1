// The database worker's end, with and without the application object. This binary has its own
// main: each case makes and ends the application object itself.
#include "db/db_worker.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace vx {
namespace {

TEST(DbWorkerShutdown, FreesItsContextWhicheverGoesFirst)
{
    struct Case
    {
        const char *name;
        bool applicationFirst;
    };
    const Case cases[] = { { "worker first", false }, { "application first", true } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int argc = 1;
        char name[] = "db_worker_shutdown_test";
        char *argv[] = { name, nullptr };
        auto app = std::make_unique<QCoreApplication>(argc, argv);
        auto worker = std::make_unique<DbWorker>();
        QPointer<QObject> context = const_cast<QObject *>(worker->jobContext());
        ASSERT_TRUE(context);
        if (c.applicationFirst)
            app.reset();
        worker.reset();
        app.reset();
        EXPECT_TRUE(context.isNull());
    }
}

} // namespace
} // namespace vx

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
