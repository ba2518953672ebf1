#include "ui/elements/icon_table.h"
#include "ui/elements/theme.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vx {

namespace {

std::unique_ptr<QObject> load(QQmlEngine &engine, const QByteArray &qml)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/Snippet.qml")));
    std::unique_ptr<QObject> object(component.create());
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object;
}

} // namespace

TEST(IconElement, DrawsTheGlyphInTheThemeColour)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    Theme::instance()->start(0);
    auto root = load(engine,
                     "import QtQuick\nimport Vantrelux.Elements\nItem {\n"
                     "  Icon { objectName: \"plain\"; name: \"check_20\" }\n"
                     "  Icon { objectName: \"tinted\"; name: \"cross_24\"; color: \"red\" }\n"
                     "  Text { objectName: \"title\"; font: Theme.textTheme.titleLarge.font;"
                     " color: Theme.colorScheme.onSurface }\n"
                     "}\n");
    ASSERT_TRUE(root);
    auto *plain = root->findChild<QQuickItem *>(QStringLiteral("plain"));
    auto *tinted = root->findChild<QQuickItem *>(QStringLiteral("tinted"));
    auto *title = root->findChild<QQuickItem *>(QStringLiteral("title"));
    ASSERT_TRUE(plain && tinted && title);

    EXPECT_EQ(plain->property("text").toString(), QString(QChar(0xe5ca)));
    EXPECT_EQ(plain->width(), 20);
    EXPECT_EQ(plain->property("font").value<QFont>().family(), IconFont::family());
    EXPECT_FALSE(IconFont::family().isEmpty()) << "the embedded icon font did not load";
    EXPECT_EQ(plain->property("color").value<QColor>(), QColor::fromRgba(0x66000000));
    EXPECT_EQ(tinted->property("color").value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(title->property("font").value<QFont>().pixelSize(), 18);
    EXPECT_EQ(title->property("color").value<QColor>(), QColor(Qt::black));

    // Switching to the dark theme reaches every binding at once.
    Theme::instance()->setThemeIndex(1);
    EXPECT_EQ(plain->property("color").value<QColor>(), QColor::fromRgba(0x66FFFFFF));
    EXPECT_EQ(title->property("color").value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(tinted->property("color").value<QColor>(), QColor(Qt::red));
    Theme::instance()->start(0);
}

TEST(SmallControls, SwitchAsksItsOwnerAndIgnoresClicksWhenDisabled)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    Theme::instance()->start(0);
    auto root = load(engine,
                     "import QtQuick\nimport Vantrelux.Elements\nItem {\n"
                     "  property var asked: []\n"
                     "  CustomSwitch { objectName: \"on\"; checked: true;"
                     " onToggled: (v) => asked.push(v) }\n"
                     "  CustomSwitch { objectName: \"off\"; y: 40; enabled: false;"
                     " onToggled: (v) => asked.push(v) }\n"
                     "}\n");
    ASSERT_TRUE(root);
    auto *on = root->findChild<QQuickItem *>(QStringLiteral("on"));
    auto *off = root->findChild<QQuickItem *>(QStringLiteral("off"));
    ASSERT_TRUE(on && off);
    EXPECT_EQ(on->opacity(), 1);
    EXPECT_EQ(off->opacity(), 0.5);
    QQuickWindow window;
    qobject_cast<QQuickItem *>(root.get())->setParentItem(window.contentItem());
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(&window, Qt::LeftButton, {}, on->mapToScene(QPointF(20, 12)).toPoint());
    QTest::mouseClick(&window, Qt::LeftButton, {}, off->mapToScene(QPointF(20, 12)).toPoint());
    EXPECT_EQ(root->property("asked").toList(), QVariantList { false })
        << "the switch asks for the opposite value and keeps none itself";
    EXPECT_TRUE(on->property("checked").toBool());
    qobject_cast<QQuickItem *>(root.get())->setParentItem(nullptr);
}

TEST(SmallControls, HighlightedTextIsRichTextOfTheEscapedText)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    auto root = load(engine,
                     "import QtQuick\nimport Vantrelux.Elements\n"
                     "TextWithColoredSelection { fullText: \"<i>Hello</i>\"; search: \"l\" }\n");
    ASSERT_TRUE(root);
    const QString html = root->property("text").toString();
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;i&gt;He")));
    EXPECT_EQ(html.count(QStringLiteral("background-color")), 2);
}

} // namespace vx
