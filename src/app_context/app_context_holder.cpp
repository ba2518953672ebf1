/*
 * Holds the facts about the running program that other code asks for: some fixed at construction,
 * some set later, some read through the state source and the navigator. Those two are plain
 * pointers that the holder does not own, so they must outlive their use here or be reset to null;
 * while they are null, fallback values are returned. The typing timers are the one part with a
 * life of its own: each belongs to a chat and sender pair and removes itself when it fires.
 */
#include "app_context/app_context_holder.h"

#include "app_context/device_id.h"
#include "router/navigator.h"
#include "system/caches_locator.h"
#include "system/package_info.h"
#include "utils/clock.h"
#include "utils/exception.h"

#include <algorithm>

namespace vx {

AppContextHolder::AppContextHolder(Version version, QString buildNumber, QString packageName,
                                   QString deviceId)
    : _version(std::move(version))
    , _buildNumber(std::move(buildNumber))
    , _packageName(std::move(packageName))
    , _deviceId(std::move(deviceId))
{
}

// Defined here because the header only declares Timer, and destroying the map of unique_ptr needs
// the full type.
AppContextHolder::~AppContextHolder() = default;

QCoro::Task<std::shared_ptr<AppContextHolder>> AppContextHolder::init()
{
    const PackageInfo package = PackageInfo::current();
    const QString deviceId = readDeviceId(CachesLocator::findOrCreateAppData()).trimmed();
    // Start-up fails here rather than going on with an empty id.
    if (deviceId.isEmpty())
        throw StateError(QStringLiteral("No device id"));
    co_return std::make_shared<AppContextHolder>(Version(package.version), package.buildNumber,
                                                 package.packageName, deviceId);
}

const AppDirectoriesPaths &AppContextHolder::systemPaths() const
{
    if (!_systemPaths)
        throw StateError(QStringLiteral("systemPaths not initialised"));
    return *_systemPaths;
}

void AppContextHolder::setSystemPaths(AppDirectoriesPaths paths)
{
    _systemPaths = std::move(paths);
}

std::optional<QString> AppContextHolder::channelsWebViewUrl() const
{
    return _stateSource ? _stateSource->channelsWebViewUrl() : std::nullopt;
}

double AppContextHolder::navPanelWidth() const
{
    const auto width = _stateSource ? _stateSource->navPanelWidth() : std::nullopt;
    return width.value_or(kDefaultNavPanelWidth);
}

double AppContextHolder::availableRightWidth() const
{
    // A root view of 1200 with the default panel gives 1200 - 270 = 930. At 700 the difference is
    // 430, so 550 is returned, as it is before any width was set.
    return std::max(_rootViewWidth - navPanelWidth(), kMinRightWidth);
}

bool AppContextHolder::isCurrent() const
{
    return _navigator && _navigator->isCurrent(QStringLiteral("/splitView"));
}

bool AppContextHolder::isDialogOpen() const
{
    return _navigator && _navigator->isDialogOpen();
}

QString AppContextHolder::currentRoute() const
{
    return _navigator ? _navigator->currentRoute() : QString();
}

bool AppContextHolder::isLocked() const
{
    // Without a navigator the app counts as unlocked.
    if (!_navigator)
        return false;
    const auto &routes = _navigator->routes();
    return std::any_of(routes.begin(), routes.end(), [](const Route &route) {
        return route.name == QLatin1String("/checkAccessCode");
    });
}

void AppContextHolder::addTypingTimer(const QString &chatId, const QString &senderId,
                                      std::function<void()> onExpiry)
{
    const auto key = std::make_pair(chatId, senderId);
    // Destroys a timer still running for this pair, so its callback does not run and the wait
    // begins anew.
    _typingTimers.erase(key);
    auto timer = Clock::instance().createTimer(true);
    QObject::connect(timer.get(), &Timer::timeout, this,
                     [this, key, onExpiry = std::move(onExpiry)] {
                         // Remove first: the action may start a new timer for the same key.
                         auto node = _typingTimers.extract(key);
                         if (onExpiry)
                             onExpiry();
                         // The timer is still emitting the signal that runs this code, so it is
                         // released from the node and left to the event loop to delete.
                         if (!node.empty())
                             node.mapped().release()->deleteLater();
                     });
    timer->start(kTypingTimeout);
    // emplace() would keep an existing entry, so this relies on the erase above.
    _typingTimers.emplace(key, std::move(timer));
}

bool AppContextHolder::hasTypingTimer(const QString &chatId, const QString &senderId) const
{
    // Already false while onExpiry runs, as the entry is taken out first.
    return _typingTimers.count(std::make_pair(chatId, senderId)) > 0;
}

} // namespace vx
