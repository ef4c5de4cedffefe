// What a command line asks of the tower, checked and turned into device codes
// before anything is sent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "device/device_codes.h"
#include "device/pitch_table.h"

namespace qv::ctl {

// A pattern word of the command line and the code it stands for.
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

struct StatusCommand {};
struct LightCommand {
    std::size_t color;  // ColorIndex
    LightCode light;
};
struct BuzzerCommand {
    BuzzerCode code;
    std::uint8_t count = 0;
    std::uint8_t pitchA = kDefaultPitchCode;
    std::uint8_t pitchB = kDefaultPitchCode;
};
struct ResetCommand {};

using Command = std::variant<StatusCommand, LightCommand, BuzzerCommand, ResetCommand>;

// The word of a code, as the command line spells it.
template <typename Code, std::size_t N>
constexpr std::string_view PatternName(const std::array<PatternWord<Code>, N>& table, Code code) {
    for (const auto& row : table) {
        if (row.code == code) {
            return row.word;
        }
    }
    return "?";
}

}  // namespace qv::ctl
