/*
 * Replaces the application state, reports what actions throw and answers context queries from the
 * current state. While the store lives, a dispatch ends in apply() with its result or in fail()
 * with its error, which the observer logs under the action's class name. The context source keeps
 * only a reference to the store that owns it, so its answers follow each replacement.
 */
#include "redux/store.h"

#include "l10n/text_lookup.h"
#include "modules/service_registry.h"
#include "system/logger_factory.h"

namespace vx {

bool StateErrorObserver::observe(const std::exception_ptr &error, const QStringList &stack,
                                 const StateAccessor &action) const
{
    logErrorInterceptor(*_logger, QStringLiteral("Action ") + action.name(), error, stack);
    return false;
}

AppStore::AppStore(std::shared_ptr<Logger> logger, AppState initial)
    : _state(std::move(initial))
    , _observer(std::move(logger))
    , _contextSource(std::make_unique<StoreContextStateSource>(*this))
{
}

AppStore::~AppStore() = default;

QCoro::Task<std::shared_ptr<AppStore>> AppStore::init()
{
    auto logger = ServiceRegistry::instance().get<LoggerFactory>()->getLogger(Module::STATE);
    co_return std::make_shared<AppStore>(std::move(logger));
}

void AppStore::apply(std::optional<AppState> next, bool notify)
{
    if (!next)
        return;
    // Replaced before the signal, so that slots read the new state.
    _state = std::move(*next);
    if (notify)
        Q_EMIT stateChanged();
}

void AppStore::fail(const std::exception_ptr &error, const StateAccessor &action)
{
    _observer.observe(error, {}, action);
}

void AppStore::showNoConnection() const
{
    showToast(l10n::text(l10n::Key::noConnection));
}

void AppStore::showToast(const QString &text) const
{
    // Without a bound toast the notice is dropped; calling an empty std::function would throw.
    if (_toast)
        _toast(text);
}

std::optional<double> StoreContextStateSource::navPanelWidth() const
{
    return _store.state().common.layoutSettings.navPanelWidth();
}

std::optional<QString> StoreContextStateSource::channelsWebViewUrl() const
{
    return _store.state().common.remoteConfig->channelsWebViewUrl;
}

// Gives the stored JSON value as bool, int, qint64, double or QString; a missing item, a null, an
// array or an object gives none.
std::optional<QVariant> StoreContextStateSource::settingValue(const QString &key) const
{
    const SettingsItemState *item = _store.state().settings.item(key);
    if (!item)
        return std::nullopt;
    const Json &value = item->value;
    if (value.is_boolean())
        return QVariant(value.get<bool>());
    if (value.is_number_integer()) {
        // 2147483647 still goes out as int, 2147483648 as qint64.
        const qint64 number = value.get<qint64>();
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            return QVariant(int(number));
        return QVariant(number);
    }
    // is_number is true for integers too, so this check comes after theirs and sees only
    // floating-point values.
    if (value.is_number())
        return QVariant(value.get<double>());
    if (value.is_string())
        return QVariant(QString::fromStdString(value.get<std::string>()));
    return std::nullopt;
}

} // namespace vx
