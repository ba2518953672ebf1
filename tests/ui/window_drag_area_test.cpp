// The title bar's drag area moves its window by the pointer's whole travel once a drag is told
// from a click, leaves a maximised window where it is, and gives double clicks to the bar.
#include "qml_window_test.h"

#include <QSignalSpy>

namespace vx::test {
namespace {

class WindowDragAreaTest : public QmlWindowTest
{
protected:
    void SetUp() override
    {
        QmlWindowTest::SetUp();
        load("WindowDragArea { objectName: \"drag\"; width: 300; height: 32 }");
        window->setPosition(100, 80);
        area = item("drag");
        ASSERT_TRUE(area);
    }
    QQuickItem *area = nullptr;
};

TEST_F(WindowDragAreaTest, MovesByTheWholeTravelOnceAPressBecomesADrag)
{
    const QPoint start = window->position();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(50, 10));
    // Under the threshold: still a click.
    QTest::mouseMove(window.get(), QPoint(52, 11));
    EXPECT_EQ(window->position(), start);
    QTest::mouseMove(window.get(), QPoint(60, 10));
    EXPECT_EQ(window->position(), start + QPoint(10, 0));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(60, 10));
    // Released: moving the pointer moves nothing.
    const QPoint dropped = window->position();
    QTest::mouseMove(window.get(), QPoint(90, 20));
    EXPECT_EQ(window->position(), dropped);
}

TEST_F(WindowDragAreaTest, AMaximisedWindowStaysAndADoubleClickIsTheBars)
{
    QSignalSpy doubled(area, SIGNAL(doubleClicked()));
    window->showMaximized();
    const QPoint start = window->position();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(50, 10));
    QTest::mouseMove(window.get(), QPoint(90, 30));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(90, 30));
    EXPECT_EQ(window->position(), start);
    window->showNormal();
    QTest::mouseDClick(window.get(), Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_EQ(doubled.count(), 1);
}

} // namespace
} // namespace vx::test
