#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>

#include "utils/exception.h"

namespace vx {

class AppStore;

// Thrown by StoreRef once its store is gone; ends a late step quietly (logged where thrown).
class StoreGoneError : public StateError
{
public:
    StoreGoneError()
        : StateError(QStringLiteral("The store is gone"), WithoutTrace {})
    {
    }
    QString typeName() const override { return QStringLiteral("StoreGoneError"); }
};

// The store as a detached helper, a timer or a request's callback keeps it: it may run after the
// store's owner dropped the store. Takes the place of a raw AppStore pointer: `->` and `*` give
// the live store and, once it is gone, log that a late step ends and throw StoreGoneError, which
// an action's run and whileStoreLives() drop. Callbacks whose caller does not expect them to
// throw take `lock()`.
class StoreRef
{
public:
    StoreRef() = default;
    StoreRef(AppStore *store);
    StoreRef(AppStore &store)
        : StoreRef(&store)
    {
    }

    // The live store, else null (logged).
    AppStore *lock() const;
    AppStore &operator*() const;
    AppStore *operator->() const { return &**this; }
    explicit operator bool() const { return !_store.isNull(); }

private:
    QPointer<AppStore> _store;
};

// Awaits `task`; a StoreGoneError ends it quietly. For the entry of a detached chain of steps
// (a connectivity handler, a callback after authorization) whose caller would report the error.
QCoro::Task<> whileStoreLives(QCoro::Task<> task);

} // namespace vx
