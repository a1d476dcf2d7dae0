/*
 * Carries signals from the handler to the event loop over a socket pair: onSignal() writes one
 * end, and the notifier calls readPipe() for the other.
 */
#include "dbhost/SignalWatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
int g_pipe[2] = { -1, -1 };
struct sigaction g_oldTerm {
};
struct sigaction g_oldInt {
};

void onSignal(int number)
{
    const char byte = static_cast<char>(number);
    // The handler can interrupt code that is about to read errno.
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}
} // namespace

SignalWatcher::SignalWatcher(QObject* parent)
    : QObject(parent)
{
    // Non-blocking, so a full pipe cannot hang the handler and the loop in readPipe() ends when
    // nothing is left.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SignalWatcher::readPipe);

    struct sigaction action {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &g_oldTerm);
    ::sigaction(SIGINT, &action, &g_oldInt);
}

SignalWatcher::~SignalWatcher()
{
    if (g_pipe[0] < 0)
        return;
    ::sigaction(SIGTERM, &g_oldTerm, nullptr);
    ::sigaction(SIGINT, &g_oldInt, nullptr);
    // The notifier goes before the descriptor it watches is closed.
    m_notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void SignalWatcher::readPipe()
{
    char byte = 0;
    // Two signals waiting give two stopRequested() calls.
    while (::read(g_pipe[1], &byte, 1) == 1)
        emit stopRequested(static_cast<int>(byte));
}
