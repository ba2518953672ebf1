// The auth service: authorization and token refresh.
#include "test_gateway.h"

#include "system/version.h"

namespace vx::gateway {

namespace {

// Sign-in and refresh both answer with this, so a client reads the same three fields from either.
// The lifetime is in minutes.
Json tokenData(const GatewayModel::Tokens &tokens)
{
    return Json { { "access_token", tokens.accessToken.toStdString() },
                  { "refresh_token", tokens.refreshToken.toStdString() },
                  { "ttl_access_token_minutes", tokens.ttlMinutes } };
}

} // namespace

void TestGateway::installAuthEndpoints()
{
    route(
        "POST", QStringLiteral("/api/auth"),
        [this](const GatewayRequest &request) {
            Json body;
            QString userId, serverId, deviceId, version;
            // One block covers the parsing and the required fields, so whatever of them throws
            // ends in the same 400. The platform only has to be present; its value is not used.
            try {
                body = request.json();
                userId = requiredText(body, "userId");
                serverId = requiredText(body, "serverId");
                deviceId = requiredText(body, "deviceId");
                version = requiredText(body, "version");
                requiredText(body, "platform");
            } catch (const std::exception &) {
                return GatewayReply::http(400, "{}");
            }
            // Checked before the account, so an outdated client gets 426 even for an unknown
            // account. An empty minimum turns the check off.
            if (!_minimumVersion.isEmpty()
                && Version(version).compareTo(Version(_minimumVersion)) < 0)
                return GatewayReply::http(426, "{}");
            // The server id has to exist and belong to the given user id. Both failures answer
            // alike.
            const auto *account = _model.accountByServerId(serverId);
            if (!account || account->userId != userId)
                return GatewayReply::http(401, "{}");
            // A call is known by the device that took part in it.
            _model.calls().setDevice(serverId, deviceId);
            return GatewayReply::ok(tokenData(_model.issueTokens(serverId)));
        },
        false);

    route(
        "POST", QStringLiteral("/api/auth/refresh"),
        [this](const GatewayRequest &request) {
            // The body is the bare refresh token, not JSON. A redeemed token leads to a newly
            // issued pair; the device noted at sign-in is not touched here.
            auto serverId = _model.redeemRefreshToken(QString::fromUtf8(request.body));
            if (!serverId)
                return GatewayReply::http(403, "{}");
            return GatewayReply::ok(tokenData(_model.issueTokens(*serverId)));
        },
        false);
}

} // namespace vx::gateway
