/*
 * Turns the gateway's logical codes into exceptions of concrete types, which
 * BaseHttpClient::checkBody() rethrows and onError() cases tell apart by class, and builds the
 * related error texts.
 */
#include "http/base/api_exceptions.h"

namespace vx {

QString ApiException::toString() const
{
    return message().isEmpty() ? QStringLiteral("Exception")
                               : QStringLiteral("Exception: ") + message();
}

std::exception_ptr ApiException::fromCode(qint64 code, const QString &message,
                                          const nlohmann::ordered_json &data)
{
    // Codes match exactly: 40400 gives NotFoundException, while 40401 falls through to
    // GeneralServerErrorException.
    switch (code) {
    case 40000:
        return std::make_exception_ptr(BadRequestException(message));
    case 40300:
        return std::make_exception_ptr(ForbiddenException(message));
    case 40400:
        return std::make_exception_ptr(NotFoundException(message));
    case 40900:
        return std::make_exception_ptr(ConflictException(message, data));
    case 42300:
        return std::make_exception_ptr(LockedException(message));
    // BaseHttpClient::openUpdateDialog() tests 42600 and 42601 as well, so a change to either code
    // must be made there too.
    case 42600:
        return std::make_exception_ptr(LocalUpdateRequiredException(message));
    case 42601:
        return std::make_exception_ptr(RemoteUpdateRequiredException(message));
    default:
        return std::make_exception_ptr(GeneralServerErrorException(message));
    }
}

QString fetchErrorText(int status)
{
    return QStringLiteral("Error while fetching data, status code: ") + QString::number(status);
}

} // namespace vx
