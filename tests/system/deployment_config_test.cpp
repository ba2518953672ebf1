/*
 * Checks how the deployment settings are put together from the command line, the environment and
 * built-in defaults, in that order of precedence, with credentials as the exception. Values that
 * break a rule, such as an unencrypted address for a remote host or a port out of range, raise
 * ArgumentError instead of falling back to a default. Environment variables belong to the whole
 * process, so the tests unset those they set, to keep them from reaching later calls.
 */
#include "system/deployment_config.h"
#include "utils/exception.h"

#include <gtest/gtest.h>

namespace vx {

TEST(DeploymentConfig, AddressesFromArgumentsThenEnvironmentThenDefaults)
{
    // A value inherited from the shell would otherwise hide the default.
    qunsetenv("VANTRELUX_GATEWAY");
    EXPECT_EQ(DeploymentConfig::fromEnvironment({}).gateway, DeploymentConfig::defaults().gateway);

    qputenv("VANTRELUX_GATEWAY", "http://127.0.0.1:8080");
    EXPECT_EQ(DeploymentConfig::fromEnvironment({}).gateway.toString(),
              QStringLiteral("http://127.0.0.1:8080"));
    // The variable is still set here, so the result shows that the option wins over it. The
    // WebSocket address is derived from the gateway: https becomes wss and the path becomes /ws.
    const auto fromArgs = DeploymentConfig::fromEnvironment(
        { QStringLiteral("vantrelux"), QStringLiteral("--gateway"),
          QStringLiteral("https://gw.example.org") });
    EXPECT_EQ(fromArgs.gateway.host(), QStringLiteral("gw.example.org"));
    EXPECT_EQ(fromArgs.webSocketUrl().toString(), QStringLiteral("wss://gw.example.org/ws"));
    qunsetenv("VANTRELUX_GATEWAY");

    // Options are also accepted as --name=value. The slash added at the end matters when a
    // relative name is resolved against the URL: without it the name would replace f instead of
    // landing below it.
    const auto feed = DeploymentConfig::fromEnvironment(
        { QStringLiteral("--update-feed=https://u.example.org/f") });
    EXPECT_EQ(feed.updateFeed.toString(), QStringLiteral("https://u.example.org/f/"));
}

TEST(DeploymentConfig, ChannelLinkBaseAndFallbackTurnServer)
{
    const auto defaults = DeploymentConfig::fromEnvironment({});
    EXPECT_TRUE(defaults.channelLinkBase.toString().endsWith(QLatin1Char('/')));
    EXPECT_TRUE(defaults.turnUrl.startsWith(QStringLiteral("turn:")));
    EXPECT_TRUE(defaults.turnUrl.endsWith(QStringLiteral(":3478")));

    qputenv("VANTRELUX_TURN_CREDENTIAL", "from-env");
    // The credential is given in both places with different values, so the check below can tell
    // which one was used.
    const auto configured = DeploymentConfig::fromEnvironment(
        { QStringLiteral("--channel-link-base"), QStringLiteral("https://c.example.org/ch"),
          QStringLiteral("--turn-url=turn:t.example.org:3478"), QStringLiteral("--turn-username"),
          QStringLiteral("u"), QStringLiteral("--turn-credential"), QStringLiteral("from-args") });
    qunsetenv("VANTRELUX_TURN_CREDENTIAL");
    EXPECT_EQ(configured.channelLinkBase.toString(), QStringLiteral("https://c.example.org/ch/"));
    EXPECT_EQ(configured.turnUrl, QStringLiteral("turn:t.example.org:3478"));
    EXPECT_EQ(configured.turnUsername, QStringLiteral("u"));
    // The credential is taken from the environment only, never from the visible command line.
    EXPECT_EQ(configured.turnCredential, QStringLiteral("from-env"));

    // Plain http to a remote host is refused for this address too, not only for the gateway.
    EXPECT_THROW(DeploymentConfig::fromEnvironment({ QStringLiteral("--channel-link-base"),
                                                     QStringLiteral("http://c.example.org/") }),
                 ArgumentError);
}

TEST(DeploymentConfig, GifServiceAddressAndKey)
{
    qunsetenv("VANTRELUX_GIF_KEY");
    qunsetenv("VANTRELUX_GIF_SERVICE");
    const auto defaults = DeploymentConfig::fromEnvironment({});
    EXPECT_EQ(defaults.gifService.scheme(), QStringLiteral("https"));
    EXPECT_TRUE(defaults.gifService.toString().endsWith(QLatin1Char('/')));
    // No key is built in: without one the program offers no GIFs.
    EXPECT_TRUE(defaults.gifServiceKey.isEmpty());

    // The spaces around the key are there on purpose: they must be trimmed.
    qputenv("VANTRELUX_GIF_KEY", " k3y ");
    qputenv("VANTRELUX_GIF_SERVICE", "http://127.0.0.1:9000/gifs");
    const auto configured = DeploymentConfig::fromEnvironment({});
    EXPECT_EQ(configured.gifServiceKey, QStringLiteral("k3y"));
    EXPECT_EQ(configured.gifService.toString(), QStringLiteral("http://127.0.0.1:9000/gifs/"));
    qunsetenv("VANTRELUX_GIF_SERVICE");
    EXPECT_EQ(DeploymentConfig::fromEnvironment(
                  { QStringLiteral("--gif-service=https://g.example.org/api/") })
                  .gifService.toString(),
              QStringLiteral("https://g.example.org/api/"));
    qunsetenv("VANTRELUX_GIF_KEY");
    EXPECT_THROW(DeploymentConfig::fromEnvironment(
                     { QStringLiteral("--gif-service"), QStringLiteral("http://g.example.org/") }),
                 ArgumentError);
}

TEST(DeploymentConfig, OnlySecureAddressesOrPlainLoopback)
{
    struct Case
    {
        const char *url;
        bool allowed;
    };
    const Case cases[] = {
        { "https://gw.example.org", true },
        { "wss://gw.example.org/ws", true },
        { "http://127.0.0.1:9000", true },
        { "ws://localhost:9000/ws", true },
        { "http://[::1]:9000", true },
        { "http://gw.example.org", false },
        { "http://10.0.0.1", false },
        { "ftp://gw.example.org", false },
        { "not a url", false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(DeploymentConfig::isAllowed(QUrl(QString::fromLatin1(c.url))), c.allowed)
            << c.url;
    EXPECT_THROW(DeploymentConfig::fromEnvironment(
                     { QStringLiteral("--gateway"), QStringLiteral("http://gw.example.org") }),
                 ArgumentError);
}

TEST(DeploymentConfig, BuiltInIceServers)
{
    // The TURN port and credential checked here can be overridden by VANTRELUX_ICE_TURN_PORT and
    // VANTRELUX_ICE_CREDENTIAL, so both must be unset for this call to show the defaults.
    const auto defaults = DeploymentConfig::fromEnvironment({});
    EXPECT_EQ(defaults.iceHost, QStringLiteral("turn.vantrelux.com"));
    EXPECT_EQ(defaults.iceStunPort, 8443);
    EXPECT_EQ(defaults.iceTurnPort, 8443);
    EXPECT_EQ(defaults.iceUsername, QStringLiteral("vantrelux"));
    EXPECT_EQ(defaults.iceCredential, QStringLiteral("k7mq2zpx4wtn8vb"));

    qputenv("VANTRELUX_ICE_CREDENTIAL", "from-env");
    // The two ports come from different sources, this one from the environment and the STUN port
    // from an option, which shows that each setting is looked up by itself.
    qputenv("VANTRELUX_ICE_TURN_PORT", "5349");
    const auto configured = DeploymentConfig::fromEnvironment(
        { QStringLiteral("--ice-host"), QStringLiteral("ice.example.org"),
          QStringLiteral("--ice-stun-port=3478"), QStringLiteral("--ice-username"),
          QStringLiteral("u"), QStringLiteral("--ice-credential"), QStringLiteral("from-args") });
    qunsetenv("VANTRELUX_ICE_CREDENTIAL");
    qunsetenv("VANTRELUX_ICE_TURN_PORT");
    EXPECT_EQ(configured.iceHost, QStringLiteral("ice.example.org"));
    EXPECT_EQ(configured.iceStunPort, 3478);
    EXPECT_EQ(configured.iceTurnPort, 5349);
    EXPECT_EQ(configured.iceUsername, QStringLiteral("u"));
    // Like the TURN credential: never from the visible command line.
    EXPECT_EQ(configured.iceCredential, QStringLiteral("from-env"));
    EXPECT_EQ(configured.iceServerUrl(QStringLiteral("stun"), configured.iceStunPort),
              QStringLiteral("stun:ice.example.org:3478"));

    // Ports run from 1 to 65535 and the whole text must be a number, so 84x3 is refused rather
    // than read as 84. A host must be a bare name or address, because a port is appended to it
    // later; a port, path, user or space inside it is an error. The colons of ::1 are accepted as
    // part of an IPv6 address. An empty value is refused and does not mean the default.
    const struct
    {
        const char *option;
        const char *value;
        bool accepted;
    } cases[] = {
        { "--ice-stun-port", "1", true },
        { "--ice-turn-port", "65535", true },
        { "--ice-stun-port", "0", false },
        { "--ice-turn-port", "65536", false },
        { "--ice-stun-port", "-1", false },
        { "--ice-stun-port", "84x3", false },
        { "--ice-turn-port", "", false },
        { "--ice-host", "10.0.0.7", true },
        { "--ice-host", "::1", true },
        { "--ice-host", "", false },
        { "--ice-host", "ice.example.org:8443", false },
        { "--ice-host", "ice.example.org/path", false },
        { "--ice-host", "user@ice.example.org", false },
        { "--ice-host", "two words", false },
    };
    for (const auto &c : cases) {
        // Option and value are passed as two arguments, so "-1" and the empty string must be taken
        // as values, not as another option or as nothing.
        const QStringList arguments { QString::fromLatin1(c.option), QString::fromLatin1(c.value) };
        if (c.accepted)
            EXPECT_NO_THROW(DeploymentConfig::fromEnvironment(arguments))
                << c.option << " " << c.value;
        else
            EXPECT_THROW(DeploymentConfig::fromEnvironment(arguments), ArgumentError)
                << c.option << " " << c.value;
    }
    // An IPv6 address is put in brackets, as its own colons could otherwise not be told from the
    // one before the port.
    EXPECT_EQ(
        DeploymentConfig::fromEnvironment({ QStringLiteral("--ice-host"), QStringLiteral("::1") })
            .iceServerUrl(QStringLiteral("turn"), 8443),
        QStringLiteral("turn:[::1]:8443"));
}

} // namespace vx
