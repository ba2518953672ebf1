#pragma once

#include "actions/calls/call_dialogs.h"
#include "rtc/call_manager.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vx {

// One row of the call-back requests dialog.
struct CallbackRequestRow
{
    QString id;
    QString alias;
    qint64 requestedAtMs = 0;
    bool operator==(const CallbackRequestRow &) const = default;
};

// The rows: all of them when shown in full or fewer than five, else the first three and a more
// entry for the rest.
struct CallbackRequestList
{
    QList<CallbackRequestRow> rows;
    // The requests behind the more entry; 0: no more entry.
    int more = 0;
    bool operator==(const CallbackRequestList &) const = default;

    static CallbackRequestList of(const ContactMap<qint64> &requests, bool showAll);
};

// The dialog over the call manager's requests: call a person back, show all, clear all. It reads
// the requests when it is built and again after "more".
class CallbackRequestDialogModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the call-back requests action")
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QString moreText READ moreText NOTIFY rowsChanged)
public:
    // Asks whether a call of that type may start now (permissions, connection).
    using MayCall = std::function<bool(CallType)>;

    CallbackRequestDialogModel(std::shared_ptr<CallManager> calls, MayCall mayCall,
                               std::function<void()> close, QObject *parent = nullptr);

    const CallbackRequestList &list() const { return _list; }
    QVariantList rows() const;
    // "2 more...", or empty without a more entry.
    QString moreText() const;

    Q_INVOKABLE void showAll();
    Q_INVOKABLE void startCall(const QString &id);
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void rowsChanged();
    void closeRequested();

private:
    void build();
    void finish();

    std::shared_ptr<CallManager> _calls;
    MayCall _mayCall;
    std::function<void()> _close;
    bool _showAll = false;
    CallbackRequestList _list;
};

// Opens the call-back requests dialog in the program's dialog frame for the registry's call
// manager.
class DialogCallDialogs : public CallDialogs
{
public:
    void showCallbackRequests() override;
};

} // namespace vx
