/*
 * Loads small QML scenes into a real window and drives the shared controls with mouse and keyboard
 * events. Each scene keeps counters or a list on its root; handlers in the QML change them and the
 * test reads them back through rootValue(), while looks are read from child items found by
 * objectName. Setting a property on the window changes the scene's root, which is how a test
 * switches a control to another state.
 */
#include "qml_window_test.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vx {

namespace {

using test::QmlWindowTest;

// The scene refers to root without declaring it, so load() has to supply an object of that id.
// Only the "accent" button is bound to root.text; the accent and cancel buttons share one counter.
const QByteArray kButtons = R"(
    property int presses: 0
    property string text: "Save"
    Column {
        ColoredButton {
            objectName: "accent"; width: 372; text: root.text; asset: "check_20"
            pressHandler: () => root.presses++
        }
        ColoredButton { objectName: "noHandler"; width: 372; text: "Save" }
        ColoredNonAccentButton { objectName: "outlined"; width: 372; text: "Got it" }
        CancelButton {
            objectName: "cancel"; width: 372; text: "Cancel"; pressHandler: () => root.presses++
        }
    }
)";

} // namespace

// A busy button (no text: the load indicator) takes no press: the work it started runs on.
TEST_F(QmlWindowTest, ColoredButtonLabelsBusyLookAndPresses)
{
    load(kButtons);
    QQuickItem *accent = window->findChild<QQuickItem *>(QStringLiteral("accent"));
    ASSERT_TRUE(accent);
    // Searches inside the given button, because the inner label has the same objectName in every
    // button.
    const auto label = [&](const char *button) {
        return window->findChild<QQuickItem *>(QString::fromLatin1(button))
            ->findChild<QQuickItem *>(QStringLiteral("buttonLabel"));
    };
    // The scene says "Save": the button itself puts its label in capitals.
    EXPECT_EQ(label("accent")->property("text").toString(), QStringLiteral("SAVE"));
    EXPECT_EQ(label("cancel")->property("text").toString(), QStringLiteral("CANCEL"));
    click(accent);
    EXPECT_EQ(rootValue("presses").toInt(), 1);

    // An empty text is what makes the button busy; through the binding it reaches the accent
    // button alone.
    window->setProperty("text", QString());
    EXPECT_FALSE(label("accent")->isVisible());
    EXPECT_TRUE(accent->findChild<QQuickItem *>(QStringLiteral("buttonProgress"))->isVisible());
    click(accent);
    // The key press checks that the keyboard is no way round the busy state, after the click on
    // the same button.
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(rootValue("presses").toInt(), 1) << "a busy button ignores presses";

    // Without a handler it is drawn at 20 % and ignores clicks.
    QQuickItem *idle = window->findChild<QQuickItem *>(QStringLiteral("noHandler"));
    EXPECT_FLOAT_EQ(label("noHandler")->property("color").value<QColor>().alphaF(), 0.2f);
    click(idle);
    EXPECT_EQ(rootValue("presses").toInt(), 1);
    // The outlined button keeps its colour; Cancel has neither box nor outline.
    EXPECT_EQ(label("outlined")->property("color").value<QColor>(),
              Theme::instance()->primaryColor());
    QQuickItem *cancel = window->findChild<QQuickItem *>(QStringLiteral("cancel"));
    EXPECT_FALSE(cancel->findChild<QQuickItem *>(QStringLiteral("buttonBox"))->isVisible());
    EXPECT_FALSE(cancel->findChild<QQuickItem *>(QStringLiteral("buttonOutline"))->isVisible());
    click(cancel);
    // Went from 1 to 2 through Cancel alone, so it works as a button even without box and outline.
    EXPECT_EQ(rootValue("presses").toInt(), 2);
}

// One button acts on the press itself, the other on a tap or a long tap; both append to one list,
// so the order of the calls is checked too.
TEST_F(QmlWindowTest, ToolbarButtonActsOnPressOrTapAndShowsItsTooltip)
{
    load(R"(
        property var calls: []
        Row {
            ToolbarButton {
                objectName: "onDown"; asset: "cross_24"; actOnPointerDown: true
                tapHandler: () => root.calls = root.calls.concat(["down"])
            }
            ToolbarButton {
                objectName: "onTap"; asset: "copy_24"; tooltip: "Copy"
                tapHandler: () => root.calls = root.calls.concat(["tap"])
                longTapHandler: () => root.calls = root.calls.concat(["long"])
            }
        }
    )");
    QQuickItem *down = window->findChild<QQuickItem *>(QStringLiteral("onDown"));
    QQuickItem *tap = window->findChild<QQuickItem *>(QStringLiteral("onTap"));
    // 24 for the icon plus 10 on either side make a body of 44, and 5 on either side make 54.
    EXPECT_EQ(down->width(), 44 + 10) << "the icon, its insets of 10 and margins of 5";
    // The middle of the 54 by 44 button.
    const QPoint downAt = down->mapToScene(QPointF(27, 22)).toPoint();
    // Press and release are sent apart, so that the list can be read while the button is still
    // down.
    QTest::mousePress(window.get(), Qt::LeftButton, {}, downAt);
    EXPECT_EQ(rootValue("calls").toStringList(), QStringList { QStringLiteral("down") })
        << "before the release";
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, downAt);
    QTest::mouseClick(window.get(), Qt::RightButton, {}, downAt);
    // Still one entry after the release and the right click: the release adds no second call.
    EXPECT_EQ(rootValue("calls").toStringList().size(), 1) << "a secondary press does nothing";

    const QPoint tapAt = tap->mapToScene(QPointF(27, 22)).toPoint();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, tapAt);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, tapAt);
    // Holds the button down long enough for a long press.
    QTest::qWait(1000);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, tapAt);
    // Exactly one "tap", from the click before: the release that ends a long press must not count
    // as a tap as well.
    EXPECT_EQ(
        rootValue("calls").toStringList(),
        (QStringList { QStringLiteral("down"), QStringLiteral("tap"), QStringLiteral("long") }));

    QTest::mouseMove(window.get(), tapAt);
    QQuickItem *tooltip = tap->findChild<QQuickItem *>(QStringLiteral("toolbarTooltip"));
    // The tooltip appears after a while of hovering, so the test waits for it, for two seconds at
    // most.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tooltip->isVisible(); }, 2000));
    EXPECT_EQ(tooltip->y(), 44 + 10) << "10 below the body";
}

// The label's text is long enough for three lines at this width, so both the limit of two and the
// cut at the end are put to use.
TEST_F(QmlWindowTest, CheckBoxLabelAndAppbarLeading)
{
    load(R"(
        property int taps: 0
        Column {
            width: 300
            CustomCheckBox {
                objectName: "check"; value: true
                label: "One line of a label, then a second line of it, and a third line that is"
                       + " cut off at its end with an ellipsis, and so on"
                onTapped: root.taps++
            }
            Appbar {
                objectName: "hidden"; hideLeading: true; titleText: "Title"
                leading: Rectangle { objectName: "customLeading"; width: 10; height: 10 }
            }
            Appbar { objectName: "shown"; titleText: "Title" }
        }
    )");
    QQuickItem *check = window->findChild<QQuickItem *>(QStringLiteral("check"));
    auto *label = check->findChild<QQuickItem *>(QStringLiteral("checkBoxLabel"));
    EXPECT_EQ(label->property("lineCount").toInt(), 2);
    EXPECT_TRUE(label->property("truncated").toBool());
    EXPECT_TRUE(check->findChild<QQuickItem *>(QStringLiteral("checkMark"))->isVisible());
    click(check);
    EXPECT_EQ(rootValue("taps").toInt(), 1);

    const auto leading = [&](const char *bar) {
        return window->findChild<QQuickItem *>(QString::fromLatin1(bar))
            ->findChild<QQuickItem *>(QStringLiteral("appbarLeading"));
    };
    EXPECT_FALSE(leading("hidden")->isVisible()) << "hidden even with a leading element";
    EXPECT_TRUE(leading("shown")->isVisible());
    // 24 + 20 = 44, the same width as the body of a toolbar button.
    EXPECT_EQ(leading("shown")->width(), 24 + 20);
}

// The software renderer has no shaders: the processing layer draws its tint and indicator
// without the blur, and takes the clicks meant for what it covers.
TEST_F(QmlWindowTest, ProcessingWrapperWithoutShaders)
{
    load(R"(
        property bool busy: true
        property int clicks: 0
        ProcessingWrapper {
            objectName: "wrapper"; width: 200; height: 100; processing: root.busy
            Rectangle {
                anchors.fill: parent; color: "white"
                MouseArea { anchors.fill: parent; onClicked: root.clicks++ }
            }
        }
    )");
    auto *wrapper = window->findChild<QQuickItem *>(QStringLiteral("wrapper"));
    // The expectations below hold for drawing without shaders only, so with another graphics API
    // the test is skipped rather than failed.
    if (window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        GTEST_SKIP() << "this screen has shaders; the blur is tested under a virtual display";
    EXPECT_FALSE(wrapper->property("blurred").toBool());
    const QImage frame = window->grabWindow();
    // The content is plain white, lightness 255, so a lower value can only come from the layer
    // above it. The bound of 180 keeps the tint light enough for the content to show through.
    const QColor tinted = frame.pixelColor(20, 20);
    EXPECT_LT(tinted.lightness(), 255) << "the tint lies over the content";
    EXPECT_GT(tinted.lightness(), 180);
    click(wrapper);
    EXPECT_EQ(rootValue("clicks").toInt(), 0);
    // The same click now arrives, which shows that the zero above was due to the layer and not to
    // a click that missed.
    window->setProperty("busy", false);
    click(wrapper);
    EXPECT_EQ(rootValue("clicks").toInt(), 1);
}

// The label's colour depends on the handler and on an explicit colour: with a handler alone it is
// the primary colour, with a colour given it is that one, and with neither it is the colour of
// body text.
TEST_F(QmlWindowTest, LinkButtonColours)
{
    load(R"(
        property int taps: 0
        Column {
            LinkButton { objectName: "plain"; text: "Link"; pressHandler: () => root.taps++ }
            LinkButton { objectName: "red"; text: "Link"; color: "red"; pressHandler: () => {} }
            LinkButton { objectName: "none"; text: "Link" }
        }
    )");
    // Reads the colour from the inner label, since that is what is drawn; the button's own color
    // property may be unset.
    const auto colour = [&](const char *name) {
        return window->findChild<QQuickItem *>(QString::fromLatin1(name))
            ->findChild<QQuickItem *>(QStringLiteral("linkLabel"))
            ->property("color")
            .value<QColor>();
    };
    EXPECT_EQ(colour("plain"), Theme::instance()->primaryColor());
    EXPECT_EQ(colour("red"), QColor(Qt::red));
    EXPECT_EQ(colour("none"), Theme::instance()->primaryTextTheme().bodyMedium().color());
    click(window->findChild<QQuickItem *>(QStringLiteral("plain")));
    EXPECT_EQ(rootValue("taps").toInt(), 1);
}

} // namespace vx
