/*
 * Asks the user for pictures through the platform's file dialog, starting in the pictures folder
 * and filtered by file extension.
 */
#include "app/image_chooser.h"

#include "l10n/s.h"

#include <QFileDialog>
#include <QStandardPaths>

namespace vx {

QCoro::Task<QStringList> DesktopImageChooser::chooseImages(bool multiple)
{
    const QString filter = QStringLiteral("%1 (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.heic)")
                               .arg(S::galleryButtonTitle());
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (multiple)
        co_return QFileDialog::getOpenFileNames(nullptr, QString(), folder, filter);
    const QString path = QFileDialog::getOpenFileName(nullptr, QString(), folder, filter);
    // A cancelled dialog yields an empty path. It becomes an empty list, not a list holding one
    // empty string.
    co_return path.isEmpty() ? QStringList() : QStringList { path };
}

} // namespace vx
