#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace vx {

// The program's pictures outside its window, drawn from the logo: on the brand colour, green
// while a call is in progress, with a red dot while something is unread.
QImage desktopIconImage(bool unread, bool callInProgress, int size = 64);
QIcon trayIcon(bool unread, bool callInProgress);
// The application icon as a PNG file in `directory` (written once), for notifications whose
// author is hidden or unknown; empty when it cannot be written.
QString applicationIconFile(const QString &directory);

} // namespace vx
