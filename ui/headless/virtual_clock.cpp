/*
 * Keeps timers in one vector, matched by sink address and id; time moves only in Advance. Start
 * arms a new or existing entry, Stop just clears its running flag, and Forget erases a sink's
 * entries, which must happen before the sink is destroyed because entries hold raw pointers.
 */
#include "ui/headless/virtual_clock.h"

#include "ui/timer_order.h"

namespace qv::ui {

VirtualClock::Timer* VirtualClock::Find(const TimerSink& sink, int id) {
    for (Timer& t : timers_) {
        if (t.sink == &sink && t.id == id) {
            return &t;
        }
    }
    return nullptr;
}

const VirtualClock::Timer* VirtualClock::Find(const TimerSink& sink, int id) const {
    for (const Timer& t : timers_) {
        if (t.sink == &sink && t.id == id) {
            return &t;
        }
    }
    return nullptr;
}

void VirtualClock::Start(TimerSink& sink, int id, int periodMs) {
    // Zero or negative becomes 1 ms, since a zero period would leave the timer due at the same
    // instant and Advance would never finish.
    const std::int64_t period = periodMs > 0 ? periodMs : 1;
    Timer* t = Find(sink, id);
    if (t == nullptr) {
        timers_.push_back(Timer{&sink, id, period, 0, 0, false});
        t = &timers_.back();
    }
    t->period = period;
    t->due = now_ + period;
    t->order = nextOrder_++;
    t->running = true;
}

void VirtualClock::Stop(const TimerSink& sink, int id) {
    if (Timer* t = Find(sink, id)) {
        t->running = false;
    }
}

void VirtualClock::Forget(const TimerSink& sink) {
    std::erase_if(timers_, [&sink](const Timer& t) { return t.sink == &sink; });
}

bool VirtualClock::IsRunning(const TimerSink& sink, int id) const {
    const Timer* t = Find(sink, id);
    return t != nullptr && t->running;
}

std::int64_t VirtualClock::DueIn(const TimerSink& sink, int id) const {
    const Timer* t = Find(sink, id);
    return t != nullptr && t->running ? t->due - now_ : -1;
}

void VirtualClock::Advance(std::int64_t ms) {
    const std::int64_t end = now_ + ms;
    for (;;) {
        Timer* next = EarliestDue(timers_, end, &Timer::due);
        if (next == nullptr) {
            break;
        }
        now_ = next->due;
        // Rearmed before the handler runs, so a Stop or Start made there wins. Armed at 0 with
        // period 30, Advance(100) ticks at 30, 60 and 90.
        next->due += next->period;
        next->order = nextOrder_++;
        // The handler may start or stop timers, which only updates entries in
        // place or appends; `next` is not used after this call.
        next->sink->OnTimerTick(next->id);
    }
    now_ = end;
}

}  // namespace qv::ui
