#include "common/signal_pipe.h"

#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

namespace qv {

namespace {

constexpr std::array kShutdownSignals{SIGTERM, SIGINT, SIGHUP};

// The pair lives as long as the process, so the handler's descriptor can never
// be closed under it and reused for something else.
volatile std::sig_atomic_t gWakeFd = -1;
int gReadFd = -1;
bool gListening = false;

extern "C" void OnShutdownSignal(int) {
    const int savedErrno = errno;
    const int fd = gWakeFd;
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::send(fd, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    errno = savedErrno;
}

bool InstallOnce() {
    static const bool kInstalled = [] {
        int fds[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
            return false;
        }
        gReadFd = fds[0];
        gWakeFd = fds[1];
        struct sigaction action {};
        action.sa_handler = OnShutdownSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : kShutdownSignals) {
            ::sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    return kInstalled;
}

void Drain() {
    char drained[16];
    while (::recv(gReadFd, drained, sizeof(drained), 0) > 0) {
    }
}

}  // namespace

SignalPipe::SignalPipe(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
    if (gListening || !InstallOnce()) {
        return;
    }
    // A signal nobody listened for is not this instance's to handle.
    Drain();
    gListening = true;
    notifier_ = std::make_unique<QSocketNotifier>(gReadFd, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
        Drain();
        onSignal_();
    });
}

SignalPipe::~SignalPipe() {
    if (Active()) {
        notifier_.reset();
        gListening = false;
    }
}

}  // namespace qv
