// Turns SIGTERM, SIGINT and SIGHUP into a call on the Qt event loop. The
// handler only writes a byte into a socket pair; the notifier reading the
// other end runs the callback where any Qt call is allowed. One instance at a
// time. The handlers, once installed, stay until the process ends: a signal
// that comes while no instance listens (during the last steps of an orderly
// close, say) is dropped, so it can neither kill the process nor change its
// exit status.
#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace qv {

class SignalPipe {
  public:
    explicit SignalPipe(std::function<void()> onSignal);
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    bool Active() const { return notifier_ != nullptr; }

  private:
    std::function<void()> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace qv
