/*
 * Feeds made-up kernel network tables to the reader and checks the state it derives from them.
 * Machine writes route tables and link directories below a temporary directory, and
 * readKernelNetworkState is pointed at those paths instead of the real ones. The state comes from
 * the best usable default route, else from a link that is up, else it is disconnected. The later
 * tests put KernelConnectivitySource on top, which reports the kind once from the event loop and
 * again when a reread finds another.
 */
#include "context/inet_connection_observer.h"
#include "context/kernel_connectivity_source.h"
#include "http_fixture.h"
#include "modules/service_registry.h"
#include "system/logger_factory.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>

namespace vx {
namespace {

using Reachability = QNetworkInformation::Reachability;
using Medium = QNetworkInformation::TransportMedium;

// Machine puts this line in front of the IPv4 rows, so a test case lists data rows only.
const QByteArray kRouteHeader
    = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU"
      "\tWindow\tIRTT\n";
const QByteArray kNoIpv6 = "";
// The kernel's own unreachable ::/0 on the loopback interface, in every ipv6_route.
const QByteArray kLoopbackReject
    = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
      "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";

// Builds one IPv4 row in the column order of the header. Destination and mask are both zero, which
// makes it a default route; the metric is written in decimal.
QByteArray ipv4Default(const char *interface, int metric, const char *flags = "0003")
{
    return QByteArray(interface) + "\t00000000\t010200C0\t" + flags + "\t0\t0\t"
        + QByteArray::number(metric) + "\t00000000\t0\t0\t0\n";
}

// Destination and mask are not zero, so this row is never a default route and can't make a machine
// online.
QByteArray ipv4Subnet(const char *interface)
{
    return QByteArray(interface) + "\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
}

QByteArray ipv6Default(const char *interface, int metric)
{
    // Unlike in the IPv4 table, the metric is hexadecimal and padded to eight digits: 1024 becomes
    // 00000400. Read as decimal it would be 400.
    return "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
           "fd000000000000000000000000000001 "
        + QByteArray::number(metric, 16).rightJustified(8, '0') + " 00000005 00000000 00000003 "
        + interface + "\n";
}

// The defaults describe a wired link that is up, so a test case names only what differs from that.
struct Link
{
    int type = 1;
    const char *operstate = "up";
    const char *flags = "0x1003";
    // Null leaves the DEVTYPE line out of uevent altogether.
    const char *devtype = nullptr;
    bool wireless = false;
};

const Link kLoopback { .type = 772, .operstate = "unknown", .flags = "0x9" };

// /proc/net and /sys/class/net of a made-up machine.
class Machine
{
public:
    Machine(const QByteArray &route, const QByteArray &ipv6Route,
            const std::map<QString, Link> &links)
    {
        // Both directories must exist before the writes below, since write creates files but no
        // directories.
        QDir(_dir.path()).mkpath(QStringLiteral("proc"));
        QDir(_dir.path()).mkpath(QStringLiteral("sys"));
        write(paths().procNet + QStringLiteral("/route"), kRouteHeader + route);
        write(paths().procNet + QStringLiteral("/ipv6_route"), ipv6Route);
        for (const auto &[name, link] : links)
            setLink(name, link);
    }

    // The paths lie in the temporary directory and are of use only while this Machine lives.
    KernelNetworkPaths paths() const
    {
        return { .procNet = _dir.filePath(QStringLiteral("proc")),
                 .sysNet = _dir.filePath(QStringLiteral("sys")) };
    }

    // Adds a link, or changes one by writing its files again. It is const because only the disk
    // changes, which lets a test alter a const Machine between two reads. A wireless directory
    // made by an earlier call stays, even if the new link is not wireless.
    void setLink(const QString &name, const Link &link) const
    {
        const QString dir = paths().sysNet + u'/' + name;
        QDir().mkpath(dir);
        write(dir + QStringLiteral("/type"), QByteArray::number(link.type) + '\n');
        write(dir + QStringLiteral("/operstate"), QByteArray(link.operstate) + '\n');
        write(dir + QStringLiteral("/flags"), QByteArray(link.flags) + '\n');
        QByteArray uevent = "INTERFACE=" + name.toLatin1() + "\nIFINDEX=4\n";
        if (link.devtype)
            uevent = "DEVTYPE=" + QByteArray(link.devtype) + '\n' + uevent;
        write(dir + QStringLiteral("/uevent"), uevent);
        if (link.wireless)
            QDir().mkpath(dir + QStringLiteral("/wireless"));
    }

private:
    static void write(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        // ASSERT_TRUE needs a function that returns void and leaves only this one, so after a
        // failed write the caller goes on and the test is marked as failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
        file.write(content);
    }

    QTemporaryDir _dir;
};

struct StateCase
{
    const char *name;
    QByteArray route;
    QByteArray ipv6Route;
    std::map<QString, Link> links;
    KernelNetworkState expected;
};

TEST(KernelNetworkState, IsReadFromTheDefaultRouteElseTheFirstLinkUp)
{
    const Link ethernet;
    const Link wifi { .wireless = true };
    const Link down { .operstate = "down", .flags = "0x1002" };
    // The rows pair a rule with its counterexample. With metrics 600 on wlan0 and 100 on eth0 the
    // lower one wins, although wlan0 comes first in the table. A default route counts only if its
    // link is up and it does not reject; otherwise the state falls to local over a link that is
    // up. State "unknown" is no obstacle by itself: tun0 is online with it, while dummy0, whose
    // flags differ, is not taken as up.
    const std::vector<StateCase> cases {
        { "a default route over Wi-Fi, a wired link up beside it",
          ipv4Default("wlan0", 600) + ipv4Subnet("eth0"),
          kLoopbackReject,
          { { "lo", kLoopback }, { "eth0", ethernet }, { "wlan0", wifi } },
          { Reachability::Online, Medium::WiFi, "wlan0" } },
        { "of two default routes the lower metric",
          ipv4Default("wlan0", 600) + ipv4Default("eth0", 100),
          kNoIpv6,
          { { "eth0", ethernet }, { "wlan0", wifi } },
          { Reachability::Online, Medium::Ethernet, "eth0" } },
        { "IPv6 only, over a mobile modem; the loopback's reject route never counts",
          "",
          kLoopbackReject + ipv6Default("wwan0", 1024),
          { { "lo", kLoopback }, { "wwan0", { .type = 519, .devtype = "wwan" } } },
          { Reachability::Online, Medium::Cellular, "wwan0" } },
        { "Bluetooth tethering is an Ethernet link of its own device type",
          ipv4Default("bnep0", 0),
          kNoIpv6,
          { { "bnep0", { .devtype = "bluetooth" } } },
          { Reachability::Online, Medium::Bluetooth, "bnep0" } },
        { "Wi-Fi told by the device type alone",
          ipv4Default("wlp2s0", 0),
          kNoIpv6,
          { { "wlp2s0", { .devtype = "wlan" } } },
          { Reachability::Online, Medium::WiFi, "wlp2s0" } },
        { "a tunnel: online, medium unknown",
          ipv4Default("tun0", 50),
          kNoIpv6,
          { { "tun0", { .type = 65534, .operstate = "unknown", .flags = "0x1091" } } },
          { Reachability::Online, Medium::Unknown, "tun0" } },
        { "a default route over a link that is down: local over the one up",
          ipv4Default("eth0", 100) + ipv4Subnet("wlan0"),
          kNoIpv6,
          { { "eth0", down }, { "wlan0", wifi } },
          { Reachability::Local, Medium::WiFi, "wlan0" } },
        { "a rejecting default route is no way out",
          ipv4Default("eth0", 0, "0203"),
          kNoIpv6,
          { { "eth0", ethernet } },
          { Reachability::Local, Medium::Ethernet, "eth0" } },
        { "a virtual link in state unknown that is not set up",
          "",
          kNoIpv6,
          { { "dummy0", { .operstate = "unknown", .flags = "0x82" } } },
          { Reachability::Disconnected, Medium::Unknown, "" } },
        { "nothing but the loopback",
          "",
          kLoopbackReject,
          { { "lo", kLoopback } },
          { Reachability::Disconnected, Medium::Unknown, "" } },
        { "broken lines and a name that is a path are skipped",
          "garbage\neth0\tzz\n" + ipv4Default("../eth0", 0) + ipv4Default("eth0", 5),
          "00 11 22\n",
          { { "eth0", ethernet } },
          { Reachability::Online, Medium::Ethernet, "eth0" } },
    };
    for (const StateCase &c : cases) {
        // Built anew for each case, so links of an earlier one are not found again.
        const Machine machine(c.route, c.ipv6Route, c.links);
        const KernelNetworkState state = readKernelNetworkState(machine.paths());
        EXPECT_EQ(state.reachability, c.expected.reachability) << c.name;
        EXPECT_EQ(state.medium, c.expected.medium) << c.name;
        EXPECT_EQ(state.interface, c.expected.interface) << c.name;
    }
}

class KernelSourceTest : public ::testing::Test
{
protected:
    // The registry is shared by the whole process, so nothing registered during one test may reach
    // the next.
    void TearDown() override { ServiceRegistry::instance().reset(); }

    QTemporaryDir logs;
    // Initialised from the path of logs, which therefore has to be declared first.
    std::shared_ptr<LoggerFactory> factory = std::make_shared<LoggerFactory>(logs.path());
};

TEST_F(KernelSourceTest, ReportsTheTablesOnceAndThenEachChangeOfTheKind)
{
    // The empty braces take the defaults of Link: wired and up.
    const Machine machine(ipv4Default("eth0", 100), kNoIpv6, { { "eth0", {} } });
    auto source
        = KernelConnectivitySource::open(factory->getLogger(Module::COMMON), machine.paths());
    ASSERT_TRUE(source);
    QList<ConnectivityKind> reports;
    QObject::connect(source.get(), &ConnectivitySource::changed,
                     [&reports](ConnectivityKind kind) { reports << kind; });
    EXPECT_TRUE(reports.isEmpty()) << "reported from the event loop, after the connection";
    // The first report is queued, so the event loop has to run before it can be seen.
    ASSERT_TRUE(test::pumpUntil([&] { return !reports.isEmpty(); }));
    EXPECT_EQ(reports, QList<ConnectivityKind> { ConnectivityKind::ethernet });

    // The tables have not changed. No events are processed between the rereads and the checks, so
    // a change is emitted within reread itself.
    source->reread();
    EXPECT_EQ(reports.size(), 1) << "the same kind is not told again";
    // The default route over eth0 stays in the table, but its link is down and no other exists,
    // which gives none.
    machine.setLink(QStringLiteral("eth0"), { .operstate = "down", .flags = "0x1002" });
    source->reread();
    // The only default route still leads over the dead eth0, so the new link is found as the one
    // that is up: local over Wi-Fi, which counts as wifi.
    machine.setLink(QStringLiteral("wlan0"), { .wireless = true });
    source->reread();
    EXPECT_EQ(reports,
              (QList<ConnectivityKind> { ConnectivityKind::ethernet, ConnectivityKind::none,
                                         ConnectivityKind::wifi }));
}

TEST_F(KernelSourceTest, OpensOnlyWhereTheTablesCanBeRead)
{
    // The link directory exists but the proc directory does not, so a missing route table alone is
    // enough for open to return null.
    QTemporaryDir empty;
    EXPECT_FALSE(KernelConnectivitySource::open(
        factory->getLogger(Module::COMMON),
        { .procNet = empty.filePath(QStringLiteral("proc")), .sysNet = empty.path() }));
    // Without paths the real tables are read, so this check needs a Linux machine where they are
    // readable.
    EXPECT_TRUE(KernelConnectivitySource::open(factory->getLogger(Module::COMMON)))
        << "this machine's own tables";
}

} // namespace
} // namespace vx
