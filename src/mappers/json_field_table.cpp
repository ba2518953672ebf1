/*
 * Gives the field tables their access to JSON objects: reading scans the members in stored order,
 * writing appends to the object's underlying container, and failures leave as mapping exceptions.
 */
#include "mappers/json_field_table.h"

namespace vx::json::detail {

// The pointer leads into the object, so it must not outlive it or a change of its members.
const Json *findMember(const Json &object, std::string_view key)
{
    for (const auto &member : object.get_ref<const Json::object_t &>()) {
        if (member.first == key) {
            return &member.second;
        }
    }
    return nullptr;
}

const Json &emptyObject()
{
    static const Json empty = Json::object();
    return empty;
}

void appendMember(Json &object, std::string_view key, Json value)
{
    // The cast reaches the container's own emplace_back, which skips the map's key search; a key
    // appended twice would stay twice, and findMember would return the first.
    auto &members = static_cast<Json::object_t::Container &>(object.get_ref<Json::object_t &>());
    members.emplace_back(std::string(key), std::move(value));
}

void reserveMembers(Json &object, std::size_t count)
{
    object.get_ref<Json::object_t &>().reserve(count);
}

Json decodeObjectText(const Json &value, std::string_view typeName)
{
    if (value.is_string()) {
        std::optional<Json> decoded = tryParseUntrusted(value.get_ref<const std::string &>());
        // Text such as "[1]" parses but holds no object, so it ends in the error below, which
        // reports the outer value's type: got string.
        if (decoded && decoded->is_object()) {
            return std::move(*decoded);
        }
    }
    throwMappingError(QStringLiteral("%1: expected an object, got %2")
                          .arg(QLatin1String(typeName.data(), qsizetype(typeName.size())),
                               QLatin1String(value.type_name())));
}

void throwFieldError(std::string_view typeName, std::string_view key, const QString &message)
{
    throwMappingError(QStringLiteral("%1.%2: %3")
                          .arg(QLatin1String(typeName.data(), qsizetype(typeName.size())),
                               QLatin1String(key.data(), qsizetype(key.size())), message));
}

} // namespace vx::json::detail
