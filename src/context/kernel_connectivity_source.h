#pragma once

#include "context/connectivity_source.h"

#include <QString>

#include <memory>

class QSocketNotifier;

namespace vx {

class Logger;

// What the kernel's tables say of the network.
struct KernelNetworkState
{
    QNetworkInformation::Reachability reachability = QNetworkInformation::Reachability::Unknown;
    QNetworkInformation::TransportMedium medium = QNetworkInformation::TransportMedium::Unknown;
    // The interface the state was taken from: the default route's, else the first one up.
    QString interface;

    bool operator==(const KernelNetworkState &) const = default;
};

// Where the kernel's tables are read: the routes under `procNet`, the interfaces under `sysNet`.
struct KernelNetworkPaths
{
    QString procNet = QStringLiteral("/proc/net");
    QString sysNet = QStringLiteral("/sys/class/net");
};

// Online over the interface of the lowest-metric default route (IPv4 or IPv6) that is up; else
// local over the first interface that is up (the gateway may be on that network); else
// disconnected. The loopback interface never counts.
KernelNetworkState readKernelNetworkState(const KernelNetworkPaths &paths);

// The medium of one interface: Wi-Fi, cellular or Bluetooth by its device type, Ethernet by its
// link type, else unknown.
QNetworkInformation::TransportMedium mediumOfInterface(const QString &sysNet, const QString &name);

// Connectivity from the kernel: the route and link tables, read again shortly after the kernel
// announces a change on a route netlink socket. No library is loaded for it.
class KernelConnectivitySource : public ConnectivitySource
{
    Q_OBJECT
public:
    // Watches the kernel's changes; nullptr where they can't be watched or the tables can't be
    // read (another system, a sandbox). Reports the state once from the event loop.
    static std::unique_ptr<KernelConnectivitySource> open(std::shared_ptr<Logger> logger,
                                                          KernelNetworkPaths paths = {});
    ~KernelConnectivitySource() override;

    // Reads the tables again and reports the kind when it changed.
    void reread();

private:
    KernelConnectivitySource(std::shared_ptr<Logger> logger, KernelNetworkPaths paths, int socket);
    void onAnnounced();

    std::shared_ptr<Logger> _logger;
    KernelNetworkPaths _paths;
    int _socket;
    QSocketNotifier *_notifier;
    bool _rereadPending = false;
    KernelNetworkState _state;
};

} // namespace vx
