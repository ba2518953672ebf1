#pragma once

#include <QFuture>

namespace vx {

// Fills the toolkit's process-wide caches that the first screen needs, on a worker thread while the
// start-up opens its databases: the font database (every installed font, read through fontconfig).
// The window then finds it filled. The result must be waited for before the application object
// ends.
QFuture<void> warmUpToolkitCaches();

} // namespace vx
