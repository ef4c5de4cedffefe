// The buzzer pitches: the code the device knows, its frequency and the label
// the configuration dialog shows, by slider position. Position 0 is silence,
// position 14 the device's own default pitch.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

struct PitchRow {
    std::uint8_t code;
    double hz;  // 0 for OFF and the default
    std::string_view label;
};

inline constexpr std::uint8_t kPitchOffCode = 20;
inline constexpr std::uint8_t kFirstSemitoneCode = 21;
inline constexpr std::uint8_t kLastSemitoneCode = 33;
inline constexpr std::uint8_t kDefaultPitchCode = 59;
inline constexpr int kDefaultPitchPosition = 14;

// 1760 Hz (A6) up to 3520 Hz (A7) in equal-tempered semitones, rounded to one
// decimal.
inline constexpr std::array<PitchRow, 15> kPitchTable{{
    {kPitchOffCode, 0.0, "OFF"},
    {21, 1760.0, "1760.0Hz"},
    {22, 1864.7, "1864.7Hz"},
    {23, 1975.5, "1975.5Hz"},
    {24, 2093.0, "2093.0Hz"},
    {25, 2217.5, "2217.5Hz"},
    {26, 2349.3, "2349.3Hz"},
    {27, 2489.0, "2489.0Hz"},
    {28, 2637.0, "2637.0Hz"},
    {29, 2793.8, "2793.8Hz"},
    {30, 2960.0, "2960.0Hz"},
    {31, 3136.0, "3136.0Hz"},
    {32, 3322.4, "3322.4Hz"},
    {kLastSemitoneCode, 3520.0, "3520.0Hz"},
    {kDefaultPitchCode, 0.0, "Default"},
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

// The frequency of a semitone code; empty for OFF, the default and unknown codes.
constexpr std::optional<double> PitchHz(std::uint8_t code) {
    if (code < kFirstSemitoneCode || code > kLastSemitoneCode) {
        return std::nullopt;
    }
    return kPitchTable[static_cast<std::size_t>(PitchCodeToPosition(code))].hz;
}

}  // namespace qv
