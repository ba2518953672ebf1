#pragma once

// Column tables of row objects. Include this only in a row's .cpp:
//
//   static const auto table = row::table<ChannelDO>("ChannelDO",
//       row::column("id", &ChannelDO::id),                        // required text
//       row::column("language", &ChannelDO::languageCode).orDefault(QStringLiteral("en")),
//       row::column("type", &ChannelDO::type),                    // enum by name, none if no match
//       row::column("isDeleted", &ChannelDO::isDeleted));         // flag: 1 or 0
//
// A member of type std::optional<X> reads a missing or null column as none and writes null; a
// bool is a flag (true only for the integer 1); any other member is required unless it has a
// default. An enum name that matches no value counts as missing.

#include "mappers/enum_table.h"
#include "mappers/mapped_member.h"
#include "model/column_map.h"

#include <QDateTime>

#include <tuple>

namespace vx::row {

namespace detail {

[[noreturn]] void throwWrongType(const char *expected, const ColumnValue &value);
[[noreturn]] void throwColumnError(std::string_view typeName, const QString &column,
                                   const QString &message);

} // namespace detail

// How one member type reads from a non-null column value and writes to one. `read` gives none for
// an enum name that matches no value and throws RowMappingException on a value of another type.
template<typename T> struct ColumnCodec;

template<> struct ColumnCodec<QString>
{
    static std::optional<QString> read(const ColumnValue &value);
    static ColumnValue write(const QString &value) { return value; }
};
template<> struct ColumnCodec<qint64>
{
    static std::optional<qint64> read(const ColumnValue &value);
    static ColumnValue write(const qint64 &value) { return value; }
};
// Reals take integers too: SQLite hands back a whole real of a column without affinity as one.
template<> struct ColumnCodec<double>
{
    static std::optional<double> read(const ColumnValue &value);
    static ColumnValue write(const double &value) { return value; }
};
// Flags: 1 or 0; only the integer 1 reads as true, anything else as false.
template<> struct ColumnCodec<bool>
{
    static std::optional<bool> read(const ColumnValue &value);
    static ColumnValue write(const bool &value) { return value ? 1 : 0; }
};
// Date-times: integer milliseconds since the epoch, read back as local date-times.
template<> struct ColumnCodec<QDateTime>
{
    static std::optional<QDateTime> read(const ColumnValue &value);
    static ColumnValue write(const QDateTime &value);
};
template<> struct ColumnCodec<QByteArray>
{
    static std::optional<QByteArray> read(const ColumnValue &value);
    static ColumnValue write(const QByteArray &value) { return value; }
};
// A JSON object kept as the JSON mapper's indented text.
template<> struct ColumnCodec<Json>
{
    static std::optional<Json> read(const ColumnValue &value);
    static ColumnValue write(const Json &value);
};
// Enums by exact name.
template<NamedEnum E> struct ColumnCodec<E>
{
    static std::optional<E> read(const ColumnValue &value)
    {
        if (!value.isText()) {
            detail::throwWrongType("the name of a value", value);
        }
        return enumFromName<E>(QStringView(value.text()));
    }
    static ColumnValue write(const E &value) { return enumText(value); }
};

template<typename T>
concept HasColumnCodec = requires
{
    &ColumnCodec<T>::read;
};

template<typename C, typename M> class Column
{
public:
    using Value = typename MappedMember<M>::Value;
    static constexpr bool nullable = MappedMember<M>::nullable;

    Column(const char *name, M C::*member)
        : _name(QString::fromLatin1(name))
        , _member(member)
    {
    }

    // Taken when the column is missing, null, or names no enum value.
    Column orDefault(Value value) const
    {
        Column copy = *this;
        copy._default = std::move(value);
        return copy;
    }
    // As orDefault, with a value made at each read (the current time, a random colour).
    Column orElse(Value (*make)()) const
    {
        Column copy = *this;
        copy._make = make;
        return copy;
    }
    // toMap leaves the column out when the value is none.
    Column omitWhenNull() const
    {
        Column copy = *this;
        copy._omitWhenNull = true;
        return copy;
    }
    // An enum column compared by the text form of whatever value it holds, never failing on its
    // type.
    Column matchTextForm() const requires NamedEnum<Value>
    {
        Column copy = *this;
        copy._read = [](const ColumnValue &value) {
            return enumFromName<Value>(value.textForm());
        };
        return copy;
    }
    // A conversion of this column alone.
    Column converter(ColumnValue (*write)(const Value &),
                     std::optional<Value> (*read)(const ColumnValue &)) const
    {
        Column copy = *this;
        copy._write = write;
        copy._read = read;
        return copy;
    }

    void read(const ColumnMap &map, C &out, std::string_view typeName) const
    {
        const ColumnValue *value = map.find(_name);
        std::optional<Value> result;
        if (value && !value->isNull()) {
            try {
                result = _read(*value);
            } catch (const FormatException &error) {
                detail::throwColumnError(typeName, _name, error.message());
            }
        }
        if (!result) {
            if (_default) {
                result = _default;
            } else if (_make) {
                result = _make();
            }
        }
        if (result) {
            out.*_member = std::move(*result);
        } else if constexpr (nullable) {
            out.*_member = std::nullopt;
        } else if constexpr (std::is_same_v<Value, bool>) {
            out.*_member = false;
        } else {
            detail::throwColumnError(typeName, _name, QStringLiteral("missing required value"));
        }
    }

    void write(const C &in, ColumnMap &map) const
    {
        const M &member = in.*_member;
        if constexpr (nullable) {
            if (!member) {
                if (!_omitWhenNull) {
                    map.set(_name, ColumnValue());
                }
                return;
            }
            map.set(_name, _write(*member));
        } else {
            map.set(_name, _write(member));
        }
    }

private:
    QString _name;
    M C::*_member;
    std::optional<Value> _default;
    Value (*_make)() = nullptr;
    bool _omitWhenNull = false;
    // A type without a codec of its own must be given a converter.
    std::optional<Value> (*_read)(const ColumnValue &) = defaultRead();
    ColumnValue (*_write)(const Value &) = defaultWrite();

    static constexpr auto defaultRead()
    {
        if constexpr (HasColumnCodec<Value>) {
            return &ColumnCodec<Value>::read;
        } else {
            return static_cast<std::optional<Value> (*)(const ColumnValue &)>(nullptr);
        }
    }
    static constexpr auto defaultWrite()
    {
        if constexpr (HasColumnCodec<Value>) {
            return &ColumnCodec<Value>::write;
        } else {
            return static_cast<ColumnValue (*)(const Value &)>(nullptr);
        }
    }
};

template<typename C, typename M> Column<C, M> column(const char *name, M C::*member)
{
    return Column<C, M>(name, member);
}

template<typename C, typename... Columns> class Table
{
public:
    Table(std::string_view typeName, Columns... columns)
        : _typeName(typeName)
        , _columns(std::move(columns)...)
    {
    }

    // Reads every column into `out`; columns of the map that match no member are ignored.
    void read(const ColumnMap &map, C &out) const
    {
        std::apply([&](const auto &...column) { (column.read(map, out, _typeName), ...); },
                   _columns);
    }
    // A new row read from the map.
    C read(const ColumnMap &map) const
    {
        C out;
        read(map, out);
        return out;
    }
    ColumnMap write(const C &in) const
    {
        ColumnMap map;
        map.reserve(sizeof...(Columns));
        std::apply([&](const auto &...column) { (column.write(in, map), ...); }, _columns);
        return map;
    }

private:
    std::string_view _typeName;
    std::tuple<Columns...> _columns;
};

template<typename C, typename... Columns>
Table<C, Columns...> table(std::string_view typeName, Columns... columns)
{
    return Table<C, Columns...>(typeName, std::move(columns)...);
}

// The current time of the injectable clock, for columns read as "now" when missing.
QDateTime now();

} // namespace vx::row
