#pragma once

#include "services/app_activity.h"
#include "system/app_directories_paths.h"
#include "system/version.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace vx {

class Navigator;
class Timer;

// The parts of the application state the context holder answers questions about. The store
// implements it; until it is bound every answer is "not set".
class ContextStateSource
{
public:
    virtual ~ContextStateSource() = default;
    virtual std::optional<double> navPanelWidth() const = 0;
    virtual std::optional<QString> channelsWebViewUrl() const = 0;
    // The value of the settings item `key`, if the item exists and has one.
    virtual std::optional<QVariant> settingValue(const QString &key) const = 0;
};

// Handles of the open composer; set by the conversation screen and the contact-based lists.
struct MessageInputContext
{
    QPointer<QObject> textController;
    QPointer<QObject> focusNode;
    std::optional<QString> selectedText;
    QPointer<QObject> key;
};

// The search fields of the screens currently shown; each may be absent.
struct SearchContext
{
    QPointer<QObject> listSearchFocusNode;
    QPointer<QObject> settingsSearchFocusNode;
    std::function<void()> openListSearch;
};

// The process-wide context: version, package, device id, directories, typing timers, the handles
// of the open screens and questions about the root navigator. It also tells whether the user
// sees what the app shows.
class AppContextHolder : public QObject, public AppActivity
{
    Q_OBJECT
public:
    static constexpr double kDefaultNavPanelWidth = 270;
    static constexpr double kMinRightWidth = 550;
    static constexpr std::chrono::milliseconds kTypingTimeout { 6000 };

    AppContextHolder(Version version, QString buildNumber, QString packageName, QString deviceId);
    ~AppContextHolder() override;

    // The registry's factory: reads the package information and the device id.
    static QCoro::Task<std::shared_ptr<AppContextHolder>> init();

    const Version &version() const { return _version; }
    const QString &buildNumber() const { return _buildNumber; }
    const QString &packageName() const { return _packageName; }
    const QString &deviceId() const { return _deviceId; }

    // Set once by the start-up sequence; reading it before is an error (StateError).
    const AppDirectoriesPaths &systemPaths() const;
    void setSystemPaths(AppDirectoriesPaths paths);
    bool hasSystemPaths() const { return _systemPaths.has_value(); }

    const std::optional<QStringList> &loadedAssetsPaths() const { return _loadedAssetsPaths; }
    void setLoadedAssetsPaths(QStringList paths) { _loadedAssetsPaths = std::move(paths); }

    const std::optional<MessageInputContext> &messageInputContext() const
    {
        return _messageInputContext;
    }
    void setMessageInputContext(std::optional<MessageInputContext> context)
    {
        _messageInputContext = std::move(context);
    }
    SearchContext &searchContext() { return _searchContext; }

    void setStateSource(const ContextStateSource *source) { _stateSource = source; }
    void setNavigator(const Navigator *navigator) { _navigator = navigator; }
    void setRootViewWidth(double width) { _rootViewWidth = width; }

    std::optional<QString> channelsWebViewUrl() const;
    double navPanelWidth() const;
    // The root view's width less the navigation panel, but at least 550.
    double availableRightWidth() const;
    bool isCurrent() const;
    bool isDialogOpen() const;
    QString currentRoute() const;
    // The access-code screen stands anywhere in the root navigator: nothing behind it is seen.
    bool isLocked() const override;

    // The main window is visible, focused and not minimised. True until the window exists; the
    // window shell keeps it from then on.
    bool isWindowActive() const override { return _windowActive; }
    void setWindowActive(bool active) { _windowActive = active; }

    // The settings value of `key` when it exists and is of type T, else `def`.
    template<typename T>
    std::optional<T> getSetting(const QString &key, std::optional<T> def = {}) const
    {
        if (!_stateSource)
            return def;
        auto value = _stateSource->settingValue(key);
        if (!value || value->metaType() != QMetaType::fromType<T>())
            return def;
        return value->template value<T>();
    }

    // (Re)starts the 6 s typing timer of that sender in that chat; `onExpiry` runs when it fires.
    void addTypingTimer(const QString &chatId, const QString &senderId,
                        std::function<void()> onExpiry);
    bool hasTypingTimer(const QString &chatId, const QString &senderId) const;

private:
    Version _version;
    QString _buildNumber;
    QString _packageName;
    QString _deviceId;
    std::optional<AppDirectoriesPaths> _systemPaths;
    std::optional<QStringList> _loadedAssetsPaths;
    std::optional<MessageInputContext> _messageInputContext;
    SearchContext _searchContext;
    const ContextStateSource *_stateSource = nullptr;
    const Navigator *_navigator = nullptr;
    bool _windowActive = true;
    double _rootViewWidth = 0;
    std::map<std::pair<QString, QString>, std::unique_ptr<Timer>> _typingTimers;
};

} // namespace vx
