// The state for the event streams: the latest one only, since a reader that
// fell behind needs nothing but the newest state. So no queue can grow,
// however slow a reader is.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace qv::serve {

class EventHub {
  public:
    void Publish(std::string state);
    // Wakes every waiting reader for good.
    void Stop();

    enum class Next { State, KeepAlive, Stop };
    // Waits until a state newer than `seen` (which it then updates, filling
    // `state`), until `quiet` has passed (KeepAlive), or until Stop().
    Next Wait(std::uint64_t& seen, std::string& state, std::chrono::milliseconds quiet);

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string state_;
    std::uint64_t generation_ = 0;
    bool stopping_ = false;
};

}  // namespace qv::serve
