#pragma once

// Field tables of mapped classes. Include this only in the .cpp that defines a class's table:
//
//   VX_JSON_MAPPING(MediaFile,
//       json::field("id", &MediaFile::id).withDefault(""),
//       json::field("mediaType", &MediaFile::mediaType).alias("type"),
//       json::field("ttl", &Request::ttl).omitWhenNull(),
//       json::field("type", &ServerMessage::type).converter<MessageTypeConverter>(),
//       json::derived("cacheName", &MediaFile::cacheName))
//
// A member of type std::optional<X> may be null (reads as none, writes null); any other member
// is required: reading fails when it is missing or null and no default is declared.

#include "mappers/json_mapper.h"

#include <array>
#include <limits>
#include <tuple>

namespace vx::json {

enum class WriteMode {
    Written, // a null value is written as null (or as the default, when one is declared)
    OmitWhenNull, // a null value leaves the key out; on read a null keeps the member's own default
    NeverWritten, // read, never written
};

namespace detail {

const Json *findMember(const Json &object, std::string_view key);
// An object without members.
const Json &emptyObject();
// Appends without looking for the key: keys of a table are unique.
void appendMember(Json &object, std::string_view key, Json value);
void reserveMembers(Json &object, std::size_t count);
Json decodeObjectText(const Json &value, std::string_view typeName);
[[noreturn]] void throwFieldError(std::string_view typeName, std::string_view key,
                                  const QString &message);

} // namespace detail

template<typename C, typename M> class Field
{
public:
    using Value = typename MappedMember<M>::Value;
    static constexpr bool nullable = MappedMember<M>::nullable;

    Field(std::string_view key, M C::*member)
        : _key(key)
        , _member(member)
    {
    }

    // Further member names tried in order on read when the key is missing or null.
    Field alias(std::string_view name) const
    {
        Q_ASSERT(_aliasCount < _aliases.size());
        Field copy = *this;
        copy._aliases[copy._aliasCount++] = name;
        return copy;
    }
    // Read when the member is missing or null; written in place of a null value.
    Field withDefault(Json value) const
    {
        Field copy = *this;
        copy._default = std::move(value);
        copy._defaultValue = copy.decodedDefault();
        return copy;
    }
    // As withDefault, with a value that is only known at run time (a deployment setting).
    Field withDefaultFrom(Json (*makeDefault)()) const
    {
        Field copy = *this;
        copy._makeDefault = makeDefault;
        return copy;
    }
    Field omitWhenNull() const { return withMode(WriteMode::OmitWhenNull); }
    Field neverWritten() const { return withMode(WriteMode::NeverWritten); }
    // A converter of this field alone: `static Json toJson(const Value &)` and
    // `static Value fromJson(const Json &)`; it sees no null values. A converter that also has
    // `static Value fromText(std::string_view)`, which must give what fromJson gives for that
    // text, reads parsed text without a Json.
    template<typename Converter> Field converter() const
    {
        Field copy = *this;
        copy._read = [](const Json &value) -> std::optional<Value> {
            return Converter::fromJson(value);
        };
        if constexpr (requires(std::string_view text) { Converter::fromText(text); }) {
            copy._readText = [](std::string_view text) -> std::optional<Value> {
                return Converter::fromText(text);
            };
        }
        copy._defaultValue = copy.decodedDefault();
        copy._write = [](const Value &value) -> Json {
            return Converter::toJson(value);
        };
        return copy;
    }

    void read(const Json &object, C &out, std::string_view typeName) const
    {
        const Json *value = detail::findMember(object, _key);
        for (std::size_t i = 0; i < _aliasCount && (!value || value->is_null()); ++i) {
            value = detail::findMember(object, _aliases[i]);
        }
        Json madeDefault;
        if ((!value || value->is_null()) && _default) {
            value = &*_default;
        } else if ((!value || value->is_null()) && _makeDefault) {
            madeDefault = _makeDefault();
            value = &madeDefault;
        }
        if (!value || value->is_null()) {
            readNull(out, typeName);
            return;
        }
        readPresent(*value, out, typeName);
    }

    // read() of the parsed object's member. The common types are taken straight from the parsed
    // value; any other value is copied into a Json and read as read() reads it. False when the
    // copy would not be the value parseUntrusted gives.
    bool readParsed(const ParsedObject &object, C &out, std::string_view typeName) const
    {
        std::optional<ParsedValue> value = object.member(_key);
        for (std::size_t i = 0; i < _aliasCount && (!value || value->isNull()); ++i) {
            value = object.member(_aliases[i]);
        }
        if (!value || value->isNull()) {
            // Missing and null read alike: the default, none or the failure.
            if (_defaultValue) {
                out.*_member = *_defaultValue;
            } else {
                read(detail::emptyObject(), out, typeName);
            }
            return true;
        }
        if (_readText && value->kind() == ParsedValue::Kind::Text) {
            std::optional<Value> result = _readText(value->text());
            if (!result) {
                readNull(out, typeName);
            } else {
                out.*_member = std::move(*result);
            }
            return true;
        }
        if (_read == &Codec<Value>::read && readDirect(*value, out, typeName)) {
            return true;
        }
        const std::optional<Json> copy = value->toJson();
        if (!copy) {
            return false;
        }
        readPresent(*copy, out, typeName);
        return true;
    }

    void write(const C &in, Json &object) const
    {
        if (_mode == WriteMode::NeverWritten) {
            return;
        }
        const M &member = in.*_member;
        if (isNull(member)) {
            if (_mode != WriteMode::OmitWhenNull) {
                detail::appendMember(object, _key,
                                     _default           ? *_default
                                         : _makeDefault ? _makeDefault()
                                                        : Json());
            }
            return;
        }
        if constexpr (nullable) {
            detail::appendMember(object, _key, _write(*member));
        } else {
            detail::appendMember(object, _key, _write(member));
        }
    }

private:
    Field withMode(WriteMode mode) const
    {
        Field copy = *this;
        copy._mode = mode;
        return copy;
    }

    // What read() gives for a missing member, decoded once: none when it is no plain value (no
    // default, a null one, one that reads as null or fails), which read() then handles.
    std::optional<Value> decodedDefault() const
    {
        if (!_default || _default->is_null()) {
            return std::nullopt;
        }
        try {
            return _read(*_default);
        } catch (const JsonMappingException &) {
            return std::nullopt;
        }
    }

    void readPresent(const Json &value, C &out, std::string_view typeName) const
    {
        std::optional<Value> result;
        try {
            result = _read(value);
        } catch (const JsonMappingException &error) {
            detail::throwFieldError(typeName, _key, error.message());
        }
        if (!result) {
            readNull(out, typeName);
            return;
        }
        out.*_member = std::move(*result);
    }

    // What Codec<Value>::read gives for the value, where that needs no Json; false for the
    // values it leaves to the Json.
    bool readDirect(const ParsedValue &value, C &out, std::string_view typeName) const
    {
        using Kind = ParsedValue::Kind;
        const Kind kind = value.kind();
        if constexpr (std::is_same_v<Value, QString>) {
            if (kind == Kind::Text) {
                const std::string_view text = value.text();
                out.*_member = QString::fromUtf8(text.data(), qsizetype(text.size()));
                return true;
            }
        } else if constexpr (std::is_same_v<Value, bool>) {
            if (kind == Kind::Boolean) {
                out.*_member = value.boolean();
                return true;
            }
        } else if constexpr (std::is_same_v<Value, qint64>) {
            if (kind == Kind::Integer) {
                out.*_member = value.integer();
                return true;
            }
        } else if constexpr (std::is_same_v<Value, int>) {
            if (kind == Kind::Integer && value.integer() >= std::numeric_limits<int>::min()
                && value.integer() <= std::numeric_limits<int>::max()) {
                out.*_member = int(value.integer());
                return true;
            }
        } else if constexpr (std::is_same_v<Value, QDateTime>) {
            if (kind == Kind::Integer) {
                out.*_member = DateTimeConverter::localFromMSecs(value.integer());
                return true;
            }
        } else if constexpr (std::is_same_v<Value, Json>) {
            if (kind == Kind::Object) {
                std::optional<Json> copy = value.toJson();
                if (!copy) {
                    return false;
                }
                out.*_member = std::move(*copy);
                return true;
            }
        } else if constexpr (NamedEnum<Value>) {
            if (kind == Kind::Text) {
                const std::optional<Value> result = enumFromWireName<Value>(value.text());
                if (!result) {
                    readNull(out, typeName);
                } else {
                    out.*_member = *result;
                }
                return true;
            }
        }
        return false;
    }

    static bool isNull(const M &member)
    {
        if constexpr (nullable) {
            return !member.has_value();
        } else if constexpr (std::is_same_v<M, Json>) {
            return member.is_null();
        } else {
            return false;
        }
    }

    void readNull(C &out, std::string_view typeName) const
    {
        if (_mode == WriteMode::OmitWhenNull) {
            return;
        }
        if constexpr (nullable) {
            out.*_member = std::nullopt;
        } else {
            detail::throwFieldError(typeName, _key, QStringLiteral("missing required value"));
        }
    }

    std::string_view _key;
    M C::*_member;
    std::array<std::string_view, 2> _aliases {};
    std::size_t _aliasCount = 0;
    std::optional<Json> _default;
    std::optional<Value> _defaultValue;
    Json (*_makeDefault)() = nullptr;
    WriteMode _mode = WriteMode::Written;
    std::optional<Value> (*_read)(const Json &) = &Codec<Value>::read;
    std::optional<Value> (*_readText)(std::string_view) = nullptr;
    Json (*_write)(const Value &) = &Codec<Value>::write;
};

// A value computed from the fields: written after them under its own key, never read.
template<typename C, typename R> class Derived
{
public:
    Derived(std::string_view key, R (C::*getter)() const)
        : _key(key)
        , _getter(getter)
    {
    }
    Derived neverWritten() const
    {
        Derived copy = *this;
        copy._written = false;
        return copy;
    }

    void read(const Json &, C &, std::string_view) const { }
    bool readParsed(const ParsedObject &, C &, std::string_view) const { return true; }
    void write(const C &in, Json &object) const
    {
        if (_written) {
            detail::appendMember(object, _key, json::write((in.*_getter)()));
        }
    }

private:
    std::string_view _key;
    R (C::*_getter)() const;
    bool _written = true;
};

template<typename C, typename M> Field<C, M> field(std::string_view key, M C::*member)
{
    return Field<C, M>(key, member);
}

template<typename C, typename R> Derived<C, R> derived(std::string_view key, R (C::*getter)() const)
{
    return Derived<C, R>(key, getter);
}

template<typename C, typename... Members> class Table
{
public:
    Table(std::string_view typeName, Members... members)
        : _typeName(typeName)
        , _members(std::move(members)...)
    {
    }

    // Members that match no field are ignored; a text holding an object is decoded first.
    void read(const Json &value, C &out) const
    {
        if (!value.is_object()) {
            const Json decoded = detail::decodeObjectText(value, _typeName);
            read(decoded, out);
            return;
        }
        std::apply([&](const auto &...member) { (member.read(value, out, _typeName), ...); },
                   _members);
    }

    // read() of a parsed value; false when it leaves the value to read() (see
    // JsonMapping::readParsed).
    bool readParsed(const ParsedValue &value, C &out) const
    {
        if (!value.isObject()) {
            return false;
        }
        const ParsedObject object(value);
        return std::apply(
            [&](const auto &...member) {
                return (member.readParsed(object, out, _typeName) && ...);
            },
            _members);
    }

    Json write(const C &in) const
    {
        Json object = Json::object();
        detail::reserveMembers(object, sizeof...(Members));
        std::apply([&](const auto &...member) { (member.write(in, object), ...); }, _members);
        return object;
    }

private:
    std::string_view _typeName;
    std::tuple<Members...> _members;
};

template<typename C, typename... Members>
Table<C, Members...> table(std::string_view typeName, Members... members)
{
    return Table<C, Members...>(typeName, std::move(members)...);
}

} // namespace vx::json

// Defines JsonMapping<Type> from its fields and derived values, in writing order. Use inside
// namespace vx.
#define VX_JSON_MAPPING(Type, ...)                                                                 \
    const auto &JsonMapping<Type>::table()                                                         \
    {                                                                                              \
        static const auto instance = ::vx::json::table<Type>(#Type, __VA_ARGS__);                  \
        return instance;                                                                           \
    }                                                                                              \
    void JsonMapping<Type>::read(const Json &json, Type &out)                                      \
    {                                                                                              \
        table().read(json, out);                                                                   \
    }                                                                                              \
    bool JsonMapping<Type>::readParsed(const ::vx::json::ParsedValue &json, Type &out)             \
    {                                                                                              \
        /* A failure is left to read(), which reports it. */                                       \
        try {                                                                                      \
            return table().readParsed(json, out);                                                  \
        } catch (const JsonMappingException &) {                                                   \
            return false;                                                                          \
        }                                                                                          \
    }                                                                                              \
    Json JsonMapping<Type>::write(const Type &value)                                               \
    {                                                                                              \
        return table().write(value);                                                               \
    }                                                                                              \
    VX_JSON_INSTANTIATE(Type)
