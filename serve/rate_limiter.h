// Commands per client: a bucket of kBurst commands per peer address, refilled
// at a steady rate. The table of peers is bounded; when it is full, peers whose
// bucket is full again are forgotten first.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace qv::serve {

class RateLimiter {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kBurst = 32;
    static constexpr std::size_t kMaxPeers = 4096;

    explicit RateLimiter(double commandsPerSecond) : rate_(commandsPerSecond) {}

    // Takes `commands` from the peer's bucket; false (and nothing taken) when
    // the bucket holds fewer.
    bool Take(const std::string& peer, std::size_t commands, Clock::time_point now);

  private:
    struct Bucket {
        double level;
        Clock::time_point at;
    };
    double Level(const Bucket& bucket, Clock::time_point now) const;

    const double rate_;
    std::mutex mutex_;
    std::map<std::string, Bucket> buckets_;
};

}  // namespace qv::serve
