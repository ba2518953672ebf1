#include "app/screen_report.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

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

} // namespace
} // namespace vx
