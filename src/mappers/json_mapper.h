#pragma once

// The JSON mapper: one set of rules for every value that travels as JSON (wire classes, enums,
// date-times, durations, lists and maps). Mapped classes declare a field table in their .cpp
// (see json_field_table.h); this header holds only what callers need.

#include "mappers/enum_table.h"
#include "mappers/json_number.h"
#include "mappers/mapped_member.h"
#include "mappers/ordered_map.h"
#include "utils/exception.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QVarLengthArray>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vx {

// Keeps key order and tells integers from reals.
using Json = nlohmann::ordered_json;

// A read that cannot build the asked value: bad JSON text, a missing required member, a value
// of the wrong type.
VX_DECLARE_EXCEPTION(JsonMappingException, FormatException)

// Indented: one space per level, each member and element on its own line, ": " after keys, "[]"
// and "{}" for empty containers. Compact: no whitespace at all.
enum class JsonTextForm { Indented, Compact };

namespace json {

// A value of JSON text read in place by the fast reader (see withParsed), before anything is
// copied into a Json. Valid only during the call that handed it out.
class ParsedValue
{
public:
    enum class Kind { Null, Boolean, Integer, Unsigned, Real, Text, Array, Object };

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isObject() const { return kind() == Kind::Object; }
    // Of a value of that kind only.
    bool boolean() const;
    qint64 integer() const;
    std::string_view text() const;

    // The value as parseUntrusted gives it; none for one that it may read otherwise (a negative
    // zero).
    std::optional<Json> toJson() const;

private:
    friend struct ParsedAccess;
    ParsedValue() = default;

    alignas(void *) unsigned char _element[2 * sizeof(void *)] {};
};

// The members of a parsed object, gathered once for the lookups of its fields.
class ParsedObject
{
public:
    // No members when the value is no object.
    explicit ParsedObject(const ParsedValue &object);

    // Of a repeated name the last, as parseUntrusted keeps it; none when missing.
    std::optional<ParsedValue> member(std::string_view key) const;

private:
    struct Member
    {
        std::string_view key;
        // The value's element.
        alignas(void *) unsigned char value[2 * sizeof(void *)];
    };
    QVarLengthArray<Member, 16> _members;
};

// Calls `read` with each element of a parsed array in order, while it gives true. False when the
// value is no array or `read` gave false.
template<typename Read> bool forEachElement(const ParsedValue &array, Read &&read);

// Parses JSON text from outside with the fast reader and calls `read` with its value. False
// without calling it when the fast reader refuses the text (parseUntrusted then decides: it
// applies its rules for surrogates and depth, or reports the error), and false when `read` gives
// false. Not reentrant: a nested call gives false.
template<typename Read> bool withParsed(std::string_view text, Read &&read);

} // namespace json

// A class with a field table. Declared after the class with VX_JSON_MAPPED(Class), defined in the
// class's .cpp with VX_JSON_MAPPING (json_field_table.h). The class's reads and writes, alone and
// as lists, are instantiated there once, not in every file that maps it.
template<typename T> struct JsonMapping;

template<typename T>
concept JsonMappedClass = requires(const T &value, const Json &json, T &out)
{
    JsonMapping<T>::read(json, out);
    {
        JsonMapping<T>::write(value)
        } -> std::same_as<Json>;
};

#define VX_JSON_MAPPED(Type)                                                                       \
    template<> struct JsonMapping<Type>                                                            \
    {                                                                                              \
        static void read(const Json &json, Type &out);                                             \
        static bool readParsed(const json::ParsedValue &json, Type &out);                          \
        static Json write(const Type &value);                                                      \
        static const auto &table();                                                                \
    };                                                                                             \
    namespace json {                                                                               \
    extern template Type read<Type>(const Json &);                                                 \
    extern template Json write<Type>(const Type &);                                                \
    extern template QList<Type> read<QList<Type>>(const Json &);                                   \
    extern template Json write<QList<Type>>(const QList<Type> &);                                  \
    }

// The reads and writes that VX_JSON_MAPPED declares, for a class whose JsonMapping is written by
// hand; VX_JSON_MAPPING makes them itself.
#define VX_JSON_INSTANTIATE(Type)                                                                  \
    namespace json {                                                                               \
    template Type read<Type>(const Json &);                                                        \
    template Json write<Type>(const Type &);                                                       \
    template QList<Type> read<QList<Type>>(const Json &);                                          \
    template Json write<QList<Type>>(const QList<Type> &);                                         \
    }

// Date-times travel as integer milliseconds since the epoch and come back as local date-times.
struct DateTimeConverter
{
    static Json toJson(const QDateTime &value);
    // Takes only an integer.
    static QDateTime fromJson(const Json &value);

    // The local date-time of an instant, in the system time zone as it was at start
    // (conversionZone of it). Qt's LocalTime re-reads the zone file on every conversion, which
    // made it the slowest step of reading a message.
    static QDateTime localFromMSecs(qint64 msecsSinceEpoch);

    // The zone local date-times are made in for that system zone: Qt's own UTC zone for a zone
    // that is UTC at all times (Etc/UTC and the like), whose rule Qt would evaluate anew on every
    // conversion; the system zone itself otherwise.
    static QTimeZone conversionZone(const QTimeZone &system);
};

namespace json {

// The deepest nesting of arrays and objects that JSON text from outside may have.
inline constexpr int kMaxJsonDepth = 128;

// Decodes JSON text that comes from outside the program: answers of the service, realtime frames,
// stored documents. Every such text is read here. Beyond the JSON library's own reading:
// - an escape of an unpaired UTF-16 surrogate ("\ud83d" without its low half, or a low half
//   alone), which JSON's grammar allows, reads as U+FFFD instead of failing the whole text;
// - text nested deeper than kMaxJsonDepth is refused before anything is built, since copying,
//   comparing and writing a value recurse once per level.
// Throws JsonMappingException with the reason.
Json parseUntrusted(std::string_view text);
// As parseUntrusted; none instead of an exception.
std::optional<Json> tryParseUntrusted(std::string_view text);

// parseUntrusted of the text (QString as UTF-8).
Json parse(std::string_view text);
Json parse(const QString &text);
Json parse(const QByteArray &text);
// The JSON object a stored text holds; an empty object when the text is empty, no valid JSON or
// no object.
Json objectOfText(const QString &text);

std::string dump(const Json &value, JsonTextForm form = JsonTextForm::Indented);
QString text(const Json &value, JsonTextForm form = JsonTextForm::Indented);

[[noreturn]] void throwMappingError(const QString &message);

// Codec<T>: how one type reads from a non-null JSON value and writes to JSON. `read` gives none
// for a value that reads as null (an enum name that matches no value) and throws on a value of
// the wrong type.
template<typename T> struct Codec;

// Reads a member of declared type T: std::optional<X> takes null as none, every other type
// fails on null.
template<typename T> T read(const Json &value);

template<typename T> Json write(const T &value)
{
    if constexpr (MappedMember<T>::nullable) {
        return value ? Codec<typename MappedMember<T>::Value>::write(*value) : Json();
    } else {
        return Codec<T>::write(value);
    }
}

template<typename T> T read(const Json &value)
{
    if constexpr (MappedMember<T>::nullable) {
        if (value.is_null()) {
            return std::nullopt;
        }
        return Codec<typename MappedMember<T>::Value>::read(value);
    } else {
        if (value.is_null()) {
            throwMappingError(QStringLiteral("null where a value is required"));
        }
        std::optional<T> result = Codec<T>::read(value);
        if (!result) {
            throwMappingError(QStringLiteral("no value matches ")
                              + QString::fromStdString(value.dump()));
        }
        return std::move(*result);
    }
}

namespace detail {

bool withParsed(std::string_view text, void *context,
                bool (*read)(void *context, const ParsedValue &value));

bool forEachElement(const ParsedValue &array, void *context,
                    bool (*read)(void *context, const ParsedValue &value));

} // namespace detail

template<typename Read> bool forEachElement(const ParsedValue &array, Read &&read)
{
    return detail::forEachElement(
        array, &read, [](void *context, const ParsedValue &value) -> bool {
            return (*static_cast<std::remove_reference_t<Read> *>(context))(value);
        });
}

template<typename Read> bool withParsed(std::string_view text, Read &&read)
{
    return detail::withParsed(text, &read, [](void *context, const ParsedValue &value) -> bool {
        return (*static_cast<std::remove_reference_t<Read> *>(context))(value);
    });
}

// read<T> of a mapped class from a parsed value, without copying the value into a Json first.
// `out` must be a T made by T {}. True with `out` set as read<T> sets it; false, with `out` in
// any state, when it leaves the value to read<T> of its toJson(), which then gives the value or
// the error.
template<JsonMappedClass T> bool readParsed(const ParsedValue &value, T &out)
{
    if (value.isNull())
        return false;
    return JsonMapping<T>::readParsed(value, out);
}

template<typename T> T fromText(std::string_view text)
{
    return read<T>(parse(text));
}
template<typename T> T fromText(const QString &text)
{
    return read<T>(parse(text));
}
template<typename T> T fromText(const QByteArray &text)
{
    return read<T>(parse(text));
}
template<typename T> QString toText(const T &value, JsonTextForm form = JsonTextForm::Indented)
{
    return text(write(value), form);
}

template<> struct Codec<QString>
{
    static std::optional<QString> read(const Json &value);
    static Json write(const QString &value);
};
template<> struct Codec<bool>
{
    static std::optional<bool> read(const Json &value);
    static Json write(const bool &value);
};
// Integers take only JSON integers (or a text holding one): 5.0 is no integer.
template<> struct Codec<qint64>
{
    static std::optional<qint64> read(const Json &value);
    static Json write(const qint64 &value);
};
template<> struct Codec<int>
{
    static std::optional<int> read(const Json &value);
    static Json write(const int &value);
};
// Reals take reals and integers alike (a server may send 5 for 5.0).
template<> struct Codec<double>
{
    static std::optional<double> read(const Json &value);
    static Json write(const double &value);
};
// Any number, kept as read.
template<> struct Codec<Number>
{
    static std::optional<Number> read(const Json &value);
    static Json write(const Number &value);
};
template<> struct Codec<QDateTime>
{
    static std::optional<QDateTime> read(const Json &value);
    static Json write(const QDateTime &value);
};
// Durations travel as integer microseconds.
template<> struct Codec<std::chrono::microseconds>
{
    static std::optional<std::chrono::microseconds> read(const Json &value);
    static Json write(const std::chrono::microseconds &value);
};
// A JSON object with values of any type (or a text that holds one).
template<> struct Codec<Json>
{
    static std::optional<Json> read(const Json &value);
    static Json write(const Json &value);
};

template<NamedEnum E> struct Codec<E>
{
    static std::optional<E> read(const Json &value)
    {
        if (!value.is_string()) {
            return std::nullopt;
        }
        return enumFromWireName<E>(value.get_ref<const std::string &>());
    }
    static Json write(const E &value) { return Json(std::string(enumName(value))); }
};

// Lists read from a JSON array; a list of text also from a JSON text that holds one.
template<typename L> struct ListCodec
{
    using Element = typename L::value_type;

    static std::optional<L> read(const Json &value)
    {
        if constexpr (std::is_same_v<Element, QString>) {
            if (value.is_string()) {
                return read(parse(value.get_ref<const std::string &>()));
            }
        }
        if (!value.is_array()) {
            throwMappingError(QStringLiteral("expected a list"));
        }
        L list;
        list.reserve(qsizetype(value.size()));
        for (const Json &element : value) {
            list.push_back(json::read<Element>(element));
        }
        return list;
    }
    static Json write(const L &list)
    {
        Json array = Json::array();
        for (const Element &element : list) {
            array.push_back(json::write(element));
        }
        return array;
    }
};
template<typename V> struct Codec<QList<V>> : ListCodec<QList<V>>
{
};
template<typename V> struct Codec<std::vector<V>> : ListCodec<std::vector<V>>
{
};

// Maps from text keys read from a JSON object, or from a text that holds one.
template<typename V> struct Codec<OrderedMap<V>>
{
    static std::optional<OrderedMap<V>> read(const Json &value)
    {
        if (value.is_string()) {
            return read(parse(value.get_ref<const std::string &>()));
        }
        if (!value.is_object()) {
            throwMappingError(QStringLiteral("expected a map"));
        }
        OrderedMap<V> map;
        map.reserve(qsizetype(value.size()));
        for (const auto &[key, element] : value.items()) {
            map.insert(QString::fromStdString(key), json::read<V>(element));
        }
        return map;
    }
    static Json write(const OrderedMap<V> &map)
    {
        Json object = Json::object();
        for (const auto &[key, element] : map) {
            object[key.toStdString()] = json::write(element);
        }
        return object;
    }
};

template<JsonMappedClass T> struct Codec<T>
{
    static std::optional<T> read(const Json &value)
    {
        T out {};
        JsonMapping<T>::read(value, out);
        return out;
    }
    static Json write(const T &value) { return JsonMapping<T>::write(value); }
};

} // namespace json
} // namespace vx
