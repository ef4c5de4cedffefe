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

#include "common/unique_fd.h"

namespace qv {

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
    UniqueFd readEnd_;
    UniqueFd writeEnd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::array<struct sigaction, kSignals.size()> previous_{};
};

}  // namespace qv
