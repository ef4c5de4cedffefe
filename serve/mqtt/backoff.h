// How long to wait before the next try at the broker: the step doubles from
// `first` up to `cap`, and each wait is a random point in the upper half of
// the step, so that towers that lost the same broker do not all come back in
// the same instant.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>

namespace qv::serve::mqtt {

class Backoff {
  public:
    using Duration = std::chrono::milliseconds;

    Backoff(Duration first, Duration cap, std::uint32_t seed)
        : first_(first), cap_(cap), step_(first), random_(seed) {}

    Duration Next() {
        const auto half = step_.count() / 2;
        std::uniform_int_distribution<Duration::rep> pick(step_.count() - half, step_.count());
        const Duration wait{pick(random_)};
        step_ = std::min(cap_, step_ * 2);
        return wait;
    }

    void Reset() { step_ = first_; }

  private:
    Duration first_;
    Duration cap_;
    Duration step_;
    std::mt19937 random_;
};

}  // namespace qv::serve::mqtt
