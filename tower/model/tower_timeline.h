// The tower over time: what it was told, and from when. Answers what is lit
// and what sounds at any moment, and when that next changes, on whatever
// millisecond clock the caller keeps: the server's monotonic one, or a test's
// virtual one. The server, the window and the picture all ask it, so time is
// worked out here alone.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "link/tower_protocol.h"
#include "tower/model/tower_state.h"

namespace qv::tower {

// What the tower shows at one instant.
struct TowerLook {
    std::array<bool, kUnitCount> lit{};
    bool sounding = false;
    // The buzzer sounds its second pitch.
    bool toneB = false;
    friend bool operator==(const TowerLook&, const TowerLook&) = default;
};

class TowerTimeline {
  public:
    // Applies `request`, arriving at `nowMs`, as TowerState does. Like the
    // demo's panel, the units blink in step: a pattern that starts while
    // others blink joins their cycle, and the cycle starts afresh when
    // nothing else blinks. A buzzer command or a reset starts the buzzer's
    // pattern afresh, even when its setting stays the same.
    link::Status Apply(const link::Request& request, long long nowMs);

    const TowerState& State() const { return state_; }
    // Where the lights' shared blink cycle stands.
    long long LightElapsedMs(long long nowMs) const { return nowMs - lightCycleSinceMs_; }
    // How long the buzzer has sounded its current code.
    long long BuzzerElapsedMs(long long nowMs) const { return nowMs - buzzerSinceMs_; }

    TowerLook LookAt(long long nowMs) const;
    // Milliseconds from `nowMs` to the next moment a blinking light or the
    // buzzer's sound changes; empty when nothing blinks or beeps.
    std::optional<long long> MsToNextEdge(long long nowMs) const;
    // Milliseconds from `nowMs` to the end of a counted buzzer pattern (0 or
    // less once it has run out); empty when the buzzer is not counted.
    std::optional<long long> MsToBuzzerEnd(long long nowMs) const;
    // Silences a counted buzzer pattern that has run out by `nowMs`, and
    // returns the setting that ended; empty when it has not.
    std::optional<BuzzerSetting> EndRunOutBuzzer(long long nowMs);

  private:
    bool AnyLightBlinksBesides(std::size_t commanded) const;

    TowerState state_;
    long long lightCycleSinceMs_ = 0;
    long long buzzerSinceMs_ = 0;
};

}  // namespace qv::tower
