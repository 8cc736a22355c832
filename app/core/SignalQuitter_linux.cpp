/*
 * Carries a signal out of its handler into the event loop: onSignal() writes the number as one
 * byte, the notifier wakes readSignal(), and that emits signalled().
 */
#include "core/SignalQuitter.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Global because a signal handler receives no object; -1 means not created yet, and a later
// SignalQuitter reuses the pair.
int g_pipe[2] = {-1, -1};

void onSignal(int sig)
{
    const unsigned char byte = static_cast<unsigned char>(sig);
    // write may be called in a signal handler, and the non-blocking socket cannot hold it up.
    const ssize_t n = ::write(g_pipe[1], &byte, 1);
    (void)n;
}

} // namespace

SignalQuitter::SignalQuitter(QObject *parent)
    : QObject(parent)
{
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        qWarning("SignalQuitter: cannot create the signal pipe");
        return;
    }
    // The notifier is ready before the handlers are installed, so an early signal finds its
    // reader.
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalQuitter::readSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

SignalQuitter::~SignalQuitter()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
}

void SignalQuitter::readSignal()
{
    unsigned char byte = 0;
    // Reads until the socket is empty, so two waiting signals give two emissions.
    while (::read(g_pipe[0], &byte, 1) == 1) {
        qInfo("SignalQuitter: signal %d, quitting", int(byte));
        emit signalled(int(byte));
    }
}
