/*
 * Installs handlers for SIGTERM, SIGINT and SIGHUP that write one byte into a nonblocking socket
 * pair. A QSocketNotifier on the pair's reading end wakes the main thread, which drains the bytes
 * and emits terminationRequested. The destructor restores the default actions.
 */
#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tamb {

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // Only async-signal-safe work here: one byte into the pipe, read on the main thread.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    // errno is restored so that the interrupted code does not see the error from write.
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // The read is nonblocking, so the loop ends once the pair is empty, and several signals
        // coalesce into one emission.
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {}
        Q_EMIT terminationRequested();
    });

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

} // namespace tamb
