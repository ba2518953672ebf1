#include "app/desktop_icons.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

namespace vx {

QImage desktopIconImage(bool unread, bool callInProgress, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(callInProgress ? QColor(0x2e, 0x9d, 0x4f) : QColor(0x2f, 0x6f, 0xd6));
    painter.drawEllipse(QRectF(0, 0, size, size));
    QSvgRenderer logo(QStringLiteral(":/Vantrelux/Elements/logo.svg"));
    if (logo.isValid()) {
        const qreal inset = size * 0.2;
        logo.render(&painter, QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
    }
    if (unread) {
        const qreal dot = size * 0.38;
        painter.setBrush(QColor(0xe5, 0x39, 0x35));
        painter.setPen(QPen(Qt::white, size / 32.0));
        painter.drawEllipse(QRectF(size - dot - 1, 1, dot, dot));
    }
    return image;
}

QIcon trayIcon(bool unread, bool callInProgress)
{
    QIcon icon;
    for (int size : { 16, 22, 24, 32, 48, 64 })
        icon.addPixmap(QPixmap::fromImage(desktopIconImage(unread, callInProgress, size)));
    return icon;
}

QString applicationIconFile(const QString &directory)
{
    const QString path = QDir(directory).filePath(QStringLiteral("app_icon.png"));
    if (QFileInfo::exists(path))
        return path;
    if (!QDir().mkpath(directory) || !desktopIconImage(false, false, 128).save(path))
        return {};
    return path;
}

} // namespace vx
