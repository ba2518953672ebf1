/*
 * Builds the configuration that tells the program which servers to use. Three tables tie an option
 * and an environment variable to a member of DeploymentConfig, and fromEnvironment runs through
 * them over the defaults, so a new setting takes a member, a default and a row. The URL and port
 * rows are checked as they are read and the first bad value throws, so the caller gets a complete
 * configuration or none. Installing the result is a separate step, setCurrent; until then current
 * answers with the defaults.
 */
#include "system/deployment_config.h"

#include "utils/exception.h"

#include <QHostAddress>

#include <optional>

namespace vx {

namespace {

struct Setting
{
    const char *option;
    const char *environment;
    QUrl DeploymentConfig::*member;
};

// The option also names the setting in the error message, even when the environment gave the bad
// value, so each row here has one.
const Setting kSettings[] = {
    { "--gateway", "VANTRELUX_GATEWAY", &DeploymentConfig::gateway },
    { "--document-server", "VANTRELUX_DOCUMENT_SERVER", &DeploymentConfig::documentServer },
    { "--update-feed", "VANTRELUX_UPDATE_FEED", &DeploymentConfig::updateFeed },
    { "--channel-link-base", "VANTRELUX_CHANNEL_LINK_BASE", &DeploymentConfig::channelLinkBase },
    { "--gif-service", "VANTRELUX_GIF_SERVICE", &DeploymentConfig::gifService },
};

struct TextSetting
{
    // None: the environment only.
    const char *option;
    const char *environment;
    QString DeploymentConfig::*member;
};

const TextSetting kTextSettings[] = {
    { "--turn-url", "VANTRELUX_TURN_URL", &DeploymentConfig::turnUrl },
    { "--turn-username", "VANTRELUX_TURN_USERNAME", &DeploymentConfig::turnUsername },
    { nullptr, "VANTRELUX_TURN_CREDENTIAL", &DeploymentConfig::turnCredential },
    { "--ice-host", "VANTRELUX_ICE_HOST", &DeploymentConfig::iceHost },
    { "--ice-username", "VANTRELUX_ICE_USERNAME", &DeploymentConfig::iceUsername },
    { nullptr, "VANTRELUX_ICE_CREDENTIAL", &DeploymentConfig::iceCredential },
    { nullptr, "VANTRELUX_GIF_KEY", &DeploymentConfig::gifServiceKey },
};

struct PortSetting
{
    const char *option;
    const char *environment;
    quint16 DeploymentConfig::*member;
};

const PortSetting kPortSettings[] = {
    { "--ice-stun-port", "VANTRELUX_ICE_STUN_PORT", &DeploymentConfig::iceStunPort },
    { "--ice-turn-port", "VANTRELUX_ICE_TURN_PORT", &DeploymentConfig::iceTurnPort },
};

// Resolving a relative name against a URL replaces the last path segment unless a slash ends it:
// "updates" would be lost, "updates/" is kept.
QUrl withTrailingSlash(const QUrl &url)
{
    const QString text = url.toString();
    return text.endsWith(QLatin1Char('/')) ? url : QUrl(text + QLatin1Char('/'));
}

std::optional<DeploymentConfig> &currentConfig()
{
    static std::optional<DeploymentConfig> config;
    return config;
}

// The first match wins, as "--gateway URL" or "--gateway=URL". The next argument is taken as it
// stands, even if it looks like an option. An option that ends the list counts as absent, but
// "--gateway=" gives an empty value, which is not the same as none.
std::optional<QString> optionValue(const QStringList &arguments, const QString &option)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg == option && i + 1 < arguments.size())
            return arguments[i + 1];
        if (arg.startsWith(option + QLatin1Char('=')))
            return arg.mid(option.size() + 1);
    }
    return std::nullopt;
}

// The command-line option's value (when the setting has an option), else the environment's.
std::optional<QString> settingValue(const QStringList &arguments, const char *option,
                                    const char *environment)
{
    std::optional<QString> value;
    if (option)
        value = optionValue(arguments, QString::fromLatin1(option));
    // A variable that is set but empty is a value too: it clears a text setting such as the TURN
    // user name, while an empty URL or port is refused.
    if (!value && qEnvironmentVariableIsSet(environment))
        value = qEnvironmentVariable(environment);
    return value;
}

bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// A bare host name or IP address, nothing else of an address.
bool isHostName(const QString &host)
{
    if (host.isEmpty())
        return false;
    QUrl url;
    url.setHost(host, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
}

} // namespace

DeploymentConfig DeploymentConfig::defaults()
{
    DeploymentConfig config;
    config.gateway = QUrl(QStringLiteral("https://gateway.vantrelux.com"));
    config.documentServer = QUrl(QStringLiteral("https://vantrelux.com"));
    config.updateFeed = QUrl(QStringLiteral("https://vantrelux.com/updates/"));
    config.channelLinkBase = QUrl(QStringLiteral("https://vantrelux.com/channel/"));
    config.gifService = QUrl(QStringLiteral("https://api.giphy.com/"));
    config.turnUrl = QStringLiteral("turn:turn.vantrelux.com:3478");
    config.turnUsername = QStringLiteral("vantrelux");
    config.turnCredential = QStringLiteral("k7mq2zpx4wtn8vb");
    config.iceHost = QStringLiteral("turn.vantrelux.com");
    config.iceStunPort = 8443;
    config.iceTurnPort = 8443;
    config.iceUsername = QStringLiteral("vantrelux");
    config.iceCredential = QStringLiteral("k7mq2zpx4wtn8vb");
    return config;
}

bool DeploymentConfig::isAllowed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return true;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        return isLoopback(url.host());
    return false;
}

DeploymentConfig DeploymentConfig::fromEnvironment(const QStringList &arguments)
{
    DeploymentConfig config = defaults();
    for (const Setting &setting : kSettings) {
        const std::optional<QString> value
            = settingValue(arguments, setting.option, setting.environment);
        if (!value)
            continue;
        // Strict parsing leaves a malformed address invalid, so isAllowed refuses it, where the
        // tolerant mode would try to mend it.
        QUrl url(value->trimmed(), QUrl::StrictMode);
        if (!isAllowed(url)) {
            throw ArgumentError(
                QStringLiteral("Not an https address (plain http only to a loopback "
                               "host): ")
                + QString::fromLatin1(setting.option) + QLatin1Char(' ') + *value);
        }
        config.*(setting.member) = url;
    }
    for (const TextSetting &setting : kTextSettings) {
        const std::optional<QString> value
            = settingValue(arguments, setting.option, setting.environment);
        if (value)
            config.*(setting.member) = value->trimmed();
    }
    for (const PortSetting &setting : kPortSettings) {
        const std::optional<QString> value
            = settingValue(arguments, setting.option, setting.environment);
        if (!value)
            continue;
        bool ok = false;
        const uint port = value->trimmed().toUInt(&ok);
        // Checked before the cast, which would wrap 65537 to port 1. Text that is no number, or a
        // negative one, has already left ok false.
        if (!ok || port == 0 || port > 65535) {
            throw ArgumentError(QStringLiteral("Not a port: ") + QString::fromLatin1(setting.option)
                                + QLatin1Char(' ') + *value);
        }
        config.*(setting.member) = quint16(port);
    }
    // Checked once the text settings are in, because iceServerUrl joins this host into a string: a
    // value with a port in it would be taken for an IPv6 address there.
    if (!isHostName(config.iceHost))
        throw ArgumentError(QStringLiteral("Not a host name: --ice-host ") + config.iceHost);
    config.updateFeed = withTrailingSlash(config.updateFeed);
    config.channelLinkBase = withTrailingSlash(config.channelLinkBase);
    config.gifService = withTrailingSlash(config.gifService);
    return config;
}

const DeploymentConfig &DeploymentConfig::current()
{
    // The defaults are stored on first use, not built on each call, so the returned reference
    // stays valid; a later setCurrent changes the values behind it.
    auto &config = currentConfig();
    if (!config)
        config = defaults();
    return *config;
}

void DeploymentConfig::setCurrent(DeploymentConfig config)
{
    currentConfig() = std::move(config);
}

QUrl DeploymentConfig::webSocketUrl(const QString &path) const
{
    QUrl url = gateway;
    url.setScheme(gateway.scheme() == QLatin1String("http") ? QStringLiteral("ws")
                                                            : QStringLiteral("wss"));
    // Replaces the gateway's own path instead of adding to it; host and port stay.
    url.setPath(path);
    return url;
}

QString DeploymentConfig::iceServerUrl(const QString &scheme, quint16 port) const
{
    // A colon marks an IPv6 address, whose own colons would run into the port's: "::1" with "stun"
    // and 8443 gives "stun:[::1]:8443".
    const QString host = iceHost.contains(QLatin1Char(':'))
        ? QLatin1Char('[') + iceHost + QLatin1Char(']')
        : iceHost;
    return scheme + QLatin1Char(':') + host + QLatin1Char(':') + QString::number(port);
}

} // namespace vx
