/*
 * Turns raw request data into values for the gateway's handlers and builds the replies and faults
 * that go back. The request readers work on the stored segments, query, headers and body without
 * caching, so repeated calls decode again. Form data runs from the content type's boundary through
 * parseMultipart to a list of parts. Replies are assembled by a few factories that mostly end in
 * GatewayReply::http, and three of the fault factories just wrap such a reply. Bad input shows up
 * as an exception, an empty optional or a fallback, depending on the reader, so a handler has to
 * pick the one it can cope with.
 */
#include "gateway_types.h"

#include <QUrl>

#include <algorithm>
#include <cstring>

#include <stdexcept>

namespace vx::gateway {

// Segments are already decoded, so an encoded slash is no longer visible here: the segments "api"
// and "a/b" give "/api/a/b". No segments give "/".
QString GatewayRequest::path() const
{
    return QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

std::optional<QString> GatewayRequest::queryValue(const QString &name) const
{
    // The first item with a matching name wins. An item without "=" counts as present with no
    // value, while a missing name gives nullopt.
    for (const QByteArray &item : rawQuery.split('&')) {
        const qsizetype equals = item.indexOf('=');
        const QByteArray key = equals < 0 ? item : item.left(equals);
        if (QUrl::fromPercentEncoding(key) != name)
            continue;
        QByteArray value = equals < 0 ? QByteArray() : item.mid(equals + 1);
        // Plus signs become blanks before the percent decoding, so an encoded plus survives:
        // "1%2B2+3" becomes "1+2 3". The other order would lose it.
        value.replace('+', ' ');
        return QUrl::fromPercentEncoding(value);
    }
    return std::nullopt;
}

std::optional<QByteArray> GatewayRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

Json GatewayRequest::json() const
{
    // An empty body is invalid JSON too and throws, so handlers with an optional body must test
    // for it first.
    return Json::parse(body.constBegin(), body.constEnd());
}

QList<FormPart> GatewayRequest::parts() const
{
    return parseMultipart(header("content-type").value_or(QByteArray()), body);
}

// Parses the whole body again on each call. A handler that needs many parts does better to call
// parts() once.
std::optional<FormPart> GatewayRequest::part(const QString &name) const
{
    for (FormPart &p : parts()) {
        if (p.name == name)
            return p;
    }
    return std::nullopt;
}

QString textOf(const Json &object, const char *key, QString fallback)
{
    if (!object.is_object())
        return fallback;
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                 : fallback;
}

QString requiredText(const Json &object, const char *key)
{
    // On anything but an object find() gives end(), so a JSON list or number as the body ends in
    // the same "missing" exception as an absent key.
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw std::invalid_argument(std::string("missing ") + key);
    return QString::fromStdString(it->get<std::string>());
}

QStringList textsOf(const Json &list)
{
    QStringList texts;
    if (!list.is_array())
        return texts;
    for (const Json &entry : list) {
        if (entry.is_string())
            texts << QString::fromStdString(entry.get<std::string>());
    }
    return texts;
}

Json jsonTexts(const QStringList &texts)
{
    // Starts from an explicit array because a default Json is null, and an empty list would then
    // be sent as null instead of [].
    Json list = Json::array();
    for (const QString &text : texts)
        list.push_back(text.toStdString());
    return list;
}

std::optional<Json> objectOf(const QByteArray &body)
{
    try {
        Json json = Json::parse(body.constBegin(), body.constEnd());
        if (json.is_object())
            return json;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

QString bareText(const QByteArray &body)
{
    QString text = QString::fromUtf8(body).trimmed();
    // The size test keeps a lone quote, which is both first and last character, from counting as a
    // pair. One pair is removed and escapes inside stay as they are.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2);
    return text;
}

GatewayReply GatewayReply::ok(Json data)
{
    Json body
        = { { "status", 200 },
            { "entity", { { "meta", { { "status", "OK" } } }, { "data", std::move(data) } } } };
    return http(200, QByteArray::fromStdString(body.dump()));
}

// The code goes into the envelope while HTTP stays at 200. error(40400, "No such user") gives
// status 40400 with meta {"status": "ERROR", "message": "No such user"} and null data; without a
// message the key is left out.
GatewayReply GatewayReply::error(qint64 code, const QString &message, Json data)
{
    Json meta = { { "status", "ERROR" } };
    if (!message.isEmpty())
        meta["message"] = message.toStdString();
    Json body
        = { { "status", code }, { "entity", { { "meta", meta }, { "data", std::move(data) } } } };
    return http(200, QByteArray::fromStdString(body.dump()));
}

GatewayReply GatewayReply::http(int status, QByteArray body, QByteArray contentType)
{
    GatewayReply reply;
    reply.status = status;
    if (!contentType.isEmpty())
        reply.headers.emplaceBack("Content-Type", contentType);
    reply.body = std::move(body);
    return reply;
}

GatewayReply GatewayReply::file(const QString &name, QByteArray bytes, bool withLength)
{
    GatewayReply reply;
    QByteArray quoted = name.toUtf8();
    // A quote would end the quoted file name early and a line break would split the header, so
    // these three are escaped. decodedName reverses the same three for uploads.
    quoted.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    reply.headers.emplaceBack("Content-Type", "application/octet-stream");
    reply.headers.emplaceBack("Content-Disposition", "attachment; filename=\"" + quoted + '"');
    reply.body = std::move(bytes);
    reply.chunked = !withLength;
    return reply;
}

GatewayReply GatewayReply::generatedFile(const QString &name, qint64 size, bool withLength)
{
    GatewayReply reply = file(name, {}, withLength);
    reply.generatedSize = size;
    return reply;
}

// The bytes depend on their position alone, so a large file can be produced or compared piece by
// piece in any order.
QByteArray generatedBytes(qint64 offset, qint64 size)
{
    constexpr qint64 kPeriod = 65521;
    static const QByteArray pattern = [] {
        QByteArray bytes(kPeriod, Qt::Uninitialized);
        quint32 state = 0x9E3779B9u;
        for (char &byte : bytes) {
            // xorshift32
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = char(state >> 24);
        }
        return bytes;
    }();
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 at = 0;
    while (at < size) {
        // Copies up to the end of the pattern, then wraps. For offset 65520 and size 3 the first
        // round copies 1 byte from 65520 and the second 2 bytes from 0.
        const qint64 from = (offset + at) % kPeriod;
        const qint64 count = std::min(size - at, kPeriod - from);
        std::memcpy(bytes.data() + at, pattern.constData() + from, size_t(count));
        at += count;
    }
    return bytes;
}

Fault Fault::status(int httpStatus)
{
    return Fault { Kind::Status, GatewayReply::http(httpStatus, "{}") };
}

Fault Fault::answer(GatewayReply reply)
{
    return Fault { Kind::Status, std::move(reply) };
}

Fault Fault::logical(qint64 code, const QString &message, Json data)
{
    return Fault { Kind::Status, GatewayReply::error(code, message, std::move(data)) };
}

namespace {

// The value of `key` in a header such as `form-data; name="a"; filename="b.txt"`.
std::optional<QByteArray> parameter(const QByteArray &header, const QByteArray &key)
{
    qsizetype at = 0;
    while ((at = header.indexOf(key + '=', at)) >= 0) {
        // Skips a key that is only the tail of a longer one: in `filename="b"; name="a"` the
        // search for "name=" first hits inside "filename=", where the character before is "e".
        const bool boundaryBefore = at == 0 || header[at - 1] == ';' || header[at - 1] == ' ';
        qsizetype start = at + key.size() + 1;
        if (!boundaryBefore) {
            at = start;
            continue;
        }
        if (start < header.size() && header[start] == '"') {
            const qsizetype end = header.indexOf('"', start + 1);
            // An unclosed quote takes the rest of the header. Quoted values keep their outer
            // blanks, unquoted ones are trimmed.
            return header.mid(start + 1, end < 0 ? -1 : end - start - 1);
        }
        qsizetype end = header.indexOf(';', start);
        return header.mid(start, end < 0 ? -1 : end - start).trimmed();
    }
    return std::nullopt;
}

QString decodedName(const QByteArray &raw)
{
    QByteArray bytes = raw;
    bytes.replace("%22", "\"").replace("%0D", "\r").replace("%0A", "\n");
    return QString::fromUtf8(bytes);
}

} // namespace

QList<FormPart> parseMultipart(const QByteArray &contentType, const QByteArray &body)
{
    QList<FormPart> parts;
    if (!contentType.trimmed().startsWith("multipart/form-data"))
        return parts;
    const auto boundary = parameter(contentType, "boundary");
    if (!boundary || boundary->isEmpty())
        return parts;
    const QByteArray delimiter = "--" + *boundary;
    // Whatever precedes the first delimiter is skipped. In the loop `at` points to a delimiter at
    // the start of each round, and "--" right after it marks the end.
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        at += delimiter.size();
        if (body.mid(at, 2) == "--")
            break;
        if (body.mid(at, 2) == "\r\n")
            at += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", at);
        if (headersEnd < 0)
            break;
        FormPart part;
        for (const QByteArray &line : body.mid(at, headersEnd - at).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = trimmed.left(colon).trimmed().toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = decodedName(parameter(value, "name").value_or(QByteArray()));
                if (auto fileName = parameter(value, "filename"))
                    part.fileName = decodedName(*fileName);
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        const qsizetype dataStart = headersEnd + 4;
        // The line break before the delimiter belongs to the delimiter, not to the data, so
        // content keeps exactly its own bytes. A part with no delimiter after it is dropped, while
        // the parts before it are kept.
        const qsizetype next = body.indexOf("\r\n" + delimiter, dataStart);
        if (next < 0)
            break;
        part.data = body.mid(dataStart, next - dataStart);
        parts.append(std::move(part));
        // Steps over the line break only, so that the next round finds the delimiter at `at`.
        at = next + 2;
    }
    return parts;
}

} // namespace vx::gateway
