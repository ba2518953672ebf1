#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace vx {

// Where this installation finds the service. Each value comes from the command line
// (e.g. "--gateway URL"), else the environment (e.g. VANTRELUX_GATEWAY), else the built-in default.
// Addresses must be https/wss, except plain http/ws to a loopback host (a local test gateway).
class DeploymentConfig
{
public:
    QUrl gateway; // one origin for REST, files and the realtime connection
    QUrl documentServer; // public documents (terms of use, licence)
    QUrl updateFeed; // ends with "/"
    QUrl channelLinkBase; // web links to channels and posts; ends with "/"
    QUrl gifService; // the GIF search service's API root; ends with "/"

    // The TURN server calls fall back to when the service's configuration names none.
    QString turnUrl;
    QString turnUsername;
    // Environment only (VANTRELUX_TURN_CREDENTIAL): command lines are visible to other users.
    QString turnCredential;

    // The built-in ICE servers of telephony calls, used when the service's configuration names
    // none: "stun:<iceHost>:<iceStunPort>" and "turn:<iceHost>:<iceTurnPort>" with the user name
    // and credential.
    QString iceHost;
    quint16 iceStunPort = 8443;
    quint16 iceTurnPort = 8443;
    QString iceUsername;
    // Environment only (VANTRELUX_ICE_CREDENTIAL).
    QString iceCredential;

    // The GIF search service's key, sent with every request; empty: no GIFs. Environment only
    // (VANTRELUX_GIF_KEY), never built in.
    QString gifServiceKey;

    static DeploymentConfig defaults();
    // Reads arguments and environment over the defaults; throws ArgumentError on a bad address.
    static DeploymentConfig fromEnvironment(const QStringList &arguments);

    // The process-wide configuration (defaults until `setCurrent`).
    static const DeploymentConfig &current();
    static void setCurrent(DeploymentConfig config);

    // The realtime endpoint: the gateway origin with ws/wss and the given path.
    QUrl webSocketUrl(const QString &path = QStringLiteral("/ws")) const;
    // "<scheme>:<iceHost>:<port>", an IPv6 host in brackets.
    QString iceServerUrl(const QString &scheme, quint16 port) const;
    // Whether `url` is acceptable: https/wss, or http/ws to a loopback host.
    static bool isAllowed(const QUrl &url);
};

} // namespace vx
