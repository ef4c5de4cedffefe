// The settings record the main window keeps between runs.
#pragma once

#include <array>
#include <cstdint>

#include "device/device_codes.h"
#include "device/pitch_table.h"

namespace qv {

inline constexpr int kMaxTiers = static_cast<int>(kColorCount);

struct PanelSettings {
    std::array<ColorIndex, kMaxTiers> tierColors;  // top unit first
    std::uint8_t pitchA;
    std::uint8_t pitchB;
    std::uint8_t buzzerCount;
    friend constexpr bool operator==(const PanelSettings&, const PanelSettings&) = default;
};

// Red, yellow and green; both pitches at the device's default; one buzz.
inline constexpr PanelSettings kDefaultPanelSettings{
    {ColorIndex::Red, ColorIndex::Yellow, ColorIndex::Green, kNoUnit, kNoUnit},
    kDefaultPitchCode,
    kDefaultPitchCode,
    1};

// Number of leading tier colors that name a unit (0..5).
constexpr int TierCount(const std::array<ColorIndex, kMaxTiers>& colors) {
    int count = 0;
    while (count < kMaxTiers && IsUnitColor(colors[static_cast<std::size_t>(count)])) {
        ++count;
    }
    return count;
}

}  // namespace qv
