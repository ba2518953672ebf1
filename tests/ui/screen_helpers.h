#pragma once

// Pieces shared by the offscreen screen tests: pictures to show, a wait whose result is
// asserted, an item found and clicked, and a window's picture in the light and the dark theme.
#include "app_context/app_context_holder.h"
#include "ui/elements/theme.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace vx::test {

// A JPEG picture of `size` with a gradient of `color` and, when `number` is above 0, that
// number in its middle, so that items are told apart.
inline void writePicture(const QString &path, QSize size, QColor color, int number)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, color.darker(220));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(size.height() / 4);
    painter.setFont(font);
    if (number > 0)
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(number));
    painter.end();
    ASSERT_TRUE(image.save(path, "JPG"));
}

// QTest's waiting checks report to QTest, not to the test runner: this one's result is asserted.
inline bool waitFor(const std::function<bool()> &condition, int ms = 15000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// The first visible item of that object name at or below `from`, depth first.
inline QQuickItem *find(QQuickItem *from, const QString &name)
{
    if (from->objectName() == name && from->isVisible())
        return from;
    for (QQuickItem *child : from->childItems())
        if (QQuickItem *found = find(child, name))
            return found;
    return nullptr;
}

// A left click in the middle of `target`.
inline void clickMiddle(QQuickWindow *window, QQuickItem *target)
{
    ASSERT_TRUE(target);
    QTest::mouseClick(
        window, Qt::LeftButton, {},
        target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
}

// The window's picture as screens/<fileName>, the whole scene drawn afresh first: a partial
// redraw after a scroll kept stale pixels.
inline void grabRedrawn(QQuickWindow *window, const QString &fileName)
{
    window->contentItem()->setOpacity(0.99);
    QTest::qWait(20);
    window->contentItem()->setOpacity(1);
    QTest::qWait(50);
    const QString screens = QDir::current().absoluteFilePath(QStringLiteral("screens"));
    QDir().mkpath(screens);
    EXPECT_TRUE(window->grabWindow().save(screens + QLatin1Char('/') + fileName));
}

// The window's picture in the first light and the first dark theme, as screens/<name>_light.png
// and screens/<name>_dark.png; the light theme is back after.
inline void grabLightAndDark(QQuickWindow *window, const QString &name)
{
    Theme::instance()->setThemeIndex(0);
    grabRedrawn(window, name + QStringLiteral("_light.png"));
    Theme::instance()->setThemeIndex(1);
    grabRedrawn(window, name + QStringLiteral("_dark.png"));
    Theme::instance()->setThemeIndex(0);
}

// A media cache in `home` with the thumbnails of pictures p0, p1 and p2 and of video p3, set as
// the context's folders.
inline void fillThumbnailCache(const QTemporaryDir &home, AppContextHolder &context)
{
    const QString cache = home.filePath(QStringLiteral("cache"));
    for (const char *folder : { "/images/thumb", "/video/thumb" })
        QDir().mkpath(cache + QLatin1String(folder));
    context.setSystemPaths({ .downloadsPath = home.filePath(QStringLiteral("downloads")),
                             .databasePath = home.path(),
                             .cachePath = cache,
                             .avatarsPath = cache + QStringLiteral("/images/avatars") });
    const QColor colours[] = { Qt::darkCyan, Qt::darkMagenta, Qt::darkYellow, Qt::darkGreen };
    for (int i = 0; i < 4; ++i) {
        QImage image(120, 120, QImage::Format_RGB32);
        image.fill(colours[i]);
        image.save(cache
                   + (i == 3 ? QStringLiteral("/video/thumb/p3.jpg")
                             : QStringLiteral("/images/thumb/p%1.png").arg(i)));
    }
}

} // namespace vx::test
