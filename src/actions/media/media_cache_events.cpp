/*
 * Creates the one event object on the first call and keeps it until the process ends.
 */
#include "actions/media/media_cache_events.h"

namespace vx {

MediaCacheEvents *MediaCacheEvents::instance()
{
    static MediaCacheEvents *events = new MediaCacheEvents;
    return events;
}

} // namespace vx
