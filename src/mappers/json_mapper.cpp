#include "mappers/json_mapper.h"

#include "utils/strict_codecs.h"

#include <QTimeZone>

#include <simdjson.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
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

// The code unit of a "\uXXXX" escape that starts at `at`; -1 when none starts there.
int escapedUnit(std::string_view text, std::size_t at)
{
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return -1;
    int unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = hexDigitValue(char16_t(uchar(text[i])));
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool isHighSurrogate(int unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(int unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// One pass over the text before the JSON library reads it: counts the nesting outside strings
// and rewrites each escape of an unpaired surrogate as "\ufffd" into `rewritten` (left empty
// when no escape needed it). False when the text nests deeper than kMaxJsonDepth. Anything else
// that is wrong is left for the library to report.
bool prepareUntrusted(std::string_view text, std::string &rewritten)
{
    const std::size_t size = text.size();
    std::size_t copied = 0;
    std::size_t i = 0;
    int depth = 0;
    while (i < size) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < size && text[i] != '"';) {
                if (text[i] != '\\') {
                    ++i;
                    continue;
                }
                const int unit = escapedUnit(text, i);
                if (unit < 0) {
                    i += 2; // another escape; a broken one fails in the library
                } else if (isHighSurrogate(unit) && isLowSurrogate(escapedUnit(text, i + 6))) {
                    i += 12;
                } else {
                    if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
                        rewritten.append(text.substr(copied, i - copied)).append("\\ufffd");
                        copied = i + 6;
                    }
                    i += 6;
                }
            }
            ++i;
        } else {
            if (c == '[' || c == '{') {
                if (++depth > json::kMaxJsonDepth)
                    return false;
            } else if (c == ']' || c == '}') {
                --depth;
            }
            ++i;
        }
    }
    if (!rewritten.empty())
        rewritten.append(text.substr(copied));
    return true;
}

// The value as the JSON library's own reading gives it: members in the text's order (of a
// repeated name the last value, at the first place), integers as signed or unsigned 64 bits,
// other numbers as doubles. Clears `*same` for a value the library may read otherwise: a
// negative zero, which it reads as the integer 0 when written "-0".
Json fromDocument(simdjson::dom::element element, bool *same)
{
    switch (element.type()) {
    case simdjson::dom::element_type::OBJECT: {
        Json object = Json::object();
        for (const simdjson::dom::key_value_pair member : simdjson::dom::object(element))
            object[std::string(member.key)] = fromDocument(member.value, same);
        return object;
    }
    case simdjson::dom::element_type::ARRAY: {
        Json array = Json::array();
        for (const simdjson::dom::element item : simdjson::dom::array(element))
            array.push_back(fromDocument(item, same));
        return array;
    }
    case simdjson::dom::element_type::INT64:
        return Json(std::int64_t(element));
    case simdjson::dom::element_type::UINT64:
        return Json(std::uint64_t(element));
    case simdjson::dom::element_type::DOUBLE: {
        const double value = double(element);
        if (value == 0 && std::signbit(value))
            *same = false;
        return Json(value);
    }
    case simdjson::dom::element_type::STRING:
        return Json(std::string(std::string_view(element)));
    case simdjson::dom::element_type::BOOL:
        return Json(bool(element));
    case simdjson::dom::element_type::NULL_VALUE:
        break;
    }
    return Json();
}

// Deeper text fails in it and is refused by the slow path's own count; a larger text grows the
// buffers (they then stay that large) and keeps the depth. The buffers take about four bytes per
// byte of text, so they start small.
simdjson::dom::parser makeFastParser()
{
    simdjson::dom::parser made;
    if (made.allocate(4 * 1024, json::kMaxJsonDepth) != simdjson::SUCCESS)
        throw std::bad_alloc();
    return made;
}

// The fast reading of well-formed text (realtime frames and answers are read by the thousand);
// none for anything it refuses, which the JSON library then reads or reports as it always does.
std::optional<Json> decodeFast(std::string_view text)
{
    thread_local simdjson::dom::parser parser = makeFastParser();
    simdjson::dom::element root;
    if (parser.parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    bool same = true;
    Json value = fromDocument(root, &same);
    if (!same)
        return std::nullopt;
    return value;
}

// The value of outside JSON text, or none with the reason in `*reason` (when given).
std::optional<Json> decodeUntrusted(std::string_view text, std::string *reason)
{
    // Unpaired surrogates and deep nesting fail the fast reading and are handled below.
    if (std::optional<Json> fast = decodeFast(text))
        return fast;
    std::string rewritten;
    if (!prepareUntrusted(text, rewritten)) {
        if (reason)
            *reason = "JSON nested deeper than " + std::to_string(json::kMaxJsonDepth) + " levels";
        return std::nullopt;
    }
    const std::string_view input = rewritten.empty() ? text : std::string_view(rewritten);
    Json value = Json::parse(input.begin(), input.end(), nullptr, false);
    if (!value.is_discarded())
        return value;
    if (reason) {
        // Read once more for the library's account of where the text went wrong.
        try {
            [[maybe_unused]] const Json again = Json::parse(input.begin(), input.end());
            *reason = "not valid JSON text";
        } catch (const Json::exception &e) {
            *reason = std::string("not valid JSON text: ") + e.what();
        }
    }
    return std::nullopt;
}

} // namespace

namespace json {

struct ParsedAccess
{
    static_assert(sizeof(simdjson::dom::element) == sizeof(ParsedValue::_element));
    static_assert(std::is_trivially_copyable_v<simdjson::dom::element>);

    static ParsedValue wrap(simdjson::dom::element element)
    {
        ParsedValue value;
        std::memcpy(value._element, &element, sizeof(element));
        return value;
    }
    static simdjson::dom::element unwrap(const ParsedValue &value)
    {
        simdjson::dom::element element;
        std::memcpy(&element, value._element, sizeof(element));
        return element;
    }
};

ParsedValue::Kind ParsedValue::kind() const
{
    switch (ParsedAccess::unwrap(*this).type()) {
    case simdjson::dom::element_type::OBJECT:
        return Kind::Object;
    case simdjson::dom::element_type::ARRAY:
        return Kind::Array;
    case simdjson::dom::element_type::INT64:
        return Kind::Integer;
    case simdjson::dom::element_type::UINT64:
        return Kind::Unsigned;
    case simdjson::dom::element_type::DOUBLE:
        return Kind::Real;
    case simdjson::dom::element_type::STRING:
        return Kind::Text;
    case simdjson::dom::element_type::BOOL:
        return Kind::Boolean;
    case simdjson::dom::element_type::NULL_VALUE:
        break;
    }
    return Kind::Null;
}

bool ParsedValue::boolean() const
{
    return bool(ParsedAccess::unwrap(*this));
}

qint64 ParsedValue::integer() const
{
    return std::int64_t(ParsedAccess::unwrap(*this));
}

std::string_view ParsedValue::text() const
{
    return std::string_view(ParsedAccess::unwrap(*this));
}

ParsedObject::ParsedObject(const ParsedValue &object)
{
    const simdjson::dom::element element = ParsedAccess::unwrap(object);
    if (element.type() != simdjson::dom::element_type::OBJECT)
        return;
    for (const simdjson::dom::key_value_pair member : simdjson::dom::object(element)) {
        Member &added = _members.emplace_back();
        added.key = member.key;
        std::memcpy(added.value, &member.value, sizeof(member.value));
    }
}

std::optional<ParsedValue> ParsedObject::member(std::string_view key) const
{
    for (auto at = _members.crbegin(); at != _members.crend(); ++at) {
        if (at->key == key) {
            simdjson::dom::element element;
            std::memcpy(&element, at->value, sizeof(element));
            return ParsedAccess::wrap(element);
        }
    }
    return std::nullopt;
}

std::optional<Json> ParsedValue::toJson() const
{
    bool same = true;
    Json value = fromDocument(ParsedAccess::unwrap(*this), &same);
    if (!same)
        return std::nullopt;
    return value;
}

bool detail::forEachElement(const ParsedValue &array, void *context,
                            bool (*read)(void *context, const ParsedValue &value))
{
    const simdjson::dom::element element = ParsedAccess::unwrap(array);
    if (element.type() != simdjson::dom::element_type::ARRAY)
        return false;
    for (const simdjson::dom::element item : simdjson::dom::array(element)) {
        if (!read(context, ParsedAccess::wrap(item)))
            return false;
    }
    return true;
}

bool detail::withParsed(std::string_view text, void *context,
                        bool (*read)(void *context, const ParsedValue &value))
{
    // Its own parser: what `read` calls may parse other text with decodeFast's.
    thread_local simdjson::dom::parser parser = makeFastParser();
    thread_local bool busy = false;
    if (busy)
        return false;
    simdjson::dom::element root;
    if (parser.parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS)
        return false;
    busy = true;
    struct Release
    {
        ~Release() { busy = false; }
    } release;
    return read(context, ParsedAccess::wrap(root));
}

} // namespace json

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

QTimeZone DateTimeConverter::conversionZone(const QTimeZone &system)
{
    if (!system.isValid() || system.hasDaylightTime())
        return system;
    const QTimeZone utc = QTimeZone::utc();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Far before any zone's first rule: a zone with a transition anywhere keeps its own rules.
    const QDateTime early = QDateTime::fromMSecsSinceEpoch(-(qint64(1) << 52), Qt::UTC);
    if (system.nextTransition(early).atUtc.isValid() || system.offsetFromUtc(now) != 0
        || system.standardTimeOffset(now) != 0 || system.abbreviation(now) != utc.abbreviation(now))
        return system;
    return utc;
}

QDateTime DateTimeConverter::localFromMSecs(qint64 msecsSinceEpoch)
{
    static const QTimeZone zone = conversionZone(QTimeZone::systemTimeZone());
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

Json parseUntrusted(std::string_view text)
{
    std::string reason;
    std::optional<Json> value = decodeUntrusted(text, &reason);
    if (!value) {
        throwMappingError(QString::fromStdString(reason));
    }
    return std::move(*value);
}

std::optional<Json> tryParseUntrusted(std::string_view text)
{
    return decodeUntrusted(text, nullptr);
}

Json parse(std::string_view text)
{
    return parseUntrusted(text);
}

Json parse(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return parse(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

Json objectOfText(const QString &text)
{
    if (text.isEmpty())
        return Json::object();
    const QByteArray utf8 = text.toUtf8();
    std::optional<Json> decoded
        = tryParseUntrusted(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    if (!decoded || !decoded->is_object())
        return Json::object();
    return std::move(*decoded);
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
