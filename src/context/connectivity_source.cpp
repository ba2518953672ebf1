/*
 * Turns the platform's network state into one connectivity kind and signals when that kind
 * changes. makeConnectivitySource picks the source by trying the candidates in order. A
 * NetworkInformationSource reads its backend after each backend signal and passes the pair of
 * values to report, which maps them and drops repeats.
 */
#include "context/connectivity_source.h"

#include "context/kernel_connectivity_source.h"
#include "system/logger.h"

namespace vx {

ConnectivityKind connectivityKindOf(QNetworkInformation::Reachability reachability,
                                    QNetworkInformation::TransportMedium medium)
{
    using Medium = QNetworkInformation::TransportMedium;
    // Tested before the medium, so a disconnected machine gives none even if the backend still
    // names WiFi.
    if (reachability == QNetworkInformation::Reachability::Disconnected)
        return ConnectivityKind::none;
    switch (medium) {
    case Medium::Ethernet:
        return ConnectivityKind::ethernet;
    case Medium::WiFi:
        return ConnectivityKind::wifi;
    case Medium::Cellular:
        return ConnectivityKind::mobile;
    case Medium::Bluetooth:
        return ConnectivityKind::bluetooth;
    case Medium::Unknown:
        break;
    }
    return ConnectivityKind::other;
}

QNetworkInformation *NetworkInformationSource::loadBackend()
{
    using Feature = QNetworkInformation::Feature;
    // The second attempt accepts a backend that cannot tell the medium; its connected states then
    // come out as other.
    if (QNetworkInformation::loadBackendByFeatures(Feature::Reachability | Feature::TransportMedium)
        || QNetworkInformation::loadBackendByFeatures(Feature::Reachability)) {
        return QNetworkInformation::instance();
    }
    return nullptr;
}

QNetworkInformation *NetworkInformationSource::loadNetworkManager()
{
    return QNetworkInformation::loadBackendByName(u"networkmanager")
        ? QNetworkInformation::instance()
        : nullptr;
}

NetworkInformationSource::NetworkInformationSource(std::shared_ptr<Logger> logger,
                                                   BackendLoader loader)
    : _logger(std::move(logger))
    , _backend(loader ? loader() : nullptr)
{
    if (_backend) {
        // Both signals lead to the same full reading, so one network switch may cause two
        // readings; report lets the second pass only if the kind differs.
        connect(_backend, &QNetworkInformation::reachabilityChanged, this,
                &NetworkInformationSource::readBackend);
        connect(_backend, &QNetworkInformation::transportMediumChanged, this,
                &NetworkInformationSource::readBackend);
        _logger->i(QStringLiteral("Connectivity from the backend ") + _backend->backendName());
    } else {
        _logger->w(QStringLiteral("No network information backend: connectivity is taken as "
                                  "online, medium unknown"));
    }
    // Reported from the event loop, once whoever created the source has connected to it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The source is the context object of this queued call, so the call is dropped if the
            // source is destroyed before the event loop reaches it.
            if (_backend)
                readBackend();
            else
                report(QNetworkInformation::Reachability::Online,
                       QNetworkInformation::TransportMedium::Unknown);
        },
        Qt::QueuedConnection);
}

void NetworkInformationSource::readBackend()
{
    report(_backend->reachability(), _backend->transportMedium());
}

void ConnectivitySource::report(QNetworkInformation::Reachability reachability,
                                QNetworkInformation::TransportMedium medium)
{
    const ConnectivityKind kind = connectivityKindOf(reachability, medium);
    // _last is empty at first, so the first reading is signalled whatever its kind. After that
    // wifi, wifi, none signals wifi once and then none.
    if (_last == kind)
        return;
    // Stored before the signal, so a slot that causes another report is compared with the new
    // kind.
    _last = kind;
    Q_EMIT changed(kind);
}

std::unique_ptr<ConnectivitySource> makeConnectivitySource(std::shared_ptr<Logger> logger,
                                                           ConnectivityBackends backends)
{
    if (QNetworkInformation *networkManager
        = backends.networkManager ? backends.networkManager() : nullptr) {
        // The backend is already loaded at this point, so the loader only hands over the instance
        // found above.
        return std::make_unique<NetworkInformationSource>(
            std::move(logger), [networkManager] { return networkManager; });
    }
    if (!backends.kernel)
        backends.kernel = [](std::shared_ptr<Logger> log) -> std::unique_ptr<ConnectivitySource> {
            return KernelConnectivitySource::open(std::move(log));
        };
    // The logger is copied here, not moved, because the fallback below still needs it when the
    // kernel source cannot be opened.
    if (auto kernel = backends.kernel(logger))
        return kernel;
    return std::make_unique<NetworkInformationSource>(std::move(logger), std::move(backends.other));
}

} // namespace vx
