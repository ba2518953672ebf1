#pragma once

#include "model/wire_enums.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

namespace vx {

// Service, HttpRequestType and AuthResultType are wire enums (model/wire_enums.h).

// "/api/auth", "/api/server" or "/api/call-manager".
QString servicePath(Service service);

// The HTTP method name, e.g. "GET".
QByteArray methodName(HttpRequestType type);

// An id made safe to stand as one path segment: every byte that is not unreserved is
// percent-encoded, so "/", "?", "#" and "%" cannot change the address. "." and ".." throw
// ArgumentError: no encoding keeps them from being path steps.
QString encodePathSegment(const QString &id);

// A request body, sent as its UTF-8 bytes: JSON text, or a bare text (an id, a token) as is.
class RequestBody
{
public:
    RequestBody(QByteArray utf8)
        : _bytes(std::move(utf8))
    {
    }
    RequestBody(const QString &text)
        : _bytes(text.toUtf8())
    {
    }
    RequestBody(const char *text)
        : _bytes(text)
    {
    }
    // Compact JSON.
    RequestBody(const nlohmann::ordered_json &json)
        : _bytes(QByteArray::fromStdString(json.dump()))
    {
    }

    const QByteArray &bytes() const { return _bytes; }

private:
    QByteArray _bytes;
};

} // namespace vx
