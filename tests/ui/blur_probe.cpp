// Shows the blurring elements in a window of the platform in use (a virtual X display in the
// test) and writes what it drew to the file named by its argument; prints the scene graph's
// graphics interface and whether each element blurred. Started by BlurScreenTest.
#include "ui/elements/theme.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(Vantrelux_ElementsPlugin)

namespace {

// A sharp black and white edge at x = 100, under a processing layer and under a blurred backdrop.
const char kScene[] = R"(
import QtQuick
import Vantrelux.Elements
Window {
    width: 400; height: 200; visible: true; color: "white"
    component Edge: Item {
        Rectangle { width: 100; height: 200; color: "black" }
    }
    ProcessingWrapper {
        objectName: "processing"; width: 200; height: 200; processing: true
        Edge { anchors.fill: parent }
    }
    Item {
        x: 200; width: 200; height: 200
        Edge { id: below; anchors.fill: parent }
        BlurBackground { objectName: "backdrop"; anchors.fill: parent; backdrop: below; tintOpacity: 0 }
    }
}
)";

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: blur_probe OUTPUT.png\n");
        return 2;
    }
    vx::Theme::instance()->start(0);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(kScene, QUrl(QStringLiteral("qrc:/probe/Scene.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    QTest::qWait(300);
    const bool saved = window->grabWindow().save(QString::fromLocal8Bit(argv[1]));
    const auto api = window->rendererInterface()->graphicsApi();
    const auto flag = [&](const char *name) {
        return window->findChild<QQuickItem *>(QString::fromLatin1(name))
                   ->property("blurred")
                   .toBool()
            ? 1
            : 0;
    };
    std::printf("api=%s processing=%d backdrop=%d\n",
                api == QSGRendererInterface::Software ? "software" : "shaders", flag("processing"),
                flag("backdrop"));
    return saved ? 0 : 1;
}
