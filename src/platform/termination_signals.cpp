/*
 * Carries process signals over a socket pair onto the Qt event loop. The handler writes the
 * signal's number as one byte, and a notifier on the other end reads it back and emits received()
 * in normal code, where slots may do work a signal handler must not. Handler and object share the
 * descriptor g_writeFd. Outside Unix the object does nothing.
 */
#include "platform/termination_signals.h"

#include <QSocketNotifier>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The write end of the object's socket pair, for the handler.
volatile sig_atomic_t g_writeFd = -1;

void forwardSignal(int signalNumber) {
    const int fd = g_writeFd;
    if (fd < 0)
        return;
    // write() may change errno, which the interrupted code may be just about to read.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0) {
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(m_fds[0], &byte, 1) == 1)
            Q_EMIT received(byte);
    });
    // Set before the handlers are installed, so that a signal arriving at once finds a descriptor.
    g_writeFd = m_fds[1];
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    for (const int signalNumber : kSignals)
        ::signal(signalNumber, SIG_DFL);
    g_writeFd = -1;
    for (const int fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
    }
}

#else

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}
TerminationSignals::~TerminationSignals() = default;

#endif
