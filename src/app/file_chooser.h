#pragma once

#include "ui/connectors/composer_files.h"

namespace vx {

// The desktop's file chooser for the composer's attachments: any files, several at once.
class DesktopFileChooser : public FileChooser
{
public:
    QCoro::Task<QStringList> chooseFiles() override;
};

} // namespace vx
