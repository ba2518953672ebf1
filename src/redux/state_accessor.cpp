/*
 * Gives an action or reducer its access to the store that dispatched it, and decides how loudly an
 * error is logged. State, logger and error calls go through store(), which throws unless the
 * object was dispatched and the store still lives. Errors then reach logErrorInterceptor, where
 * isQuietError chooses between a warning and an error.
 */
#include "redux/state_accessor.h"

#include "http/base/api_exceptions.h"
#include "redux/store.h"
#include "system/logger.h"
#include "utils/exception.h"

#include <boost/core/demangle.hpp>

#include <typeinfo>

namespace vx {

bool isQuietError(const std::exception_ptr &error)
{
    // std::rethrow_exception needs a non-null pointer, so null is answered here.
    if (!error)
        return false;
    try {
        // Rethrowing is how the class of the held error is learned; nothing leaves this function,
        // as the last handler swallows the rest.
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        // The exact classes: a subclass says more than "no connection".
        const std::type_info &type = typeid(e);
        return type == typeid(NotAuthorizedException)
            || type == typeid(GeneralServerErrorException);
    } catch (...) {
    }
    return false;
}

void logErrorInterceptor(Logger &logger, const QString &name, const std::exception_ptr &error,
                         const QStringList &stack)
{
    const QString message = QStringLiteral("Error in ") + name;
    if (isQuietError(error)) {
        // Only the error's text: its trace says nothing about a network failure.
        const LogError full(error);
        logger.w(message, LogError(full.text()));
        return;
    }
    logger.e(message, LogError(error), stack);
}

QString StateAccessor::name() const
{
    // "vx::(anonymous namespace)::Name<vx::Arg>" gives "Name<vx::Arg>".
    const QString full = QString::fromStdString(
        boost::core::demangle(_type ? _type->name() : typeid(StateAccessor).name()));
    // Only the part before the first '<' is searched for "::", otherwise "vx::A<vx::B>" would be
    // cut to "B>".
    const qsizetype templateStart = full.indexOf(QLatin1Char('<'));
    const QString head = templateStart < 0 ? full : full.left(templateStart);
    const qsizetype separator = head.lastIndexOf(QLatin1String("::"));
    return separator < 0 ? full : full.mid(separator + 2);
}

AppStore &StateAccessor::store() const
{
    // _store is null both before a dispatch and after the store's end; the flag tells the two
    // cases apart.
    if (!_dispatched)
        throw StateError(name() + QStringLiteral(" was not dispatched"));
    if (!_store)
        throw StateError(name() + QStringLiteral(" outlived its store"));
    return *_store;
}

const AppState &StateAccessor::state() const
{
    return store().state();
}

Logger &StateAccessor::logger() const
{
    return store().logger();
}

void StateAccessor::logError(const std::exception_ptr &error, const QStringList &stack) const
{
    logErrorInterceptor(logger(), name(), error, stack);
}

void StateAccessor::handleError(const std::exception_ptr &error, const QStringList &stack) const
{
    store().showNoConnection();
    logError(error, stack);
}

} // namespace vx
