#pragma once

#include "utils/exception.h"

#include <nlohmann/json.hpp>

#include <exception>

namespace vx {

// A logical error reported in the gateway's response envelope, or a failed request. Its text
// form is "Exception: " and the message, or "Exception" when there is none.
class ApiException : public Exception
{
public:
    using Exception::Exception;
    QString toString() const override;
    QString typeName() const override { return QStringLiteral("ApiException"); }

    // The exception of a logical code; only ConflictException keeps `data`.
    static std::exception_ptr fromCode(qint64 code, const QString &message,
                                       const nlohmann::ordered_json &data);
};

VX_DECLARE_EXCEPTION(BadRequestException, ApiException)
VX_DECLARE_EXCEPTION(ForbiddenException, ApiException)
VX_DECLARE_EXCEPTION(NotFoundException, ApiException)
VX_DECLARE_EXCEPTION(LockedException, ApiException)
VX_DECLARE_EXCEPTION(LocalUpdateRequiredException, ApiException)
VX_DECLARE_EXCEPTION(RemoteUpdateRequiredException, ApiException)
VX_DECLARE_EXCEPTION(GeneralServerErrorException, ApiException)

class ConflictException : public ApiException
{
public:
    ConflictException(QString message, nlohmann::ordered_json data)
        : ApiException(std::move(message))
        , _data(std::move(data))
    {
    }
    QString typeName() const override { return QStringLiteral("ConflictException"); }
    // The envelope's "entity"."data".
    const nlohmann::ordered_json &data() const { return _data; }

private:
    nlohmann::ordered_json _data;
};

// No access token, or the authorization failed. Not an ApiException. Logged without a trace, so
// none is captured: a start without an account meets it at once.
class NotAuthorizedException : public Exception
{
public:
    NotAuthorizedException()
        : Exception(QStringLiteral("Not authorized yet"), WithoutTrace {})
    {
    }
    QString toString() const override { return message(); }
    QString typeName() const override { return QStringLiteral("NotAuthorizedException"); }
};

// An upload stopped by the client. Not an ApiException.
class RequestInterruptedException : public Exception
{
public:
    RequestInterruptedException()
        : Exception(QStringLiteral("Request interrupted by client"))
    {
    }
    QString toString() const override { return message(); }
    QString typeName() const override { return QStringLiteral("RequestInterruptedException"); }
};

// An answer of the wrong JSON type (a body that is no object, a code that is no integer).
VX_DECLARE_EXCEPTION(TypeError, FormatException)

// The text "Error while fetching data, status code: " and the status.
QString fetchErrorText(int status);

} // namespace vx
