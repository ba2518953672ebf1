#include "app/screen_report.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryFile>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace vx {
namespace {

QQuickItem *item(QQuickItem *parent, const char *name, QRectF geometry)
{
    auto *child = new QQuickItem(parent);
    child->setObjectName(QLatin1String(name));
    child->setPosition(geometry.topLeft());
    child->setSize(geometry.size());
    return child;
}

// The line names what a click can reach, at the centre of each item in window coordinates.
TEST(ScreenReport, NamesTheShownEnabledItemsAtTheirCentres)
{
    QQuickWindow window;
    window.resize(400, 300);
    QQuickItem *page = item(window.contentItem(), "page", { 10, 20, 300, 200 });
    item(page, "button", { 40, 50, 100, 30 }); // centre 10 + 40 + 50, 20 + 50 + 15
    QQuickItem *unnamed = item(page, "", { 0, 0, 10, 10 });
    item(page, "hidden", { 0, 0, 10, 10 })->setVisible(false);
    item(page, "disabled", { 0, 0, 10, 10 })->setEnabled(false);
    item(page, "transparent", { 0, 0, 10, 10 })->setOpacity(0);
    QQuickItem *lowerPage = item(window.contentItem(), "lowerPage", { 0, 0, 400, 300 });
    lowerPage->setVisible(false);
    item(lowerPage, "insideHidden", { 0, 0, 10, 10 });

    EXPECT_EQ(screenReportLine(&window, QStringLiteral("/registration")),
              QStringLiteral("screen /registration window=%1 focus=none page=160,120 button=100,85")
                  .arg(window.winId()));

    // The keyboard focus is named by the focused item or its nearest named ancestor.
    unnamed->forceActiveFocus();
    EXPECT_TRUE(screenReportLine(&window, QStringLiteral("/registration"))
                    .contains(QStringLiteral(" focus=page ")));
}

// The standard output of the block, into a file while it runs.
QByteArray printedBy(const std::function<void()> &block)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(file.handle(), STDOUT_FILENO);
    block();
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    QFile printed(file.fileName());
    return printed.open(QIODevice::ReadOnly) ? printed.readAll() : QByteArray();
}

// A focus change that draws nothing new is reported all the same.
TEST(ScreenReport, ReportsAFocusChangeThatDrawsNothing)
{
    QQuickWindow window;
    window.resize(200, 100);
    QQuickItem *first = item(window.contentItem(), "first", { 0, 0, 50, 50 });
    QQuickItem *second = item(window.contentItem(), "second", { 60, 0, 50, 50 });
    const QByteArray printed = printedBy([&] {
        reportScreens(&window, nullptr);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        first->forceActiveFocus();
        QTest::qWait(100);
        second->forceActiveFocus();
        QTest::qWait(100);
    });
    const QList<QByteArray> lines = printed.trimmed().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains(" focus=second ")) << printed.toStdString();
}

} // namespace
} // namespace vx
