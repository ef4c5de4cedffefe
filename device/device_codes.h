// The device's vocabulary, once for every program of the family: colors and
// the unit codes they map to, light and buzzer codes, and the connection
// states SLT_Open reports.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

// A unit's color, numbered as the settings file keeps it, in a byte; a byte
// above Clear means no unit (kNoUnit).
enum class ColorIndex : std::uint8_t { Red = 0, Yellow, Green, Blue, Clear };
inline constexpr ColorIndex kMaxColor = ColorIndex::Clear;
inline constexpr ColorIndex kNoUnit{5};
inline constexpr std::size_t kColorCount = 5;
// Every unit's color in order, for loops.
inline constexpr std::array<ColorIndex, kColorCount> kAllColors{
    ColorIndex::Red, ColorIndex::Yellow, ColorIndex::Green, ColorIndex::Blue, ColorIndex::Clear};

// False for kNoUnit and every byte above Clear.
constexpr bool IsUnitColor(ColorIndex color) {
    return color <= kMaxColor;
}
// Where a unit's color stands in the tables kept by color.
constexpr std::size_t IndexOf(ColorIndex color) {
    return static_cast<std::size_t>(color);
}
// The byte the settings file keeps.
constexpr std::uint8_t ByteOf(ColorIndex color) {
    return static_cast<std::uint8_t>(color);
}
// The color a byte of the settings file names; every byte above Clear is no unit.
constexpr ColorIndex ColorOfByte(std::uint8_t byte) {
    return byte <= ByteOf(kMaxColor) ? static_cast<ColorIndex>(byte) : kNoUnit;
}

// By ColorIndex: the letter the configuration dialog lists and the word a
// person reads.
inline constexpr std::array<std::string_view, kColorCount> kColorLetters{"R", "Y", "G", "B", "C"};
inline constexpr std::array<std::string_view, kColorCount> kColorWords{"red", "yellow", "green",
                                                                       "blue", "clear"};

// The word of a unit's color: "red".
constexpr std::string_view ColorWord(ColorIndex color) {
    return kColorWords[IndexOf(color)];
}

// The unit number SLT_SetLight takes first, one per color.
enum class UnitCode : std::uint8_t { Red = 10, Yellow, Green, Blue, Clear };
// UnitCode by ColorIndex.
inline constexpr std::array<UnitCode, kColorCount> kUnitCode{
    UnitCode::Red, UnitCode::Yellow, UnitCode::Green, UnitCode::Blue, UnitCode::Clear};

constexpr UnitCode UnitCodeOf(ColorIndex color) {
    return kUnitCode[IndexOf(color)];
}
// The number on the wire and in SLT_SetLight's first argument.
constexpr std::uint8_t ByteOf(UnitCode unit) {
    return static_cast<std::uint8_t>(unit);
}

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
