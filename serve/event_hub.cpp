/*
 * Hands the newest state to waiting readers: Publish() replaces the state and raises a generation
 * number, which Wait() compares with the one its reader saw last.
 */
#include "serve/event_hub.h"

namespace qv::serve {

void EventHub::Publish(std::string state) {
    {
        const std::lock_guard lock(mutex_);
        state_ = std::move(state);
        ++generation_;
    }
    changed_.notify_all();
}

void EventHub::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
}

EventHub::Next EventHub::Wait(std::uint64_t& seen, std::string& state,
                              std::chrono::milliseconds quiet) {
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping, so a state published between two calls is not
    // missed. A reader with seen = 3 that finds generation 6 returns at once, gets the newest
    // state and skips the two before it.
    const bool woken =
        changed_.wait_for(lock, quiet, [&] { return stopping_ || generation_ != seen; });
    // Tested first, so stopping wins over a state that is also new.
    if (stopping_) {
        return Next::Stop;
    }
    if (!woken) {
        return Next::KeepAlive;
    }
    seen = generation_;
    state = state_;
    return Next::State;
}

}  // namespace qv::serve
