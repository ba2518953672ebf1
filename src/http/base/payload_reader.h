/*
 * Picks at compile time how a JSON payload turns into the type a caller names. readPayload<T>
 * forwards to PayloadReader<T>; types without a specialization go to the JSON mapper. The
 * plain-value readers check the JSON type first and throw TypeError on a mismatch, so no value is
 * converted from, say, text to a number. Lists of text and optionals are built from the reader of
 * their element type.
 */
#pragma once

#include "http/base/api_exceptions.h"
#include "mappers/json_mapper.h"

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

namespace vx {

// How the payload of an answer ("entity"."data") becomes the type a caller asks for: the JSON
// itself, a plain value, or anything the JSON mapper reads (wire classes, lists of them).
// Specialize PayloadReader<T> for further types.
template<typename T, typename Enable = void> struct PayloadReader
{
    static T read(const nlohmann::ordered_json &data) { return json::read<T>(data); }
};

// Hands the payload on as a copy, whatever its JSON type, null included.
template<> struct PayloadReader<nlohmann::ordered_json>
{
    static nlohmann::ordered_json read(const nlohmann::ordered_json &data) { return data; }
};

template<> struct PayloadReader<QString>
{
    static QString read(const nlohmann::ordered_json &data)
    {
        if (!data.is_string())
            throw TypeError(QStringLiteral("The payload is no text"));
        // get_ref gives access to the stored string without copying it before the conversion from
        // UTF-8.
        return QString::fromStdString(data.get_ref<const std::string &>());
    }
};

template<> struct PayloadReader<bool>
{
    static bool read(const nlohmann::ordered_json &data)
    {
        if (!data.is_boolean())
            throw TypeError(QStringLiteral("The payload is no boolean"));
        return data.get<bool>();
    }
};

// Covers every integral type but bool, which has a reader of its own that accepts only true and
// false.
template<typename T>
struct PayloadReader<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>
{
    static T read(const nlohmann::ordered_json &data)
    {
        // Goes by how the number is stored: 3 is accepted, 3.0 is a floating-point value and is
        // refused.
        if (!data.is_number_integer())
            throw TypeError(QStringLiteral("The payload is no integer"));
        return data.get<T>();
    }
};

template<> struct PayloadReader<double>
{
    static double read(const nlohmann::ordered_json &data)
    {
        // Integers pass as well, so 3 reads as 3.0.
        if (!data.is_number())
            throw TypeError(QStringLiteral("The payload is no number"));
        return data.get<double>();
    }
};

template<> struct PayloadReader<QStringList>
{
    static QStringList read(const nlohmann::ordered_json &data)
    {
        if (!data.is_array())
            throw TypeError(QStringLiteral("The payload is no list"));
        QStringList list;
        // One element that is not text makes the whole list fail with TypeError; no partial list
        // is returned.
        for (const auto &element : data)
            list << PayloadReader<QString>::read(element);
        return list;
    }
};

template<typename T> struct PayloadReader<std::optional<T>>
{
    static std::optional<T> read(const nlohmann::ordered_json &data)
    {
        // Only null becomes an empty optional. A value of the wrong type still throws, through the
        // reader of T.
        if (data.is_null())
            return std::nullopt;
        return PayloadReader<T>::read(data);
    }
};

template<typename T> T readPayload(const nlohmann::ordered_json &data)
{
    return PayloadReader<T>::read(data);
}

} // namespace vx
