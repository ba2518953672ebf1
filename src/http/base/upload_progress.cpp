/*
 * Turns byte counts into a whole percent: 999 of 1000 bytes gives 99.
 */
#include "http/base/upload_progress.h"

#include <algorithm>

namespace vx {

std::optional<int> uploadPercent(qint64 sent, qint64 total)
{
    if (total <= 0 || sent < 0)
        return std::nullopt;
    return int(std::clamp<qint64>(sent * 100 / total, 0, 100));
}

} // namespace vx
