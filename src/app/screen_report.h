#pragma once

#include <QString>

class QQuickWindow;

namespace vx {

class Navigator;

// One line about what the window shows: "screen ROUTE window=ID focus=NAME NAME=X,Y ...": the
// named item that has the keyboard focus ("none"), then the window-relative centre of each shown
// and enabled item that has an object name, in tree order.
QString screenReportLine(QQuickWindow *window, const QString &route);

// Prints the report line on the standard output after each frame whose line differs from the
// last one printed (for driving the window from outside; off unless asked for).
void reportScreens(QQuickWindow *window, const Navigator *navigator);

} // namespace vx
