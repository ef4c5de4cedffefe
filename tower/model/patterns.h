// What each light and buzzer code looks and sounds like over time. Fixed
// tables; the window and the sound sample them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "device/device_codes.h"
#include "device/light_rhythms.h"
#include "device/pitch_table.h"

namespace qv::tower {

// One interval of a cycle during which the light is lit or the buzzer sounds.
// `toneB` picks the buzzer's second pitch for this interval.
struct Pulse {
    int beginMs = 0;
    int endMs = 0;
    bool toneB = false;
};

struct Pattern {
    std::string_view name;
    int periodMs = 1000;
    std::array<Pulse, 4> pulses{};
    int pulseCount = 0;
};

// Light codes 1..5: steady, then four blink patterns told apart by rhythm,
// from the rhythm table the demo's panel and the web page blink from too.
inline constexpr std::array<std::string_view, 5> kLightNames{"steady", "LED pt1", "LED pt2",
                                                             "LED pt3", "LED pt4"};
inline constexpr std::array<Pattern, 5> kLightPatterns = [] {
    std::array<Pattern, 5> patterns{};
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        const LightRhythm& rhythm = kLightRhythms[i];
        patterns[i].name = kLightNames[i];
        patterns[i].periodMs = rhythm.periodMs;
        patterns[i].pulseCount = static_cast<int>(rhythm.onCount);
        for (std::size_t p = 0; p < rhythm.onCount; ++p) {
            patterns[i].pulses[p] = {rhythm.on[p].fromMs, rhythm.on[p].toMs};
        }
    }
    return patterns;
}();
static_assert(
    [] {
        for (std::size_t i = 0; i < kLightRhythms.size(); ++i) {
            if (static_cast<std::size_t>(kLightRhythms[i].code) != i + 1) {
                return false;
            }
        }
        return true;
    }(),
    "the rhythm table lists light codes 1 to 5 in order");

// Buzzer codes 1..5: continuous, then four sound patterns.
inline constexpr std::array<Pattern, 5> kBuzzerPatterns{{
    {"continuous", 1000, {{{0, 1000}}}, 1},
    {"pt1", 1000, {{{0, 500}}}, 1},                                // slow beep
    {"pt2", 1000, {{{0, 100}, {200, 300, true}}}, 2},              // two short beeps
    {"pt3", 1500, {{{0, 100}, {200, 300, true}, {400, 500}}}, 3},  // three beeps
    {"pt4", 1000, {{{0, 250}, {250, 500, true}, {500, 750}, {750, 1000, true}}}, 4},  // warble
}};

// What the "default" pitch code (and any code the table lacks) sounds at:
// the middle of the table's octave, 2489.0 Hz.
inline constexpr int kDefaultTonePosition = 7;
inline constexpr double kDefaultToneHz = kPitchTable[kDefaultTonePosition].hz;

// The frequency a pitch code sounds at; empty for OFF.
constexpr std::optional<double> ToneHz(std::uint8_t code) {
    if (code == kPitchOffCode) {
        return std::nullopt;
    }
    return PitchHz(code).value_or(kDefaultToneHz);
}

// The pulse active `elapsedMs` into a repeating pattern, if any.
constexpr const Pulse* ActivePulse(const Pattern& pattern, long long elapsedMs) {
    if (elapsedMs < 0) {
        return nullptr;
    }
    const long long phase = elapsedMs % pattern.periodMs;
    for (int i = 0; i < pattern.pulseCount; ++i) {
        const Pulse& pulse = pattern.pulses[static_cast<std::size_t>(i)];
        if (phase >= pulse.beginMs && phase < pulse.endMs) {
            return &pulse;
        }
    }
    return nullptr;
}

// Milliseconds from `elapsedMs` to the pattern's next edge: a pulse begins
// or ends, or the cycle starts again. Always at least 1.
constexpr long long MsToNextEdge(const Pattern& pattern, long long elapsedMs) {
    const long long phase = elapsedMs < 0 ? 0 : elapsedMs % pattern.periodMs;
    long long next = pattern.periodMs;
    for (int i = 0; i < pattern.pulseCount; ++i) {
        const Pulse& pulse = pattern.pulses[static_cast<std::size_t>(i)];
        for (const long long edge : {pulse.beginMs, pulse.endMs}) {
            if (edge > phase && edge < next) {
                next = edge;
            }
        }
    }
    return elapsedMs < 0 ? -elapsedMs : next - phase;
}

// Whether a light code blinks: dark, steady and unknown codes do not.
constexpr bool LightBlinks(std::uint8_t code) {
    return code > static_cast<std::uint8_t>(LightCode::Steady) && code <= kMaxLightCode;
}

// Code 0 is dark; codes past the table never reach here, the tower rejects them.
constexpr bool LightIsOn(std::uint8_t code, long long elapsedMs) {
    if (code == 0 || code > kMaxLightCode) {
        return false;
    }
    return ActivePulse(kLightPatterns[code - 1], elapsedMs) != nullptr;
}

// How many more times a counted buzzer pattern plays; 0 once done. A count of
// 0 means "until stopped" and is reported as empty.
constexpr std::optional<int> BuzzerRepeatsLeft(std::uint8_t code, std::uint8_t count,
                                               long long elapsedMs) {
    if (count == 0 || code == 0 || code > kMaxBuzzerCode) {
        return std::nullopt;
    }
    const long long done = elapsedMs / kBuzzerPatterns[code - 1].periodMs;
    return done >= count ? 0 : static_cast<int>(count - done);
}

}  // namespace qv::tower
