#pragma once

#include "mappers/json_mapper.h"

#include <QString>

#include <optional>

namespace vx::metadata {

// The last segment of a local path (either separator); a name without one stays as it is.
QString baseName(const QString &path);

// `object` as it may leave the device: the names of "mediaFiles" and "quotedMediaFiles" entries
// and the values of "files" cut to their base names, the keys of "uploading" too, and
// "uploaded" (local paths only) dropped. Everything else stays in its place.
Json withoutLocalPaths(const Json &object);

// What the sending of a stored row was given by its caller (the quote record, the forward
// record, a sticker's "mediaType", ...): the stored metadata without the keys the sending and
// the upload add themselves.
Json callerKeysOf(const Json &stored);

// The stored "ttl": whole seconds above 0, else none.
std::optional<qint64> ttlOf(const Json &stored);

} // namespace vx::metadata
