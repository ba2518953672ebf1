#include "app/image_chooser.h"

#include <QFileDialog>
#include <QStandardPaths>

namespace vx {

QCoro::Task<QStringList> DesktopImageChooser::chooseImages(bool multiple)
{
    const QString filter
        = QStringLiteral("Images (*.jpg *.jpeg *.png *.gif *.webp *.heic *.JPG *.JPEG *.PNG)");
    const QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The dialog runs its own loop; the caller resumes once it is closed.
    if (multiple)
        co_return QFileDialog::getOpenFileNames(nullptr, QString(), start, filter);
    const QString file = QFileDialog::getOpenFileName(nullptr, QString(), start, filter);
    co_return file.isEmpty() ? QStringList() : QStringList { file };
}

} // namespace vx
