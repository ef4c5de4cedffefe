/*
 * Limits commands per peer with buckets that are refilled on demand: no timer runs, and Level
 * works out the refill from the time stored in the bucket whenever Take asks.
 */
#include "serve/rate_limiter.h"

#include <algorithm>

namespace qv::serve {

double RateLimiter::Level(const Bucket& bucket, Clock::time_point now) const {
    // With level 2, rate 10 and 1.5 s gone, the result is 17. A `now` older than the bucket's time
    // adds nothing instead of draining it.
    const double seconds = std::chrono::duration<double>(now - bucket.at).count();
    return std::min(kBurst, bucket.level + std::max(0.0, seconds) * rate_);
}

bool RateLimiter::Take(const std::string& peer, std::size_t commands, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    auto it = buckets_.find(peer);
    if (it == buckets_.end()) {
        if (buckets_.size() >= kMaxPeers) {
            // A full bucket equals the one a new peer gets, so dropping it loses nothing.
            std::erase_if(buckets_,
                          [&](const auto& entry) { return Level(entry.second, now) >= kBurst; });
        }
        if (buckets_.size() >= kMaxPeers) {
            return false;
        }
        it = buckets_.emplace(peer, Bucket{kBurst, now}).first;
    }
    const double level = Level(it->second, now);
    const auto wanted = static_cast<double>(commands);
    // More than kBurst commands at once can never pass, however long the peer waits.
    if (level < wanted) {
        return false;
    }
    it->second = {level - wanted, now};
    return true;
}

}  // namespace qv::serve
