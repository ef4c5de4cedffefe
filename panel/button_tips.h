// What each picture button of the main window does next, in words: its
// accessible name and tooltip, kept in step with its picture.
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

inline std::string LedButtonTip(std::uint8_t color, bool on) {
    return "Switch " + std::string(kColorWords[color]) + " unit " + (on ? "off" : "on");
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
