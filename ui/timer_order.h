// The order in which window timers fire, the same on every backend: the
// earliest due first, and of those due at one instant the one started (or
// last re-armed) first.
#pragma once

#include <cstdint>
#include <vector>

namespace qv::ui {

// The running timer due soonest, at `limit` or before; null when none is.
// `Timer` has `running` and `order`; `due` names its due-time member.
template <typename Timer>
Timer* EarliestDue(std::vector<Timer>& timers, std::int64_t limit, std::int64_t Timer::*due) {
    Timer* next = nullptr;
    for (Timer& t : timers) {
        if (t.running && t.*due <= limit &&
            (next == nullptr || t.*due < next->*due ||
             (t.*due == next->*due && t.order < next->order))) {
            next = &t;
        }
    }
    return next;
}

}  // namespace qv::ui
