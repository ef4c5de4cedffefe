// The words people use for light and buzzer patterns, and the codes they
// stand for: the command line, the HTTP API and the web page all spell them so.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "device/device_codes.h"

namespace qv {

template <typename Code>
struct PatternWord {
    std::string_view word;
    Code code;
};

inline constexpr std::array<PatternWord<LightCode>, 6> kLightPatterns{{
    {"off", LightCode::Off},
    {"steady", LightCode::Steady},
    {"pt1", LightCode::Pattern1},
    {"pt2", LightCode::Pattern2},
    {"pt3", LightCode::Pattern3},
    {"pt4", LightCode::Pattern4},
}};

inline constexpr std::array<PatternWord<BuzzerCode>, 6> kBuzzerPatterns{{
    {"off", BuzzerCode::Stop},
    {"continuous", BuzzerCode::Continuous},
    {"pt1", BuzzerCode::Pattern1},
    {"pt2", BuzzerCode::Pattern2},
    {"pt3", BuzzerCode::Pattern3},
    {"pt4", BuzzerCode::Pattern4},
}};

// The count travels in four bits; 0 sounds until stopped.
inline constexpr int kMaxBuzzerCount = 15;

// The word of a code; "?" for a code the table lacks.
template <typename Code, std::size_t N>
constexpr std::string_view PatternName(const std::array<PatternWord<Code>, N>& table, Code code) {
    for (const auto& row : table) {
        if (row.code == code) {
            return row.word;
        }
    }
    return "?";
}

template <typename Code, std::size_t N>
constexpr std::optional<Code> PatternForWord(const std::array<PatternWord<Code>, N>& table,
                                             std::string_view word) {
    for (const auto& row : table) {
        if (row.word == word) {
            return row.code;
        }
    }
    return std::nullopt;
}

// The lower-case letter of a color: "r" for red.
constexpr char ColorLetter(ColorIndex color) {
    return static_cast<char>(kColorLetters[IndexOf(color)][0] - 'A' + 'a');
}

// A color's word or its letter in lower case: "red" or "r".
constexpr std::optional<ColorIndex> ColorForWord(std::string_view word) {
    for (const ColorIndex color : kAllColors) {
        if (word == ColorWord(color) || (word.size() == 1 && word[0] == ColorLetter(color))) {
            return color;
        }
    }
    return std::nullopt;
}

}  // namespace qv
