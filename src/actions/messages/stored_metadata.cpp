/*
 * Derives from stored metadata what may travel to the service and what a new sending attempt
 * starts from. The functions share no state and return new values, leaving the stored object
 * unchanged. Metadata that is not an object passes through `withoutLocalPaths` as it is, counts as
 * empty in `callerKeysOf` and has no ttl.
 */
#include "actions/messages/stored_metadata.h"

#include "actions/messages/message_metadata.h"

namespace vx::metadata {

namespace {

constexpr const char *kQuotedMediaFiles = "quotedMediaFiles";

// Keys a sending writes by itself, on top of its caller's.
constexpr const char *kSendingKeys[]
    = { kTtl, kClientVersion, kReplyType, kSender, kMediaFiles, kUploading, kUploaded };

std::string baseNameOf(const std::string &path)
{
    return baseName(QString::fromStdString(path)).toStdString();
}

Json withBaseNames(const Json &mediaFiles)
{
    if (!mediaFiles.is_array())
        return mediaFiles;
    Json result = Json::array();
    // Each entry is copied, so cutting its name does not touch the stored metadata. Entries that
    // are no objects, or have no text as name, are kept unchanged.
    for (Json entry : mediaFiles) {
        if (entry.is_object()) {
            const auto name = entry.find("name");
            if (name != entry.end() && name->is_string())
                *name = baseNameOf(name->get<std::string>());
        }
        result.push_back(std::move(entry));
    }
    return result;
}

} // namespace

QString baseName(const QString &path)
{
    // A missing separator gives -1, so the larger index is the last separator of either kind: in
    // a/b\c.txt they stand at 1 and 3, and c.txt remains. A path ending in a separator gives an
    // empty name.
    const qsizetype slash
        = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return slash < 0 ? path : path.mid(slash + 1);
}

Json withoutLocalPaths(const Json &object)
{
    if (!object.is_object())
        return object;
    Json result = Json::object();
    for (const auto &[key, value] : object.items()) {
        if (key == kUploaded)
            continue;
        if (key == kMediaFiles || key == kQuotedMediaFiles) {
            result[key] = withBaseNames(value);
        } else if (key == kUploading && value.is_object()) {
            // Here the paths are the keys, so the object is rebuilt under new keys; in "files"
            // below they are the values, and the keys stay.
            Json uploading = Json::object();
            for (const auto &[path, entry] : value.items())
                uploading[baseNameOf(path)] = entry;
            result[key] = std::move(uploading);
        } else if (key == kFiles && value.is_object()) {
            Json files = Json::object();
            for (const auto &[name, file] : value.items())
                files[name] = file.is_string() ? Json(baseNameOf(file.get<std::string>())) : file;
            result[key] = std::move(files);
        } else {
            result[key] = value;
        }
    }
    return result;
}

Json callerKeysOf(const Json &stored)
{
    // "quote", "forward" and "mediaType" are not among the sending keys and so survive. Erasing an
    // absent key does nothing.
    Json keys = stored.is_object() ? stored : Json::object();
    for (const char *key : kSendingKeys)
        keys.erase(key);
    return keys;
}

std::optional<qint64> ttlOf(const Json &stored)
{
    if (!stored.is_object())
        return std::nullopt;
    const auto ttl = stored.find(kTtl);
    // The null that `forSending` writes for no ttl ends here, as do texts and fractions such as
    // 1.5.
    if (ttl == stored.end() || !ttl->is_number_integer())
        return std::nullopt;
    const qint64 seconds = ttl->get<qint64>();
    return seconds > 0 ? std::optional<qint64>(seconds) : std::nullopt;
}

} // namespace vx::metadata
