/*
 * Builds the metadata object of a message row, replaces its quote and turns it into text, working
 * on copies so that the caller's object stays unchanged.
 */
#include "actions/messages/message_metadata.h"

namespace vx::metadata {

Json forSending(const std::optional<Json> &caller, std::optional<qint64> ttl,
                const QString &clientVersion)
{
    Json result = caller && caller->is_object() ? *caller : Json::object();
    // Without a ttl the key is still written, as null; both keys overwrite those of the caller.
    result[kTtl] = ttl ? Json(*ttl) : Json(nullptr);
    result[kClientVersion] = clientVersion.toStdString();
    return result;
}

QString compact(const Json &metadata)
{
    return json::text(metadata, JsonTextForm::Compact);
}

QString indented(const Json &metadata)
{
    return json::text(metadata, JsonTextForm::Indented);
}

QString withQuote(const QString &metadata, const QString &encryptedQuote)
{
    Json object = json::objectOfText(metadata);
    object[kQuote] = encryptedQuote.toStdString();
    return compact(object);
}

} // namespace vx::metadata
