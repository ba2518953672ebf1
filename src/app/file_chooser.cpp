#include "app/file_chooser.h"

#include <QFileDialog>
#include <QStandardPaths>

namespace vx {

QCoro::Task<QStringList> DesktopFileChooser::chooseFiles()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    co_return QFileDialog::getOpenFileNames(nullptr, QString(), folder);
}

} // namespace vx
