// The device's vocabulary, once for every program of the family: colors and
// the unit codes they map to, light and buzzer codes, and the connection
// states SLT_Open reports.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qv {

// ColorIndex: 0 red, 1 yellow, 2 green, 3 blue, 4 clear; above 4 means no unit.
inline constexpr std::uint8_t kMaxColor = 4;
inline constexpr std::uint8_t kNoUnit = 5;
inline constexpr std::size_t kColorCount = 5;

// By ColorIndex: the letter the configuration dialog lists and the word a
// person reads.
inline constexpr std::array<std::string_view, kColorCount> kColorLetters{"R", "Y", "G", "B", "C"};
inline constexpr std::array<std::string_view, kColorCount> kColorWords{"red", "yellow", "green",
                                                                       "blue", "clear"};

// UnitCode by ColorIndex: first argument of SLT_SetLight.
inline constexpr std::array<std::uint8_t, kColorCount> kUnitCode{10, 11, 12, 13, 14};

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
