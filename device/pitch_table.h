// The buzzer pitches: the code the device knows, its frequency and the label
// the configuration dialog shows, by slider position. Position 0 is silence,
// position 14 the device's own default pitch.
#pragma once

#include <array>
#include <charconv>
#include <cmath>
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

namespace detail {
constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}
}  // namespace detail

// The code for a pitch as a person writes it: a frequency of the table with or
// without its unit ("2349.3", "2349.3Hz"), "off" or "default", in any case.
// Empty for anything else, including frequencies between the table's rows.
inline std::optional<std::uint8_t> PitchCodeForText(std::string_view text) {
    if (detail::EqualsIgnoringCase(text, kPitchTable.front().label)) {
        return kPitchOffCode;
    }
    if (detail::EqualsIgnoringCase(text, kPitchTable.back().label)) {
        return kDefaultPitchCode;
    }
    constexpr std::string_view kUnit = "Hz";
    if (text.size() > kUnit.size() &&
        detail::EqualsIgnoringCase(text.substr(text.size() - kUnit.size()), kUnit)) {
        text.remove_suffix(kUnit.size());
    }
    double hz = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), hz, std::chars_format::fixed);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    for (const PitchRow& row : kPitchTable) {
        // The table holds one decimal; "2349.30" is the same pitch.
        if (row.hz > 0.0 && std::abs(row.hz - hz) < 0.005) {
            return row.code;
        }
    }
    return std::nullopt;
}

}  // namespace qv
