// The buzzer pitches: the code the device knows and the label the dialog shows,
// by slider position. Position 14 is the device's own default pitch.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qv {

struct PitchRow {
    std::uint8_t code;
    std::string_view label;
};

inline constexpr int kDefaultPitchPosition = 14;
inline constexpr std::uint8_t kDefaultPitchCode = 59;

// 1760 Hz up to 3520 Hz in equal-tempered semitones, rounded to one decimal.
inline constexpr std::array<PitchRow, 15> kPitchTable{{
    {20, "OFF"},
    {21, "1760.0Hz"},
    {22, "1864.7Hz"},
    {23, "1975.5Hz"},
    {24, "2093.0Hz"},
    {25, "2217.5Hz"},
    {26, "2349.3Hz"},
    {27, "2489.0Hz"},
    {28, "2637.0Hz"},
    {29, "2793.8Hz"},
    {30, "2960.0Hz"},
    {31, "3136.0Hz"},
    {32, "3322.4Hz"},
    {33, "3520.0Hz"},
    {kDefaultPitchCode, "Default"},
}};

// The first row holding the code; any code the table lacks counts as the default.
constexpr int PitchCodeToPosition(int code) {
    for (std::size_t row = 0; row < kPitchTable.size(); ++row) {
        if (kPitchTable[row].code == code) {
            return static_cast<int>(row);
        }
    }
    return kDefaultPitchPosition;
}

// A position past the table stands for the default pitch.
constexpr std::uint8_t PitchPositionToCode(int position) {
    if (position < 0 || position > kDefaultPitchPosition) {
        return kDefaultPitchCode;
    }
    return kPitchTable[static_cast<std::size_t>(position)].code;
}

}  // namespace qv
