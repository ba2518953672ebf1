/*
 * Converts single column values to and from C++ types for the column tables of the row classes.
 * Most readers insist on the stored type and throw RowMappingException otherwise; bool and double
 * are more lenient. Null is not handled apart here: to the strict readers it is just another wrong
 * type.
 */
#include "model/row_mapper.h"

#include "utils/clock.h"

namespace vx::row {

namespace detail {

namespace {

const char *typeName(ColumnValue::Type type)
{
    switch (type) {
    case ColumnValue::Type::Null:
        return "null";
    case ColumnValue::Type::Integer:
        return "integer";
    case ColumnValue::Type::Real:
        return "real";
    case ColumnValue::Type::Text:
        return "text";
    case ColumnValue::Type::Bytes:
        return "bytes";
    }
    return "?";
}

} // namespace

void throwWrongType(const char *expected, const ColumnValue &value)
{
    // Reading null as text gives "expected text, got null".
    throw RowMappingException(
        QStringLiteral("expected %1, got %2")
            .arg(QLatin1String(expected), QLatin1String(typeName(value.type()))));
}

void throwColumnError(std::string_view typeName, const QString &column, const QString &message)
{
    // The view need not end in a null character, so its size is passed along. All three parts go
    // into one arg call, so a percent sign in the message is not taken for a placeholder.
    throw RowMappingException(
        QStringLiteral("%1.%2: %3")
            .arg(QLatin1String(typeName.data(), qsizetype(typeName.size())), column, message));
}

} // namespace detail

std::optional<QString> ColumnCodec<QString>::read(const ColumnValue &value)
{
    if (!value.isText()) {
        detail::throwWrongType("text", value);
    }
    return value.text();
}

std::optional<qint64> ColumnCodec<qint64>::read(const ColumnValue &value)
{
    if (!value.isInteger()) {
        detail::throwWrongType("an integer", value);
    }
    return value.integer();
}

std::optional<double> ColumnCodec<double>::read(const ColumnValue &value)
{
    // Integers are accepted because a real quantity may be stored as one, as the cost of a call
    // is.
    if (value.isInteger()) {
        return double(value.integer());
    }
    if (!value.isReal()) {
        detail::throwWrongType("a real number", value);
    }
    return value.real();
}

std::optional<bool> ColumnCodec<bool>::read(const ColumnValue &value)
{
    // Never throws: only the integer 1 is true, while 0, 2, null and text all read as false.
    return value.isInteger() && value.integer() == 1;
}

std::optional<QDateTime> ColumnCodec<QDateTime>::read(const ColumnValue &value)
{
    if (!value.isInteger()) {
        detail::throwWrongType("integer milliseconds", value);
    }
    return DateTimeConverter::localFromMSecs(value.integer());
}

ColumnValue ColumnCodec<QDateTime>::write(const QDateTime &value)
{
    // An invalid date has no moment to store, so a default column value is written in its place.
    if (!value.isValid()) {
        return {};
    }
    return value.toMSecsSinceEpoch();
}

std::optional<QByteArray> ColumnCodec<QByteArray>::read(const ColumnValue &value)
{
    if (!value.isBytes()) {
        detail::throwWrongType("bytes", value);
    }
    return value.bytes();
}

std::optional<Json> ColumnCodec<Json>::read(const ColumnValue &value)
{
    if (!value.isText()) {
        detail::throwWrongType("JSON text", value);
    }
    // Parsing comes first, so text that is not JSON fails here and not at a later use.
    return json::read<Json>(json::parse(value.text()));
}

ColumnValue ColumnCodec<Json>::write(const Json &value)
{
    return json::text(value);
}

QDateTime now()
{
    // Goes through Clock, so date fallbacks in the tables follow the same time source as new
    // service messages.
    return Clock::instance().now();
}

} // namespace vx::row
