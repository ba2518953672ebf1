#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace vx {

// Name table of an enum declared with VX_ENUM: its values' names in declaration order. Enums
// travel on the wire and in the database by these names, never by position.
template<typename E> struct EnumTraits;

template<typename E>
concept NamedEnum = requires
{
    EnumTraits<E>::names;
};

namespace detail {

constexpr bool isEnumNameSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

constexpr std::size_t countEnumNames(std::string_view list)
{
    std::size_t count = 1;
    for (char c : list) {
        if (c == ',') {
            ++count;
        }
    }
    return count;
}

template<std::size_t N>
constexpr std::array<std::string_view, N> splitEnumNames(std::string_view list)
{
    std::array<std::string_view, N> names {};
    std::size_t index = 0;
    while (index < N) {
        const std::size_t comma = list.find(',');
        std::string_view name = list.substr(0, comma);
        while (!name.empty() && isEnumNameSpace(name.front())) {
            name.remove_prefix(1);
        }
        while (!name.empty() && isEnumNameSpace(name.back())) {
            name.remove_suffix(1);
        }
        names[index++] = name;
        if (comma == std::string_view::npos) {
            break;
        }
        list.remove_prefix(comma + 1);
    }
    return names;
}

} // namespace detail

// Declares `enum class Name { values... }` together with its name table. Values take no
// initialisers: the name table and the declaration come from the same list.
#define VX_ENUM(Name, ...)                                                                         \
    enum class Name { __VA_ARGS__ };                                                               \
    template<> struct EnumTraits<Name>                                                             \
    {                                                                                              \
        static constexpr std::string_view typeName = #Name;                                        \
        static constexpr auto names                                                                \
            = detail::splitEnumNames<detail::countEnumNames(#__VA_ARGS__)>(#__VA_ARGS__);          \
    };

template<NamedEnum E> constexpr std::size_t enumCount()
{
    return EnumTraits<E>::names.size();
}

// The names in declaration order.
template<NamedEnum E> constexpr std::span<const std::string_view> enumNames()
{
    return EnumTraits<E>::names;
}

// The values in declaration order.
template<NamedEnum E> constexpr std::array<E, enumCount<E>()> enumValues()
{
    std::array<E, enumCount<E>()> values {};
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<E>(i);
    }
    return values;
}

// The declared name of a value, exactly as spelled in the declaration.
template<NamedEnum E> constexpr std::string_view enumName(E value)
{
    const auto index = static_cast<std::size_t>(value);
    return index < enumCount<E>() ? EnumTraits<E>::names[index] : std::string_view {};
}

template<NamedEnum E> QString enumText(E value)
{
    const std::string_view name = enumName(value);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// The first value whose name equals the text exactly (case-sensitive, whole text); none when no
// name matches.
template<NamedEnum E> constexpr std::optional<E> enumFromName(std::string_view text)
{
    const auto &names = EnumTraits<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

template<NamedEnum E> std::optional<E> enumFromName(QStringView text)
{
    const auto &names = EnumTraits<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (text == QLatin1String(names[i].data(), qsizetype(names[i].size()))) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

// How the JSON mapper reads an enum: the text after its last '.', compared exactly, so
// "DELIVERED" and "ServerMessageType.DELIVERED" both name DELIVERED.
template<NamedEnum E> constexpr std::optional<E> enumFromWireName(std::string_view text)
{
    const std::size_t dot = text.rfind('.');
    return enumFromName<E>(dot == std::string_view::npos ? text : text.substr(dot + 1));
}

} // namespace vx
