#include "app/app.h"

#include <QGuiApplication>

namespace vx {
int runApplication(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    return app.exec();
}
} // namespace vx
