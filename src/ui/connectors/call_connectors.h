#pragma once

#include "rtc/call_manager.h"
#include "ui/connectors/connector.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vx {

// "Ann", "Ann + 1 member", "Ann + 2 members" (the word's form by the count), or empty.
QString callMembersText(const QStringList &aliases);

// What the call status bar shows.
struct CallStatusBarViewModel
{
    // While the call state is not FREE.
    bool shown = false;
    // "Call " or "Video call ".
    QString title;
    // The live timer and the microphone button, while the call is in progress.
    bool inProgress = false;
    qint64 durationMs = 0;
    QString membersText;
    bool microphoneMuted = false;

    bool operator==(const CallStatusBarViewModel &) const = default;

    static CallStatusBarViewModel of(const CallManager &calls);
};

// The strip above the lists while a call runs: it follows the call manager's state and passes
// the microphone, end and open-the-call-screen taps to it.
class CallStatusBarConnector : public VX_CONNECTOR(CallStatusBarViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(bool shown READ shown NOTIFY viewModelChanged)
    Q_PROPERTY(QString title READ title NOTIFY viewModelChanged)
    Q_PROPERTY(bool inProgress READ inProgress NOTIFY viewModelChanged)
    // Milliseconds as a QML number.
    Q_PROPERTY(double durationMs READ durationMsNumber NOTIFY viewModelChanged)
    Q_PROPERTY(QString membersText READ membersText NOTIFY viewModelChanged)
    Q_PROPERTY(bool microphoneMuted READ microphoneMuted NOTIFY viewModelChanged)
public:
    CallStatusBarConnector(AppStore *store, std::shared_ptr<CallManager> calls,
                           QObject *parent = nullptr);
    ~CallStatusBarConnector() override;

    bool shown() const { return viewModel().shown; }
    QString title() const { return viewModel().title; }
    bool inProgress() const { return viewModel().inProgress; }
    qint64 durationMs() const { return viewModel().durationMs; }
    double durationMsNumber() const { return double(viewModel().durationMs); }
    QString membersText() const { return viewModel().membersText; }
    bool microphoneMuted() const { return viewModel().microphoneMuted; }

    Q_INVOKABLE void hangup();
    Q_INVOKABLE void toggleMicrophoneMute();
    Q_INVOKABLE void showCallScreen();

protected:
    // Built from the call manager's state, which it follows besides the store's.
    CallStatusBarViewModel factory(const AppState &) const override;

private:
    std::shared_ptr<CallManager> _calls;
    int _listener = -1;
};

} // namespace vx
