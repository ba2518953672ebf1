#pragma once

#include "mappers/enum_table.h"

#include <QNetworkInformation>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace vx {

class Logger;

// The kinds of connectivity a platform reports.
VX_ENUM(ConnectivityKind, bluetooth, wifi, ethernet, mobile, none, vpn, other)

// Where connectivity changes come from: the platform in production, a fake in tests.
class ConnectivitySource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ConnectivitySource() override = default;

    // Takes one reading of the platform; reports it when the kind changed.
    void report(QNetworkInformation::Reachability reachability,
                QNetworkInformation::TransportMedium medium);

Q_SIGNALS:
    void changed(vx::ConnectivityKind kind);

private:
    std::optional<ConnectivityKind> _last;
};

// The kind for what QNetworkInformation tells: none only when it says disconnected, else the
// transport medium (other when unknown). A local or site-only network still counts by its
// medium: the gateway may be on it.
ConnectivityKind connectivityKindOf(QNetworkInformation::Reachability reachability,
                                    QNetworkInformation::TransportMedium medium);

// Connectivity from QNetworkInformation (reachability and transport medium). Reports the state
// once after creation and then every change of the kind. When no backend loads (a headless
// machine), it logs that and reports "online, medium unknown" (other) once: the client is never
// left believing it is offline.
class NetworkInformationSource : public ConnectivitySource
{
    Q_OBJECT
public:
    // Loads a backend and gives its instance, or nullptr when none loads.
    using BackendLoader = std::function<QNetworkInformation *()>;

    explicit NetworkInformationSource(std::shared_ptr<Logger> logger,
                                      BackendLoader loader = &loadBackend);

    // A backend with reachability and transport medium, else one with reachability only.
    static QNetworkInformation *loadBackend();
    // Qt's NetworkManager backend, asked for by name; nullptr where it can't load (no
    // NetworkManager on the bus).
    static QNetworkInformation *loadNetworkManager();

    bool hasBackend() const { return _backend != nullptr; }

private:
    void readBackend();

    std::shared_ptr<Logger> _logger;
    QNetworkInformation *_backend = nullptr;
};

// The sources of the platform's connectivity, in the order they are tried.
struct ConnectivityBackends
{
    NetworkInformationSource::BackendLoader networkManager
        = &NetworkInformationSource::loadNetworkManager;
    std::function<std::unique_ptr<ConnectivitySource>(std::shared_ptr<Logger>)> kernel;
    NetworkInformationSource::BackendLoader other = &NetworkInformationSource::loadBackend;
};

// The platform's connectivity: Qt's NetworkManager backend; where it can't load, the kernel's
// routes and links where they can be watched (Linux); else any backend Qt has, or none.
std::unique_ptr<ConnectivitySource> makeConnectivitySource(std::shared_ptr<Logger> logger,
                                                           ConnectivityBackends backends = {});

} // namespace vx
