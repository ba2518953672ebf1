/*
 * Turns service and method enum values into request text, and ids into URL path segments.
 */
#include "http/base/http_types.h"

#include "utils/exception.h"

#include <QUrl>

namespace vx {

QString servicePath(Service service)
{
    switch (service) {
    case Service::AUTH:
        return QStringLiteral("/api/auth");
    case Service::SERVER:
        return QStringLiteral("/api/server");
    case Service::CALL_MANAGER:
        return QStringLiteral("/api/call-manager");
    }
    // A value that matches no case gives a null string, not an error.
    return {};
}

QByteArray methodName(HttpRequestType type)
{
    switch (type) {
    case HttpRequestType::GET:
        return QByteArrayLiteral("GET");
    case HttpRequestType::PUT:
        return QByteArrayLiteral("PUT");
    case HttpRequestType::POST:
        return QByteArrayLiteral("POST");
    case HttpRequestType::DELETE:
        return QByteArrayLiteral("DELETE");
    }
    return {};
}

QString encodePathSegment(const QString &id)
{
    // URLs take "%2E" for "." again, and "." and ".." are path steps however they are written.
    if (id == QLatin1String(".") || id == QLatin1String(".."))
        throw ArgumentError(QStringLiteral("Not an id: ") + id);
    // The encoded text is plain ASCII, so reading it as Latin-1 loses nothing: "a/b" becomes
    // "a%2Fb", and "é" becomes "%C3%A9" from its two UTF-8 bytes.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace vx
