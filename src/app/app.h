#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <memory>

class QQmlApplicationEngine;

namespace vx {

// Brings the program from process start to a visible main window. Each step waits only for what
// it needs; nothing here blocks the event loop.
class StartupSequence : public QObject
{
    Q_OBJECT
public:
    StartupSequence();
    ~StartupSequence() override;

    // Registers the services and schedules the chain; returns at once.
    void start();
    QQuickWindow *window() const { return _window; }

    // Builds the root view with the start theme and its first route "/start".
    void startRootView(int themeIndex);

Q_SIGNALS:
    void windowShown();

private:
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QPointer<QQuickWindow> _window;
};

// The whole program: toolkit, configuration, start-up and the event loop. Returns the exit code.
int runApplication(int argc, char **argv);

} // namespace vx
