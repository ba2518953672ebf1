#include "mappers/json_mapper.h"

#include <QTimeZone>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vx {

namespace {

QString typeOf(const Json &value)
{
    return QString::fromLatin1(value.type_name());
}

[[noreturn]] void throwExpected(const char *expected, const Json &value)
{
    json::throwMappingError(
        QStringLiteral("expected %1, got %2").arg(QLatin1String(expected), typeOf(value)));
}

// A JSON text of a number becomes that number: the digits of an integer give an integer, any
// other number text a real. Gives null for a text that is no number.
Json numberFromText(const std::string &text)
{
    if (text.empty()) {
        return Json();
    }
    const char *begin = text.data();
    const char *end = begin + text.size();
    qint64 integer = 0;
    const auto [rest, error] = std::from_chars(begin, end, integer);
    if (error == std::errc() && rest == end) {
        return Json(integer);
    }
    // Only a plain decimal form counts; strtod would also take "inf", hex and blanks.
    for (char c : text) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.'
              || c == 'e' || c == 'E')) {
            return Json();
        }
    }
    char *parsedEnd = nullptr;
    const double real = std::strtod(begin, &parsedEnd);
    if (parsedEnd != end || !std::isfinite(real)) {
        return Json();
    }
    return Json(real);
}

// The number a member declared as numeric receives: the JSON number itself, or the number a
// text holds.
Json numericValue(const Json &value, const char *expected)
{
    if (value.is_number()) {
        return value;
    }
    if (value.is_string()) {
        Json number = numberFromText(value.get_ref<const std::string &>());
        if (!number.is_null()) {
            return number;
        }
    }
    throwExpected(expected, value);
}

// An integer that qint64 holds: an unsigned one above its maximum is not.
bool isInt64(const Json &number)
{
    return number.is_number_integer()
        && !(number.is_number_unsigned()
             && number.get<quint64>() > quint64(std::numeric_limits<qint64>::max()));
}

qint64 integerOf(const Json &number, const char *expected)
{
    if (!isInt64(number)) {
        throwExpected(expected, number);
    }
    return number.get<qint64>();
}

} // namespace

Json DateTimeConverter::toJson(const QDateTime &value)
{
    if (!value.isValid()) {
        return Json();
    }
    return Json(value.toMSecsSinceEpoch());
}

QDateTime DateTimeConverter::fromJson(const Json &value)
{
    return localFromMSecs(integerOf(value, "integer milliseconds"));
}

QDateTime DateTimeConverter::localFromMSecs(qint64 msecsSinceEpoch)
{
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid()) {
        return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch);
    }
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, zone);
}

namespace json {

void throwMappingError(const QString &message)
{
    throw JsonMappingException(message);
}

Json parse(std::string_view text)
{
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) {
        throwMappingError(QStringLiteral("not valid JSON text"));
    }
    return value;
}

Json parse(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return parse(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

Json objectOfText(const QString &text)
{
    Json decoded = Json::parse(text.toUtf8(), nullptr, false);
    if (decoded.is_discarded() || !decoded.is_object())
        return Json::object();
    return decoded;
}

Json parse(const QByteArray &text)
{
    return parse(std::string_view(text.constData(), std::size_t(text.size())));
}

std::string dump(const Json &value, JsonTextForm form)
{
    return value.dump(form == JsonTextForm::Indented ? 1 : -1, ' ', false,
                      Json::error_handler_t::replace);
}

QString text(const Json &value, JsonTextForm form)
{
    const std::string utf8 = dump(value, form);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::optional<QString> Codec<QString>::read(const Json &value)
{
    if (!value.is_string()) {
        throwExpected("text", value);
    }
    const std::string &text = value.get_ref<const std::string &>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

Json Codec<QString>::write(const QString &value)
{
    return Json(value.toStdString());
}

std::optional<bool> Codec<bool>::read(const Json &value)
{
    if (!value.is_boolean()) {
        throwExpected("a boolean", value);
    }
    return value.get<bool>();
}

Json Codec<bool>::write(const bool &value)
{
    return Json(value);
}

std::optional<qint64> Codec<qint64>::read(const Json &value)
{
    return integerOf(numericValue(value, "an integer"), "an integer");
}

Json Codec<qint64>::write(const qint64 &value)
{
    return Json(value);
}

std::optional<int> Codec<int>::read(const Json &value)
{
    const qint64 integer = integerOf(numericValue(value, "an integer"), "an integer");
    if (integer < std::numeric_limits<int>::min() || integer > std::numeric_limits<int>::max()) {
        throwExpected("a 32-bit integer", value);
    }
    return int(integer);
}

Json Codec<int>::write(const int &value)
{
    return Json(value);
}

std::optional<double> Codec<double>::read(const Json &value)
{
    return numericValue(value, "a number").get<double>();
}

Json Codec<double>::write(const double &value)
{
    return Json(value);
}

std::optional<Number> Codec<Number>::read(const Json &value)
{
    const Json number = numericValue(value, "a number");
    if (isInt64(number)) {
        return Number::integer(number.get<qint64>());
    }
    return Number::real(number.get<double>());
}

Json Codec<Number>::write(const Number &value)
{
    return value.isInteger() ? Json(value.toInteger()) : Json(value.toDouble());
}

std::optional<QDateTime> Codec<QDateTime>::read(const Json &value)
{
    return DateTimeConverter::fromJson(value);
}

Json Codec<QDateTime>::write(const QDateTime &value)
{
    return DateTimeConverter::toJson(value);
}

std::optional<std::chrono::microseconds> Codec<std::chrono::microseconds>::read(const Json &value)
{
    return std::chrono::microseconds(integerOf(value, "integer microseconds"));
}

Json Codec<std::chrono::microseconds>::write(const std::chrono::microseconds &value)
{
    return Json(qint64(value.count()));
}

std::optional<Json> Codec<Json>::read(const Json &value)
{
    if (value.is_string()) {
        return read(parse(value.get_ref<const std::string &>()));
    }
    if (!value.is_object()) {
        throwExpected("an object", value);
    }
    return value;
}

Json Codec<Json>::write(const Json &value)
{
    return value;
}

} // namespace json
} // namespace vx
