#pragma once

#include <QString>

namespace vx {

// Where a file that came from a peer is stored. The peer's name is a display name only: the
// file is written under its last component, sanitised and cut to what every file system takes,
// never under a path the peer chose.

// Bytes of UTF-8 a stored name keeps at most (file systems take 255; the room left is for the
// " (n)" of a duplicate and a download's temporary suffix).
inline constexpr int kMaxStoredNameBytes = 200;

// The last component of `peerName` (after the last "/" or "\"), sanitised (no separators, no
// control characters, never "." or ".."), its stem cut on a character boundary so that the
// whole fits kMaxStoredNameBytes; an extension of up to 16 characters is kept.
QString receivedFileName(const QString &peerName);

// `name` when no file of that name is in `directory`, else "stem (n).ext" with the smallest
// n ≥ 1 that is free.
QString uniqueFileName(const QString &directory, const QString &name);

} // namespace vx
