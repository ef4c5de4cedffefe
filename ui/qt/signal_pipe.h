// Turns SIGTERM, SIGINT and SIGHUP into a call on the Qt event loop. The
// handler only writes a byte into a socket pair; the notifier reading the
// other end runs the callback where any Qt call is allowed. One instance at a
// time; the previous handlers come back when it goes.
#pragma once

#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <functional>
#include <memory>
#include <utility>

#include <unistd.h>

namespace qv::ui {

// Owns one file descriptor.
class OwnedFd {
  public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : fd_(fd) {}
    OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd() { Close(); }

    int Get() const { return fd_; }

  private:
    void Close() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }
    int fd_ = -1;
};

class SignalPipe {
  public:
    explicit SignalPipe(std::function<void()> onSignal);
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    bool Active() const { return notifier_ != nullptr; }

  private:
    static constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

    std::function<void()> onSignal_;
    OwnedFd readEnd_;
    OwnedFd writeEnd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::array<struct sigaction, kSignals.size()> previous_{};
};

}  // namespace qv::ui
