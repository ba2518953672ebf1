#include "app/app.h"
#include "app/routes.h"
#include "context/app_context_holder.h"
#include "context/smiles_loader.h"
#include "modules/service_registry.h"
#include "test_util.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Vantrelux_AppPlugin)

namespace vx {

namespace {
// Searches the visual tree: items made by repeaters and loaders are not QObject children.
QQuickItem *findItem(QQuickItem *root, const QString &objectName)
{
    if (root->objectName() == objectName)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}
} // namespace

TEST(MainWindow, ShowsTheStartRouteOnceTheContextIsReady)
{
    test::TempHome home;
    StartupSequence startup;
    QSignalSpy shown(&startup, &StartupSequence::windowShown);
    startup.start();
    ASSERT_TRUE(shown.count() > 0 || shown.wait(10000));
    QQuickWindow *window = startup.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->title(), QStringLiteral("Vantrelux"));
    EXPECT_GE(window->width(), 550);
    EXPECT_GE(window->height(), 570);
    EXPECT_TRUE(navigatorKey().isCurrent(QStringLiteral("/start")));

    QQuickItem *name = findItem(window->contentItem(), QStringLiteral("productName"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Vantrelux"));
    EXPECT_TRUE(name->isVisible());
    // The platform's resize arrives as an event.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->contentItem()->width() >= 550; }, 5000));
    EXPECT_NEAR(name->mapToScene(QPointF(name->width() / 2, 0)).x(), window->width() / 2.0, 1)
        << "the name is centred";

    // The start-up hands the list of packaged assets to the context.
    auto &services = ServiceRegistry::instance();
    const auto &assets = services.get<AppContextHolder>()->loadedAssetsPaths();
    ASSERT_TRUE(assets);
    EXPECT_TRUE(assets->contains(QStringLiteral("assets/smiles/1.png")));
    EXPECT_TRUE(services.isReady<SmilesLoader>());

    const QImage picture = window->grabWindow();
    EXPECT_FALSE(picture.isNull());
    if (qEnvironmentVariableIsSet("VX_SCREENSHOTS"))
        picture.save(qEnvironmentVariable("VX_SCREENSHOTS") + QStringLiteral("/main_window.png"));
}

} // namespace vx
