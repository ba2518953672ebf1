#pragma once

#include "mappers/json_mapper.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace vx {

// A row map that cannot be read as its row: a required column missing or a column of the wrong
// type.
VX_DECLARE_EXCEPTION(RowMappingException, FormatException)

// One value of a database column, as SQLite stores it.
class ColumnValue
{
public:
    enum class Type { Null, Integer, Real, Text, Bytes };

    ColumnValue() = default;
    ColumnValue(std::nullptr_t) { }
    template<std::integral T>
    requires(!std::same_as<T, bool>) ColumnValue(T value)
        : _value(qint64(value))
    {
    }
    // Flags are stored as 1 and 0 by the rows themselves; a bare bool is most likely a mistake.
    ColumnValue(bool) = delete;
    ColumnValue(double value)
        : _value(value)
    {
    }
    ColumnValue(QString value)
        : _value(std::move(value))
    {
    }
    ColumnValue(const char *utf8)
        : _value(QString::fromUtf8(utf8))
    {
    }
    ColumnValue(QByteArray value)
        : _value(std::move(value))
    {
    }

    Type type() const { return Type(_value.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isText() const { return type() == Type::Text; }
    bool isBytes() const { return type() == Type::Bytes; }

    // Each accessor expects its own type; check type() first.
    qint64 integer() const { return std::get<qint64>(_value); }
    double real() const { return std::get<double>(_value); }
    const QString &text() const { return std::get<QString>(_value); }
    const QByteArray &bytes() const { return std::get<QByteArray>(_value); }

    // The value written out as text: digits of a number, the text itself, bytes as UTF-8,
    // "null" for null.
    QString textForm() const;

    bool operator==(const ColumnValue &other) const = default;

private:
    std::variant<std::monostate, qint64, double, QString, QByteArray> _value;
};

// A row as column name -> value, in insertion order: what rows give to the database layer and
// take back from it.
class ColumnMap
{
public:
    using Entry = OrderedMap<ColumnValue>::Entry;
    using const_iterator = OrderedMap<ColumnValue>::const_iterator;

    ColumnMap() = default;
    ColumnMap(std::initializer_list<Entry> entries)
        : _entries(entries)
    {
    }

    // Replaces the value of an existing column in its place, or appends the column.
    void set(const QString &column, ColumnValue value)
    {
        _entries.insert(column, std::move(value));
    }
    bool remove(QStringView column) { return _entries.remove(column); }

    // The column's value, or nullptr when the map has no such column.
    const ColumnValue *find(QStringView column) const { return _entries.find(column); }
    bool contains(QStringView column) const { return _entries.contains(column); }
    // The column's value; null when the map has no such column.
    ColumnValue value(QStringView column) const { return _entries.value(column); }

    QStringList columns() const;
    qsizetype size() const { return _entries.size(); }
    bool isEmpty() const { return _entries.isEmpty(); }
    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }
    void reserve(qsizetype count) { _entries.reserve(count); }

    bool operator==(const ColumnMap &other) const = default;

private:
    OrderedMap<ColumnValue> _entries;
};

// The map as a JSON object: numbers and text as they are, bytes as a list of byte values.
Json toJson(const ColumnMap &map);

} // namespace vx
