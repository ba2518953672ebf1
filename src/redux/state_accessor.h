#pragma once

#include "redux/state/app_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <typeinfo>

namespace vx {

class AppStore;
class Logger;

// True for the errors that are logged as a warning without their trace: a missing or failed
// authorization and a general server error (network trouble), by their exact classes.
bool isQuietError(const std::exception_ptr &error);

// Logs "Error in " + name: as a warning with the error for the quiet errors, otherwise as an
// error with the error and its stack trace (`stack`, else the one the error was made with).
void logErrorInterceptor(Logger &logger, const QString &name, const std::exception_ptr &error,
                         const QStringList &stack = {});

// What every action and reducer has: the store it was dispatched to, the current slices, and
// uniform error logging. Reducers and actions are plain structs derived from it (see reducer.h);
// the store fills it in when it dispatches one.
class StateAccessor
{
public:
    // The class name without namespace, e.g. "SendTextMessageAction".
    QString name() const;

    // Set when dispatched; reading it before, or after the store is gone, throws StateError
    // (a detached action that resumes late ends there).
    AppStore &store() const;
    bool isDispatched() const { return _dispatched; }

    const AppState &state() const;
    const UserState &user() const { return state().user; }
    const ContactListState &contactList() const { return state().contactList; }
    const ChannelListState &channelList() const { return state().channelList; }
    const CommonState &common() const { return state().common; }
    const SettingsState &settings() const { return state().settings; }
    const HighlightState &highlight() const { return state().highlight; }

    // The STATE logger.
    Logger &logger() const;
    // Logs under the bare class name.
    void logError(const std::exception_ptr &error, const QStringList &stack = {}) const;
    // Shows "No connection to server", then logError.
    void handleError(const std::exception_ptr &error, const QStringList &stack = {}) const;

private:
    friend class AppStore;
    QPointer<AppStore> _store;
    bool _dispatched = false;
    // The dispatched class, for its name.
    const std::type_info *_type = nullptr;
};

} // namespace vx
