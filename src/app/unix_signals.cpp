#include "app/unix_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace vx {

namespace {
int g_pipe[2] = { -1, -1 };
bool g_notifierMade = false;

void onSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: wake the event loop.
    [[maybe_unused]] auto written = ::write(g_pipe[1], &byte, 1);
}
} // namespace

void catchTerminationSignals()
{
    if (g_pipe[0] != -1 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0)
        return;
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : { SIGTERM, SIGINT, SIGHUP })
        sigaction(sig, &action, nullptr);
}

void quitOnTerminationSignals()
{
    catchTerminationSignals();
    if (g_pipe[0] == -1 || g_notifierMade)
        return;
    g_notifierMade = true;
    // The byte of a signal caught before now is already waiting: the quit then comes with the
    // first turn of the event loop.
    auto *notifier
        = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(),
                     [notifier] {
                         notifier->setEnabled(false);
                         char byte;
                         [[maybe_unused]] auto got = ::read(g_pipe[0], &byte, 1);
                         QCoreApplication::quit();
                     });
}

} // namespace vx
