#pragma once

#include "utils/exception.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <memory>
#include <optional>

namespace vx {

// An answer of the gateway: its status, headers and body.
struct HttpAnswer
{
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name, compared without case.
    std::optional<QByteArray> header(QByteArrayView name) const;
};

// Failures of the HTTP client itself, below the response envelope.
VX_DECLARE_EXCEPTION(HttpException, Exception)

// No connection, or the connection broke: refused, host not found, TLS handshake failed,
// closed or reset by the other side, network down.
class SocketException : public HttpException
{
public:
    // `neverSent`: the request certainly did not reach the server (refused, host not found,
    // TLS handshake failed), so it may be sent again whatever its method.
    SocketException(QString message, bool neverSent)
        : HttpException(std::move(message))
        , _neverSent(neverSent)
    {
    }
    QString typeName() const override { return QStringLiteral("SocketException"); }
    bool neverSent() const { return _neverSent; }

private:
    bool _neverSent;
};

// No connection within the connect time-out, or a transfer that stalled.
class HttpTimeoutException : public HttpException
{
public:
    HttpTimeoutException(QString message, bool connecting)
        : HttpException(std::move(message))
        , _connecting(connecting)
    {
    }
    QString typeName() const override { return QStringLiteral("HttpTimeoutException"); }
    bool connecting() const { return _connecting; }

private:
    bool _connecting;
};

// An answer broken in a way that is not a connection failure (protocol error, bad redirect).
VX_DECLARE_EXCEPTION(HttpProtocolException, HttpException)

// An answer whose status is outside 200 to 299.
class HttpStatusException : public HttpException
{
public:
    explicit HttpStatusException(HttpAnswer answer);
    QString typeName() const override { return QStringLiteral("HttpStatusException"); }
    int status() const { return _answer.status; }
    const HttpAnswer &answer() const { return _answer; }

private:
    HttpAnswer _answer;
};

// Cancelled through its cancel token.
VX_DECLARE_EXCEPTION(RequestCancelledException, HttpException)

// The client was destroyed while the request ran.
VX_DECLARE_EXCEPTION(HttpClientClosedException, HttpException)

// Throws HttpClientClosedException once the owner of `alive` is gone (it set it false).
void ensureAlive(const std::shared_ptr<bool> &alive);

} // namespace vx
