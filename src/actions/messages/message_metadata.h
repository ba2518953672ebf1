#pragma once

#include "mappers/json_mapper.h"

#include <QString>

#include <optional>

namespace vx {

// The metadata of a message row: one JSON object in the column "metadata", read by this client
// and by every other client that receives the message, so its keys and their spellings are
// fixed ("isSuccessfull", "isPined" and the like stay as they are).
namespace metadata {

// The keys the sending actions write.
inline constexpr const char *kTtl = "ttl";
inline constexpr const char *kClientVersion = "client-version";
inline constexpr const char *kReplyType = "replyType";
inline constexpr const char *kQuote = "quote";
inline constexpr const char *kSender = "sender";
inline constexpr const char *kMediaFiles = "mediaFiles";
inline constexpr const char *kUploading = "uploading";
inline constexpr const char *kUploaded = "uploaded";
inline constexpr const char *kForward = "forward";
inline constexpr const char *kFiles = "files";
inline constexpr const char *kMediaType = "mediaType";
inline constexpr const char *kIsContentExpired = "isContentExpired";
inline constexpr const char *kLastExistenceCheck = "lastExistenceCheck";

// The metadata of one sending: a copy of the caller's object (none: empty), then "ttl" (null
// without one) and "client-version". A caller value that is not an object counts as empty.
Json forSending(const std::optional<Json> &caller, std::optional<qint64> ttl,
                const QString &clientVersion);

// The two stored layouts: the standard encoding without white space, and the JSON mapper's
// indented one. Readers accept both.
QString compact(const Json &metadata);
QString indented(const Json &metadata);

// `metadata` (a JSON text in either layout) with its "quote" replaced by `encryptedQuote`, in the
// compact layout; text that is no JSON object reads as an empty object.
QString withQuote(const QString &metadata, const QString &encryptedQuote);

} // namespace metadata

} // namespace vx
