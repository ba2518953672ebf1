/*
 * Reads and writes the JSON envelope around the gateway's answers. The readers go through
 * member(), which yields a null pointer for a missing step, so a body of an unexpected shape leads
 * to a default or a TypeError rather than an invalid access. ok() and error() build envelopes that
 * the same readers understand.
 */
#include "http/base/response_envelope.h"

#include "http/base/api_exceptions.h"
#include "mappers/json_mapper.h"

namespace vx::envelope {

using Json = nlohmann::ordered_json;

namespace {

// The pointer leads into `object` and is valid only as long as that lives. A key that is present
// with the value null gives a pointer to that null, not a null pointer.
const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const Json *meta(const Json &body)
{
    const Json *entity = member(body, "entity");
    return entity ? member(*entity, "meta") : nullptr;
}

// Text is taken without its JSON quotes; other values are written as JSON, so the number 404
// becomes "404".
QString textOf(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get_ref<const std::string &>())
                             : QString::fromStdString(value.dump());
}

} // namespace

Json parse(const QByteArray &body)
{
    try {
        // Every string must be well-formed UTF-8; nesting is bounded.
        return json::parseUntrusted(std::string_view(body.constData(), std::size_t(body.size())));
    } catch (const JsonMappingException &e) {
        // Callers see one exception type for an unreadable body, with the mapper's reason kept in
        // the message.
        throw FormatException(QStringLiteral("The answer cannot be read: ") + e.message());
    }
}

bool isOk(const Json &body)
{
    const Json *m = meta(body);
    const Json *status = m ? member(*m, "status") : nullptr;
    // The comparison is exact, so "ok" does not count; the numeric top-level status plays no part.
    return status && status->is_string() && status->get_ref<const std::string &>() == "OK";
}

QString errorMessage(const Json &body)
{
    // Status 409 with the message "Taken" gives "Logical response code: 409 - Taken". A missing
    // status prints as null.
    const Json *status = member(body, "status");
    const Json *m = meta(body);
    const Json *reason = m ? member(*m, "message") : nullptr;
    return QStringLiteral("Logical response code: ")
        + (status ? textOf(*status) : QStringLiteral("null")) + QStringLiteral(" - ")
        + (reason && !reason->is_null() ? textOf(*reason) : QStringLiteral("unknown reason"));
}

qint64 code(const Json &body)
{
    const Json *status = member(body, "status");
    if (!status || !status->is_number_integer())
        throw TypeError(QStringLiteral("The logical response code is no integer"));
    return status->get<qint64>();
}

Json data(const Json &body)
{
    const Json *entity = member(body, "entity");
    const Json *value = entity ? member(*entity, "data") : nullptr;
    return value ? *value : Json();
}

Json data(Json &&body)
{
    const Json *entity = member(body, "entity");
    const Json *value = entity ? member(*entity, "data") : nullptr;
    // member() only hands out const pointers, but the body itself is not const, so the cast is
    // allowed. The body's "data" is moved from afterwards.
    return value ? std::move(*const_cast<Json *>(value)) : Json();
}

Json ok(Json data, qint64 code)
{
    Json body = Json::object();
    body["status"] = code;
    body["entity"] = Json::object();
    body["entity"]["meta"] = Json { { "status", "OK" } };
    body["entity"]["data"] = std::move(data);
    return body;
}

Json error(qint64 code, const QString &message, Json data)
{
    Json body = Json::object();
    body["status"] = code;
    body["entity"] = Json::object();
    body["entity"]["meta"] = Json::object();
    body["entity"]["meta"]["status"] = "ERROR";
    // With no message the key is left out, and errorMessage() then says "unknown reason".
    if (!message.isEmpty())
        body["entity"]["meta"]["message"] = message.toStdString();
    body["entity"]["data"] = std::move(data);
    return body;
}

} // namespace vx::envelope
