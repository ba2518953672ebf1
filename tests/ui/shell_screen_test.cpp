/*
 * Drives the split view as a user would, with synthetic mouse events on a shown window, and checks
 * both what is drawn and what comes out at the edges. The fixture builds a small QML window around
 * the view and hands it two connectors: one works on the real store and a recording saver, the
 * other on a recording updater. A gesture therefore travels from the window through QML into a
 * connector and ends in the store or in a recorder, where the test reads it. The theme is a
 * process-wide singleton, so it is put back to index 0 before and after each test.
 */
#include "qml_root.h"
#include "redux/reducers/settings_reducers.h"
#include "redux_fixture.h"
#include "ui/connectors/split_view_connector.h"
#include "ui/connectors/window_controls.h"
#include "ui/elements/theme.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace vx {

namespace {

class RecordingSaver : public LayoutSaver
{
public:
    void saveNavPanelWidth(double width) override { saved.push_back(width); }
    std::vector<double> saved;
};

// Keeps the key and value of each requested setting and applies nothing, so a click on the toggle
// cannot change the theme by way of this updater.
class RecordingUpdater : public SettingsUpdater
{
public:
    void updateSetting(const QString &key, const nlohmann::ordered_json &value) override
    {
        calls.emplace_back(key, value);
    }
    std::vector<std::pair<QString, nlohmann::ordered_json>> calls;
};

// The split view in a window of its own, on a store the test prepares.
class ShellScreenTest : public test::StoreFixture
{
protected:
    void SetUp() override
    {
        // Comes before the window is built, so the first frame is already painted in theme 0
        // whatever ran before in this process.
        Theme::instance()->start(0);
        engine.addImportPath(QStringLiteral("qrc:/"));
        connector = std::make_unique<SplitViewConnector>(&store, saver);
        controls = std::make_unique<WindowControls>(updater, Theme::instance());
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vantrelux.Shell\n"
                          "Window {\n id: root; width: 800; height: 600; visible: true\n"
                          " property alias frame: frame\n"
                          " required property var connector\n required property var controls\n"
                          " SplitView { id: frame; anchors.fill: parent;"
                          " connector: root.connector; controls: root.controls }\n}\n",
                          QUrl(QStringLiteral("qrc:/test/Shell.qml")));
        // The connectors are required properties, so QML needs them at creation and not
        // afterwards. They go in as plain QObject pointers; the fixture keeps owning them.
        window.reset(test::createRoot<QQuickWindow>(
            component,
            { { QStringLiteral("connector"), QVariant::fromValue<QObject *>(connector.get()) },
              { QStringLiteral("controls"), QVariant::fromValue<QObject *>(controls.get()) } }));
        // Grabs and mouse events need a window that is really on screen. A fatal failure here
        // makes the test framework skip the test's body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Theme 31, set by some of the tests, would otherwise carry over into whatever runs next in
    // the process.
    void TearDown() override { Theme::instance()->start(0); }

    // Also the items of repeaters, which are no QObject children of the window.
    QQuickItem *item(const char *name) const
    {
        return find(window->contentItem(), QString::fromLatin1(name));
    }
    // Depth first through the visual tree, the starting item included; the first match wins and
    // null means that no item has the name.
    static QQuickItem *find(QQuickItem *from, const QString &name)
    {
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems())
            if (QQuickItem *found = find(child, name))
                return found;
        return nullptr;
    }
    // Saves a picture for looking at under "screens" in the working directory. Only the saving is
    // checked, the pixels are not compared with anything.
    void grab(const QString &name) const
    {
        const QString dir = QDir::current().absoluteFilePath(QStringLiteral("screens"));
        QDir().mkpath(dir);
        EXPECT_TRUE(window->grabWindow().save(dir + QLatin1Char('/') + name));
    }

    // Members are destroyed from the last to the first: the window goes before the connectors its
    // bindings use, and the engine goes after all of them. Keep this order when adding members.
    QQmlEngine engine;
    std::shared_ptr<RecordingSaver> saver = std::make_shared<RecordingSaver>();
    std::shared_ptr<RecordingUpdater> updater = std::make_shared<RecordingUpdater>();
    std::unique_ptr<SplitViewConnector> connector;
    std::unique_ptr<WindowControls> controls;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace

TEST_F(ShellScreenTest, FrameLayoutAndDraggingTheHandle)
{
    EXPECT_EQ(item("titleBar")->height(), 32);
    EXPECT_EQ(item("leftPanel")->width(), 270);
    // The minimum width is the panel's width plus 480: 270 + 480 = 750 here, and 290 + 480 = 770
    // after the drag below.
    EXPECT_EQ(window->minimumWidth(), 750);
    EXPECT_EQ(window->minimumHeight(), 570);
    grab(QStringLiteral("split_view_light.png"));

    QQuickItem *handle = item("splitHandle");
    // Mouse events take window coordinates, so the point inside the handle is mapped to the scene
    // first.
    const QPoint start = handle->mapToScene(QPointF(2, 100)).toPoint();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, start);
    // The first step goes to 200, less than the panel's lower limit of 235; the second goes to
    // 290, within the limits. Only the last position may count.
    QTest::mouseMove(window.get(), QPoint(200, start.y()));
    QTest::mouseMove(window.get(), QPoint(290, start.y()));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(290, start.y()));
    EXPECT_EQ(store.state().common.layoutSettings.navPanelWidth(), 290);
    EXPECT_EQ(item("leftPanel")->width(), 290);
    EXPECT_EQ(window->minimumWidth(), 770);
    // One entry although there were two moves: the width is saved at the release, not at each
    // step.
    EXPECT_EQ(saver->saved, std::vector<double> { 290 });
}

TEST_F(ShellScreenTest, ThemeToggleWritesTheOppositeBrightness)
{
    QQuickItem *toggle = item("themeToggle");
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->property("name").toString(), QStringLiteral("moon_24"));
    QTest::mouseClick(
        window.get(), Qt::LeftButton, {},
        toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint());
    ASSERT_EQ(updater->calls.size(), 1u);
    EXPECT_EQ(updater->calls[0].first, QStringLiteral("theme"));
    // The start is the light theme with the moon icon, so the click asks for 1. The recorder does
    // not apply it, which is why the theme is set by hand below.
    EXPECT_EQ(updater->calls[0].second, nlohmann::ordered_json(1));

    Theme::instance()->setThemeIndex(31);
    EXPECT_EQ(toggle->property("name").toString(), QStringLiteral("sun_24"));
    grab(QStringLiteral("split_view_dark_gradient.png"));
}

// The title bar's fill: the accent in a flat theme, the theme's gradient (loaded when the theme
// asks for it) from the left end to the right one in a gradient theme.
TEST_F(ShellScreenTest, TitleBarPaintsTheAccentOrTheThemesGradient)
{
    // One pixel near each end of the title bar. The bar is 32 high, so y = 30 still lies in it; x
    // stays one pixel off the window's edges.
    const auto ends = [this] {
        const QImage frame = window->grabWindow();
        return std::pair { frame.pixelColor(1, 1), frame.pixelColor(frame.width() - 2, 30) };
    };
    // The sampled pixels lie slightly inside the gradient's ends, so each channel may differ by up
    // to 8. The flat fill below is compared exactly.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8
            && std::abs(a.blue() - b.blue()) <= 8;
    };
    auto [left, right] = ends();
    EXPECT_EQ(left, Theme::instance()->primaryColor());
    EXPECT_EQ(right, Theme::instance()->primaryColor());

    Theme::instance()->setThemeIndex(31);
    // Stops here if no gradient was loaded, since the two end colours below would then mean
    // nothing.
    ASSERT_TRUE(Theme::instance()->gradient());
    std::tie(left, right) = ends();
    EXPECT_TRUE(near(left, Theme::instance()->gradientStart())) << left.name().toStdString();
    EXPECT_TRUE(near(right, Theme::instance()->gradientEnd())) << right.name().toStdString();
}

// The close button takes the window's closing path, the one of the window manager's close, where
// the program's closing rule decides; it never hides the window by itself, also where the rule
// would hide it.
TEST_F(ShellScreenTest, TheCloseButtonClosesTheWindowByItsClosingPath)
{
    // With this setting on, the closing rule is the one that hides the window, so a hidden window
    // alone would not prove which path was taken. The counted signal does.
    store.dispatch(UpdateUserSettingsItemReducer(
        { .key = QStringLiteral("minimizeOnClosing"), .value = nlohmann::ordered_json(true) }));
    // By name: the close event's type is not public.
    QSignalSpy closings(window.get(), SIGNAL(closing(QQuickCloseEvent *)));
    // A signal given by name is looked up at run time; a misspelt one would leave a spy that
    // counts nothing.
    ASSERT_TRUE(closings.isValid());
    QQuickItem *button = item("windowButton_close");
    ASSERT_TRUE(button);
    QTest::mouseClick(
        window.get(), Qt::LeftButton, {},
        button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    EXPECT_EQ(closings.count(), 1);
    EXPECT_FALSE(window->isVisible());
}

} // namespace vx
