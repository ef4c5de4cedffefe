// What the tower is showing: one light code per unit and the buzzer setting.
// Applies requests as the device would: an out-of-range code changes nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/device_codes.h"
#include "device/pitch_table.h"
#include "link/tower_protocol.h"

namespace qv::tower {

inline constexpr std::uint8_t kFirstUnitCode = ByteOf(UnitCode::Red);
inline constexpr std::size_t kUnitCount = kColorCount;

struct BuzzerSetting {
    std::uint8_t code = 0;
    std::uint8_t count = 0;
    std::uint8_t pitchA = kDefaultPitchCode;
    std::uint8_t pitchB = kDefaultPitchCode;
    friend bool operator==(const BuzzerSetting&, const BuzzerSetting&) = default;
};

class TowerState {
  public:
    // Hello is accepted without a change; the server handles sessions.
    link::Status Apply(const link::Request& request);
    void Reset();

    const std::array<std::uint8_t, kUnitCount>& Lights() const { return lights_; }
    const BuzzerSetting& Buzzer() const { return buzzer_; }
    // A counted pattern ran out: the buzzer falls silent.
    void StopBuzzer() { buzzer_ = BuzzerSetting{}; }

  private:
    std::array<std::uint8_t, kUnitCount> lights_{};
    BuzzerSetting buzzer_;
};

// The --log line for an accepted command, e.g. "light unit=10 code=3"; empty
// for requests that change nothing.
std::string LogLine(const link::Request& request);

}  // namespace qv::tower
