// The codes the device library receives, and the connection states it reports.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

// Second argument of SLT_SetLight.
enum class LightCode : std::uint8_t { Off = 0, Steady = 1, Pattern1, Pattern2, Pattern3, Pattern4 };

// First argument of SLT_SetBuzEx.
enum class BuzzerCode : std::uint8_t {
    Stop = 0,
    Continuous = 1,
    Pattern1,
    Pattern2,
    Pattern3,
    Pattern4
};

// UnitCode by ColorIndex: first argument of SLT_SetLight.
inline constexpr std::array<std::uint8_t, 5> kUnitCode{10, 11, 12, 13, 14};

// BuzzerCode by BuzzerPattern (the checked buzzer radio button). "Continuous" is
// the last button but has the lowest code.
inline constexpr std::array<BuzzerCode, 5> kBuzzerCode{BuzzerCode::Pattern1, BuzzerCode::Pattern2,
                                                       BuzzerCode::Pattern3, BuzzerCode::Pattern4,
                                                       BuzzerCode::Continuous};

// Results of SLT_Open.
namespace device_status {
inline constexpr int kOnline = 0;
inline constexpr int kUndetected = -1;
inline constexpr int kBusy = -2;
}  // namespace device_status

}  // namespace qv
