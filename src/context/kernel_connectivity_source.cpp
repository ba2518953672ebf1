/*
 * Derives the connectivity from the kernel's route and interface files and uses a netlink socket
 * only to learn when to read them again. `open` binds the socket and hands it to the object, whose
 * constructor queues a first reading. After that, `onAnnounced` empties the socket and schedules
 * one delayed `reread`, which builds a complete new state and passes it to `report`. Since nothing
 * is carried over from the announcements themselves, losing some of them does no harm.
 */
#include "context/kernel_connectivity_source.h"

#include "system/logger.h"
#include "utils/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#ifdef Q_OS_LINUX
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;

namespace vx {
namespace {

using Reachability = QNetworkInformation::Reachability;
using Medium = QNetworkInformation::TransportMedium;

// Route flags of the kernel's tables.
constexpr uint kRouteUp = 0x0001;
// A route with this flag refuses traffic, so it gives no connection even when its destination is
// the default one.
constexpr uint kRouteReject = 0x0200;
// Link types of /sys/class/net/*/type.
constexpr int kLinkEther = 1;
constexpr int kLinkRawIp = 519;
constexpr int kLinkLoopback = 772;
// How long after a change announcement the tables are read: a connection that comes up
// announces a burst of changes.
constexpr auto kSettle = 200ms;

// An unreadable file gives an empty array, which callers take as "no match": `toInt` makes it 0,
// which is none of the link types above, and as an operational state it counts as down. Trimming
// removes the newline the kernel ends such files with, so that callers can compare whole values.
QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096).trimmed();
}

// A name the kernel could give an interface: never a path.
bool isInterfaceName(const QString &name)
{
    // The name is joined to the interface directory to build paths, so a slash or a dot entry
    // would lead to files outside that interface.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(u'/');
}

// The usual name is tested first, which spares reading a file; the link type also catches a
// loopback interface with another name.
bool isLoopback(const QString &sysNet, const QString &name)
{
    return name == QLatin1String("lo")
        || readSmallFile(sysNet + u'/' + name + QStringLiteral("/type")).toInt() == kLinkLoopback;
}

// Up as the kernel's operational state says; "unknown" (virtual links) counts when the link is
// set up.
bool isUp(const QString &sysNet, const QString &name)
{
    const QString dir = sysNet + u'/' + name;
    const QByteArray state = readSmallFile(dir + QStringLiteral("/operstate"));
    if (state == "up")
        return true;
    if (state != "unknown")
        return false;
    bool ok = false;
    // The file holds hexadecimal text, and the lowest bit means the link was set up: "0x1003" &
    // 0x1 is 1, so up, while "0x1002" gives 0.
    const uint flags = readSmallFile(dir + QStringLiteral("/flags")).toUInt(&ok, 16);
    return ok && (flags & 0x1);
}

struct DefaultRoute
{
    QString interface;
    quint64 metric;
};

// Where a route table of /proc/net keeps what a default route is told by.
struct RouteTable
{
    // The integers naming columns are zero-based positions in a line split at blanks. `metricBase`
    // is the number base the metric is written in; the flags are parsed as hexadecimal for either
    // layout.
    const char *file;
    bool header;
    int interface;
    // The destination and its mask or prefix length, as a default route writes them.
    int destination;
    // Compared as text, not as a number, so it needs exactly as many digits as the table writes.
    const char *anyDestination;
    int prefix;
    const char *anyPrefix;
    int flags;
    int metric;
    int metricBase;
};

// The IPv4 table: destination and mask zero.
const RouteTable kIpv4Routes { .file = "/route",
                               .header = true,
                               .interface = 0,
                               .destination = 1,
                               .anyDestination = "00000000",
                               .prefix = 7,
                               .anyPrefix = "00000000",
                               .flags = 3,
                               .metric = 6,
                               .metricBase = 10 };
// The IPv6 table: destination ::/0.
const RouteTable kIpv6Routes { .file = "/ipv6_route",
                               .header = false,
                               .interface = 9,
                               .destination = 0,
                               .anyDestination = "00000000000000000000000000000000",
                               .prefix = 1,
                               .anyPrefix = "00",
                               .flags = 8,
                               .metric = 5,
                               .metricBase = 16 };

// The up default routes of one table.
void readDefaultRoutes(const QString &procNet, const RouteTable &table,
                       std::vector<DefaultRoute> &routes)
{
    QFile file(procNet + QLatin1String(table.file));
    if (!file.open(QIODevice::ReadOnly))
        return;
    if (table.header)
        file.readLine();
    // One more than the highest column used, so that no index below runs past a short line. For
    // the IPv4 layout the highest is 7, the mask, so a line needs at least 8 fields.
    const int columns = 1
        + std::max({ table.interface, table.destination, table.prefix, table.flags, table.metric });
    while (!file.atEnd()) {
        // `simplified` turns each run of tabs and spaces into one space; without it the split
        // would yield empty fields and shift the columns.
        const QList<QByteArray> fields = file.readLine(1024).simplified().split(' ');
        if (fields.size() < columns)
            continue;
        bool flagsOk = false;
        bool metricOk = false;
        const uint flags = fields[table.flags].toUInt(&flagsOk, 16);
        const quint64 metric = fields[table.metric].toULongLong(&metricOk, table.metricBase);
        // A line whose numbers don't parse is skipped rather than read as flags 0 or metric 0, and
        // a metric of 0 would win over the other routes.
        if (!flagsOk || !metricOk || fields[table.destination] != table.anyDestination
            || fields[table.prefix] != table.anyPrefix)
            continue;
        // For example, flags "0003" have 0x0001 set and 0x0200 clear, so the route is kept; "0201"
        // is up but rejecting, so it is dropped.
        if ((flags & kRouteUp) && !(flags & kRouteReject))
            routes.push_back({ QString::fromLatin1(fields[table.interface]), metric });
    }
}

} // namespace

// Goes from the most specific sign to the least. A Wi-Fi interface normally has the Ethernet link
// type too, so testing the type first would report it as Ethernet.
Medium mediumOfInterface(const QString &sysNet, const QString &name)
{
    if (!isInterfaceName(name))
        return Medium::Unknown;
    const QString dir = sysNet + u'/' + name;
    if (QFile::exists(dir + QStringLiteral("/wireless"))
        || QFile::exists(dir + QStringLiteral("/phy80211")))
        return Medium::WiFi;
    const QList<QByteArray> uevent = readSmallFile(dir + QStringLiteral("/uevent")).split('\n');
    for (const QByteArray &line : uevent) {
        if (line == "DEVTYPE=wlan")
            return Medium::WiFi;
        if (line == "DEVTYPE=wwan")
            return Medium::Cellular;
        if (line == "DEVTYPE=bluetooth")
            return Medium::Bluetooth;
    }
    // Reached when no device type matched, as is usual for wired cards. A missing or unreadable
    // type file becomes 0 and ends as unknown.
    switch (readSmallFile(dir + QStringLiteral("/type")).toInt()) {
    case kLinkEther:
        return Medium::Ethernet;
    case kLinkRawIp:
        return Medium::Cellular;
    default:
        return Medium::Unknown;
    }
}

KernelNetworkState readKernelNetworkState(const KernelNetworkPaths &paths)
{
    std::vector<DefaultRoute> routes;
    readDefaultRoutes(paths.procNet, kIpv4Routes, routes);
    readDefaultRoutes(paths.procNet, kIpv6Routes, routes);
    std::optional<DefaultRoute> best;
    for (const DefaultRoute &route : routes) {
        // Unusable interfaces are dropped before metrics are compared: a route of metric 100 over
        // a link that is down loses to one of metric 600 over a link that is up.
        if (!isInterfaceName(route.interface) || isLoopback(paths.sysNet, route.interface)
            || !isUp(paths.sysNet, route.interface))
            continue;
        // IPv4 routes come first: they win a tie.
        if (!best || route.metric < best->metric)
            best = route;
    }
    if (best)
        return { Reachability::Online, mediumOfInterface(paths.sysNet, best->interface),
                 best->interface };
    // Sorted by name, so the choice does not depend on directory order: with eth0 and wlan0 both
    // up and no usable default route, eth0 is reported.
    const QStringList names
        = QDir(paths.sysNet)
              .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &name : names) {
        if (!isLoopback(paths.sysNet, name) && isUp(paths.sysNet, name))
            return { Reachability::Local, mediumOfInterface(paths.sysNet, name), name };
    }
    return { Reachability::Disconnected, Medium::Unknown, {} };
}

std::unique_ptr<KernelConnectivitySource>
KernelConnectivitySource::open(std::shared_ptr<Logger> logger, KernelNetworkPaths paths)
{
#ifdef Q_OS_LINUX
    if (!QFile::exists(paths.procNet + QStringLiteral("/route"))
        || !QFileInfo(paths.sysNet).isDir())
        return nullptr;
    // Non-blocking, so a read on an empty socket returns at once instead of stopping the event
    // loop; close-on-exec keeps child processes from inheriting the descriptor.
    const int socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (socket < 0)
        return nullptr;
    sockaddr_nl address {};
    address.nl_family = AF_NETLINK;
    // Links, routes and addresses are all watched, since a connection coming up or going down can
    // show in any of them.
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE | RTMGRP_IPV4_IFADDR
        | RTMGRP_IPV6_IFADDR;
    // No object owns the descriptor yet, so it has to be closed here.
    if (::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(socket);
        return nullptr;
    }
    // The private constructor rules out `make_unique`. From here on the object owns the socket and
    // closes it in its destructor.
    return std::unique_ptr<KernelConnectivitySource>(
        new KernelConnectivitySource(std::move(logger), std::move(paths), socket));
#else
    Q_UNUSED(logger);
    Q_UNUSED(paths);
    return nullptr;
#endif
}

KernelConnectivitySource::KernelConnectivitySource(std::shared_ptr<Logger> logger,
                                                   KernelNetworkPaths paths, int socket)
    : _logger(std::move(logger))
    , _paths(std::move(paths))
    , _socket(socket)
    , _notifier(new QSocketNotifier(socket, QSocketNotifier::Read, this))
{
    connect(_notifier, &QSocketNotifier::activated, this, &KernelConnectivitySource::onAnnounced);
    _logger->i(QStringLiteral("Connectivity from the kernel's routes and links"));
    // Reported from the event loop, once whoever created the source has connected to it.
    QMetaObject::invokeMethod(this, &KernelConnectivitySource::reread, Qt::QueuedConnection);
}

KernelConnectivitySource::~KernelConnectivitySource()
{
    // The notifier has to go before the descriptor it watches is closed. Left to the parent's
    // cleanup, it would be deleted only after this destructor's body, still watching a closed
    // number that may have been reused.
    delete _notifier;
#ifdef Q_OS_LINUX
    ::close(_socket);
#endif
}

void KernelConnectivitySource::onAnnounced()
{
#ifdef Q_OS_LINUX
    // Only the announcement matters: what changed is read from the tables.
    char buffer[8192];
    // Empties the socket, as the notifier would otherwise fire again for what is left. The bound
    // keeps a steady stream of announcements from holding the event loop.
    for (int i = 0; i < 1024; ++i) {
        const ssize_t read = ::recv(_socket, buffer, sizeof buffer, MSG_DONTWAIT);
        // ENOBUFS: announcements were lost, which the reading covers too.
        if (read > 0 || (read < 0 && (errno == EINTR || errno == ENOBUFS)))
            continue;
        break;
    }
#endif
    // Later announcements join the pending reading without postponing it: those at 0, 50 and 190
    // ms give one reading at about 200 ms, and one at 250 ms starts a new wait.
    if (_rereadPending)
        return;
    _rereadPending = true;
    Clock::instance().singleShot(kSettle, this, [this] {
        _rereadPending = false;
        reread();
    });
}

void KernelConnectivitySource::reread()
{
    const KernelNetworkState state = readKernelNetworkState(_paths);
    // This gates only the log line. The first reading is always logged, since `_state` starts as
    // unknown and a reading never yields that. A move from one interface to another is logged too,
    // even with the same reachability and medium.
    if (state != _state) {
        _state = state;
        _logger->i(
            QStringLiteral("Network: %1 over %2")
                .arg(state.reachability == Reachability::Online      ? u"online"
                         : state.reachability == Reachability::Local ? u"local only"
                                                                     : u"disconnected")
                .arg(state.interface.isEmpty() ? QStringLiteral("no interface") : state.interface));
    }
    // Called on each reading, changed or not.
    report(state.reachability, state.medium);
}

} // namespace vx
