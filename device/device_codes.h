// The device's vocabulary, once for every program of the family: colors and
// the unit codes they map to, light and buzzer codes, and the connection
// states SLT_Open reports.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qv {

// A unit's color: 0 red, 1 yellow, 2 green, 3 blue, 4 clear; above 4 means no
// unit. A byte, as the settings file keeps it.
using ColorIndex = std::uint8_t;
inline constexpr ColorIndex kMaxColor = 4;
inline constexpr ColorIndex kNoUnit = 5;
inline constexpr std::size_t kColorCount = 5;

// By ColorIndex: the letter the configuration dialog lists and the word a
// person reads.
inline constexpr std::array<std::string_view, kColorCount> kColorLetters{"R", "Y", "G", "B", "C"};
inline constexpr std::array<std::string_view, kColorCount> kColorWords{"red", "yellow", "green",
                                                                       "blue", "clear"};

// The unit number SLT_SetLight takes first.
using UnitCode = std::uint8_t;
// UnitCode by ColorIndex.
inline constexpr std::array<UnitCode, kColorCount> kUnitCode{10, 11, 12, 13, 14};

// Second argument of SLT_SetLight.
enum class LightCode : std::uint8_t { Off = 0, Steady = 1, Pattern1, Pattern2, Pattern3, Pattern4 };
inline constexpr std::uint8_t kMaxLightCode = 5;

// First argument of SLT_SetBuzEx.
enum class BuzzerCode : std::uint8_t {
    Stop = 0,
    Continuous = 1,
    Pattern1,
    Pattern2,
    Pattern3,
    Pattern4
};
inline constexpr std::uint8_t kMaxBuzzerCode = 5;

// The panel's light patterns, in the order of its radio buttons.
enum class LightPattern : int { Steady = 0, Pattern1, Pattern2, Pattern3, Pattern4 };

// The LightCode of a unit switched on in `pattern`; Off when no pattern is chosen.
constexpr LightCode LightCodeOf(LightPattern pattern) {
    const int p = static_cast<int>(pattern);
    return p >= 0 && p <= static_cast<int>(LightPattern::Pattern4) ? static_cast<LightCode>(p + 1)
                                                                   : LightCode::Off;
}

// The panel's buzzer patterns, in the order of its radio buttons. "Continuous"
// is the last button but has the lowest code.
enum class BuzzerPattern : int { Pattern1 = 0, Pattern2, Pattern3, Pattern4, Continuous };

// The BuzzerCode that sounds `pattern`; Stop when no pattern is chosen.
constexpr BuzzerCode BuzzerCodeOf(BuzzerPattern pattern) {
    constexpr std::array<BuzzerCode, 5> kByPattern{BuzzerCode::Pattern1, BuzzerCode::Pattern2,
                                                   BuzzerCode::Pattern3, BuzzerCode::Pattern4,
                                                   BuzzerCode::Continuous};
    const int p = static_cast<int>(pattern);
    return p >= 0 && p < static_cast<int>(kByPattern.size())
               ? kByPattern[static_cast<std::size_t>(p)]
               : BuzzerCode::Stop;
}

// Results of SLT_Open.
namespace device_status {
inline constexpr int kOnline = 0;
inline constexpr int kUndetected = -1;
inline constexpr int kBusy = -2;
}  // namespace device_status

// The word for a result of SLT_Open.
constexpr std::string_view StatusWord(int status) {
    switch (status) {
        case device_status::kOnline:
            return "Online";
        case device_status::kUndetected:
            return "Undetected";
        case device_status::kBusy:
            return "Busy";
        default:
            return "ERROR";
    }
}

}  // namespace qv
