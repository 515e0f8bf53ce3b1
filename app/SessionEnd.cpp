/*
 * Signals are turned into event-loop work through a pipe: the handler writes a byte, and a
 * notifier on the read end ends the window and quits. An ending by exit() goes through an atexit
 * handler instead. It finds the window by a global pointer, which is cleared when the window is
 * destroyed.
 */
#include "app/SessionEnd.h"

#include "app/Form1.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace tropolux {

namespace {

// A signal handler may do next to nothing safely: it writes one byte, and
// the event loop reads it.
int wakeUp[2] = {-1, -1};
Form1* endingWindow = nullptr;

void OnSignal(int)
{
    // The write may change errno under the code that the signal interrupted.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeUp[1], &byte, 1);
    errno = saved;
}

void OnExit()
{
    if (endingWindow)
        endingWindow->EndQuietly();
}

} // namespace

void EndWithTheSession(Form1& window)
{
    endingWindow = &window;
    QObject::connect(&window, &QObject::destroyed, [] { endingWindow = nullptr; });
    std::atexit(OnExit);

    if (::pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char bytes[16];
        // Emptied completely, since a byte left behind would activate the notifier again.
        while (::read(wakeUp[0], bytes, sizeof bytes) > 0) {
        }
        window.EndQuietly();
        window.close();
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

} // namespace tropolux
