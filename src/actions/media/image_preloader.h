#pragma once

#include <QString>

namespace vx {

// Decodes a freshly cached image into the view layer's image cache ahead of its display. The
// screens implement it; without one registered nothing is decoded ahead.
class ImagePreloader
{
public:
    virtual ~ImagePreloader() = default;
    virtual void precacheImage(const QString &path) = 0;
};

} // namespace vx
