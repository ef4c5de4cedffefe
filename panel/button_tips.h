// What the controls of the main window do or show, in words: the picture
// buttons' accessible names and tooltips, kept in step with their pictures,
// and what each pattern radio button looks or sounds like.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/device_codes.h"

namespace qv {

inline constexpr std::string_view kStartBuzzerTip = "Start buzzer";
inline constexpr std::string_view kStopBuzzerTip = "Stop buzzer";
inline constexpr std::string_view kCfgTip = "Configure the tower";

// By LightPattern: the light patterns as the tower picture blinks them, over its one-second cycle.
inline constexpr std::array<std::string_view, 5> kLightPatternTips{
    "The unit stays lit",
    "Blinks evenly, twice a second",
    "Blinks evenly, once a second",
    "Two quick flashes, then dark for the rest of each second",
    "A short flash every half second",
};

// By BuzzerPattern: the buzzer patterns as the tower sounds them, on the two pitches (A and B)
// set in the configuration dialog.
inline constexpr std::array<std::string_view, 5> kBuzzerPatternTips{
    "One long beep each second, on pitch A",
    "Two short beeps each second, on pitch A, then B",
    "Three short beeps every second and a half, on pitch A, B, A",
    "A warble, pitch A and B in turn, four times a second",
    "One unbroken tone on pitch A",
};

inline std::string LedButtonTip(ColorIndex color, bool on) {
    return "Switch " + std::string(ColorWord(color)) + " unit " + (on ? "off" : "on");
}

inline std::string CountedBuzzTip(std::uint8_t count) {
    switch (count) {
        case 0:
            return "Sound the buzzer";
        case 1:
            return "Sound the buzzer once";
        default:
            return "Sound the buzzer " + std::to_string(count) + " times";
    }
}

}  // namespace qv
