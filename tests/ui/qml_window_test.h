/*
 * Gives screen tests a fixture that puts a piece of QML into a real window, finds items in it by
 * object name, clicks them and saves pictures. A test calls load first, since the lookups, clicks
 * and pictures all use the window it makes. The theme is one shared instance, so it is set back
 * both before and after each test.
 */
#pragma once

#include "qml_root.h"
#include "ui/elements/theme.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vx::test {

// Searches the visual tree: items made by repeaters, loaders and popups are not QObject
// children of the window.
inline void collectVisible(QQuickItem *root, const QString &name, QList<QQuickItem *> &found)
{
    // isVisible also depends on the parents: an item inside a hidden one is not found.
    if (root->objectName() == name && root->isVisible())
        found << root;
    for (QQuickItem *child : root->childItems())
        collectVisible(child, name, found);
}

// One QML snippet in a window of its own, in the first light theme.
class QmlWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Theme::instance()->start(0);
        engine.addImportPath(QStringLiteral("qrc:/"));
    }
    void TearDown() override { Theme::instance()->start(0); }
    void load(const QByteArray &body, const QVariantMap &properties = {})
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Vantrelux.Elements\n"
                          "import Vantrelux.Dialogs\n"
                          "Window { id: root; width: 600; height: 500; visible: true\n"
                              + body + "\n}\n",
                          QUrl(QStringLiteral("qrc:/test/Dialogs.qml")));
        window.reset(createRoot<QQuickWindow>(component, properties));
        // A failure here leaves only load; the test that called it goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QList<QQuickItem *> visible(const char *name) const
    {
        QList<QQuickItem *> found;
        collectVisible(window->contentItem(), QString::fromLatin1(name), found);
        return found;
    }
    QQuickItem *item(const char *name) const
    {
        const QList<QQuickItem *> found = visible(name);
        return found.isEmpty() ? nullptr : found.first();
    }
    QVariant rootValue(const char *name) const { return window->property(name); }
    void click(QQuickItem *target, Qt::MouseButton button = Qt::LeftButton) const
    {
        // item gives null when nothing matches, and this check stops before the null is used.
        ASSERT_TRUE(target);
        QTest::mouseClick(
            window.get(), button, {},
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    void grab(const QString &name) const
    {
        const QString dir = QDir::current().absoluteFilePath(QStringLiteral("screens"));
        // Saving an image does not create folders, so the folder has to exist first.
        QDir().mkpath(dir);
        EXPECT_TRUE(window->grabWindow().save(dir + QLatin1Char('/') + name));
    }

    // The engine is declared before the window, so the window and its items are destroyed first.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace vx::test
