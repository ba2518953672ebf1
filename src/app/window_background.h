#pragma once

class QQuickWindow;

namespace vx {

// Gives the main window's native window the theme's background, kept in step with the theme:
// on X11 the server fills the window with it wherever the program has not drawn yet (the first
// frame while the scene starts, the strip a resize uncovers), where it showed black before.
// Elsewhere it does nothing.
void followThemeBackground(QQuickWindow *window);

} // namespace vx
