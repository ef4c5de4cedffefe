// A window's timers on the monotonic clock, with the semantics of the virtual
// clock the panel's logic is tested on: a timer started while another one's
// tick is being handled counts from when that tick was due, not from when it
// got handled, so a chain of timers keeps its beat however late each tick is
// handled; ticks due at one instant come in the order their timers were armed.
// One timerfd wakes the event loop at the next due time, to the nanosecond.
#pragma once

#include <QSocketNotifier>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/unique_fd.h"

namespace qv::ui {

class WindowTimers {
  public:
    explicit WindowTimers(std::function<void(int)> onTick);
    ~WindowTimers();
    WindowTimers(const WindowTimers&) = delete;
    WindowTimers& operator=(const WindowTimers&) = delete;

    // Starting a running timer restarts it with the new period.
    void Start(int id, int periodMs);
    void Stop(int id);
    bool IsRunning(int id) const;

  private:
    struct Timer {
        int id;
        std::int64_t periodNs;
        std::int64_t dueNs;
        std::uint64_t order;
        bool running;
    };
    Timer* Find(int id);
    const Timer* Find(int id) const;
    void OnWake();
    void Arm();

    std::function<void(int)> onTick_;
    std::vector<Timer> timers_;
    std::uint64_t nextOrder_ = 0;
    // The due time of the tick being handled, while one is.
    std::int64_t tickDueNs_ = -1;
    UniqueFd fd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> fallback_;  // only when no timerfd could be had
    std::shared_ptr<bool> alive_;
};

}  // namespace qv::ui
