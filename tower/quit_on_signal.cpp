/*
 * Carries a signal from its handler into the Qt event loop over a socket pair: the handler sends
 * one byte, the notifier sees the read end become readable, and the slot quits the application
 * from ordinary code. The handler finds the write end through gWakeFd, which is set before the
 * handlers are installed.
 */
#include "tower/quit_on_signal.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <QCoreApplication>

#include <csignal>

namespace qv::tower {

namespace {

// The handler may only touch async-signal-safe state: the pipe's write end.
volatile std::sig_atomic_t gWakeFd = -1;

extern "C" void onQuitSignal(int) {
    const int fd = gWakeFd;
    if (fd >= 0) {
        const char byte = 1;
        // This does not wait: if the buffer is full, the bytes already in it are enough to wake
        // the loop.
        [[maybe_unused]] const ssize_t ignored = ::send(fd, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
}

}  // namespace

QuitOnSignal::QuitOnSignal(QObject* parent) : QObject(parent) {
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        return;
    }
    readEnd_.reset(fds[0]);
    writeEnd_.reset(fds[1]);
    gWakeFd = writeEnd_.get();
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_.get(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char drained[16];
        // Reads until the non-blocking socket is empty, or the notifier would fire again.
        while (::recv(readEnd_.get(), drained, sizeof(drained), 0) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal() {
    // Default handling returns before gWakeFd is cleared, and the members close the descriptors
    // only after this body.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    gWakeFd = -1;
}

}  // namespace qv::tower
