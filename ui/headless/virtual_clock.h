// Window timers on a virtual clock: Advance(ms) fires every due tick in time
// order, so timing rules can be checked to the millisecond without waiting.
#pragma once

#include <cstdint>
#include <vector>

namespace qv::ui {

class TimerSink {
  public:
    virtual void OnTimerTick(int id) = 0;

  protected:
    ~TimerSink() = default;
};

class VirtualClock {
  public:
    std::int64_t Now() const { return now_; }

    // Starting a running timer restarts it with the new period.
    void Start(TimerSink& sink, int id, int periodMs);
    void Stop(const TimerSink& sink, int id);
    // Drops every timer of a sink that goes away.
    void Forget(const TimerSink& sink);
    bool IsRunning(const TimerSink& sink, int id) const;
    // Milliseconds until the timer's next tick, -1 when it does not run.
    std::int64_t DueIn(const TimerSink& sink, int id) const;

    void Advance(std::int64_t ms);

  private:
    struct Timer {
        TimerSink* sink;
        int id;
        std::int64_t period;
        std::int64_t due;
        std::uint64_t order;  // ties at one instant fire in the order they were armed
        bool running;
    };
    Timer* Find(const TimerSink& sink, int id);
    const Timer* Find(const TimerSink& sink, int id) const;

    std::vector<Timer> timers_;
    std::int64_t now_ = 0;
    std::uint64_t nextOrder_ = 0;
};

}  // namespace qv::ui
