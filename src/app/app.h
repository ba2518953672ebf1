#pragma once

#include "app/database_error.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

class QQmlApplicationEngine;

namespace vx {

class ScreenFactory;

// Brings the program from process start to a visible main window. Each step waits only for what
// it needs; nothing here blocks the event loop.
class StartupSequence : public QObject
{
    Q_OBJECT
    // The database error window calls it.
    QML_ELEMENT
    QML_UNCREATABLE("The program has one start-up")
public:
    StartupSequence();
    ~StartupSequence() override;

    // Registers the services and schedules the chain; returns at once.
    void start();
    // The program is ending: the chain takes no further step (it ends at its next wait).
    void stop() { _stopping = true; }
    bool isStopping() const { return _stopping; }
    // Whether a step of the start-up is still under way (waiting on a service or a database).
    bool isRunning() const { return _running > 0; }

    QQuickWindow *window() const { return _window; }
    // The window shown instead of the main window when the databases cannot be opened.
    QQuickWindow *errorWindow() const { return _errorWindow; }

    // Builds the root view with the start theme and its first route "/start".
    void startRootView(int themeIndex);
    // Makes the root view's engine and compiles the window and its first screen in the
    // background, so that building the root view finds them ready.
    void preloadRootView();
    // Shows the database error window; false when it could not be created.
    bool showDatabaseError(const DatabaseErrorReport &report);

    // The error window's ways on: both put the database files aside ("*.bak") and start again
    // with new ones, then open the restore page or the registration over the start choice.
    Q_INVOKABLE void restoreFromBackup();
    Q_INVOKABLE void registerAnew();

Q_SIGNALS:
    void windowShown();
    void databaseErrorShown();

private:
    friend class RunningStep;
    // Runs the chain from the database's readiness to the shown window.
    void runStartChain();
    void startAnew(bool restore);
    // Opens the page chosen in the error window once the start choice shows.
    void openChosenPage(bool restore);

    std::unique_ptr<ScreenFactory> _screens;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QPointer<QQuickWindow> _window;
    QPointer<QQuickWindow> _errorWindow;
    bool _stopping = false;
    int _running = 0;
};

// Ties the main window to the hot keys, the dialogs and the closing of the window.
void attachWindowServices(QQuickWindow *window);

// Once the event loop has ended: stops the start-up, the services not yet started and the waits
// on the services, then runs the event loop until every step, factory and answer under way has
// ended (at most `limit`), so that nothing opened on the way is left open or suspended when the
// services end.
void finishStartup(StartupSequence &startup,
                   std::chrono::milliseconds limit = std::chrono::seconds(15));

// The whole program: toolkit, configuration, start-up and the event loop. Returns the exit code.
int runApplication(int argc, char **argv);

} // namespace vx
