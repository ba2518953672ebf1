#pragma once

#include <QString>

class QQuickWindow;

namespace vx {

class Navigator;

// One line about what the window shows: "screen ROUTE window=ID focus=NAME [panel=ROUTE]
// NAME=X,Y ...": the named item that has the keyboard focus ("none"), the right panel's route
// when one is given, then the window-relative centre of each shown and enabled item that has an
// object name, in tree order.
QString screenReportLine(QQuickWindow *window, const QString &route,
                         const QString &panelRoute = QString());

// Prints the report line on the standard output after each frame whose line differs from the
// last one printed (for driving the window from outside; off unless asked for). `panel` is the
// right panel's navigator.
void reportScreens(QQuickWindow *window, const Navigator *navigator,
                   const Navigator *panel = nullptr);

} // namespace vx
