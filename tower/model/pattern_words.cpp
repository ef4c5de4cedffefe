/*
 * Turns light, pitch and buzzer codes into short display text. DescribeBuzzer builds on
 * DescribePitch for both pitches and on BuzzerRepeatsLeft for the remaining plays, so its text
 * depends on the elapsed time passed in.
 */
#include "tower/model/pattern_words.h"

#include <cstdio>

#include "tower/model/patterns.h"

namespace qv::tower {

std::string DescribeLight(std::uint8_t code) {
    if (code == 0 || code > kMaxLightCode) {
        return "off";
    }
    // The table starts at code 1, so code 3 reads entry 2, "LED pt2".
    return std::string(kLightPatterns[code - 1u].name);
}

std::string DescribePitch(std::uint8_t code) {
    if (code == kPitchOffCode) {
        return "OFF";
    }
    char text[32];
    if (!PitchHz(code)) {
        // 59, and any code outside the table
        std::snprintf(text, sizeof(text), "default %.1f Hz", kDefaultToneHz);
    } else {
        std::snprintf(text, sizeof(text), "%.1f Hz", *PitchHz(code));
    }
    return text;
}

std::string DescribeBuzzer(const BuzzerSetting& buzzer, long long elapsedMs) {
    if (buzzer.code == 0 || buzzer.code > kMaxBuzzerCode) {
        return "Buzzer: off";
    }
    std::string text = "Buzzer: ";
    text += kBuzzerPatterns[buzzer.code - 1u].name;
    text += ", A " + DescribePitch(buzzer.pitchA) + " / B " + DescribePitch(buzzer.pitchB) + ", ";
    // Past the check above, empty means a count of 0. For pt2 with count 3 at 1500 ms, one 1000 ms
    // cycle is done and 2 are left.
    const std::optional<int> left = BuzzerRepeatsLeft(buzzer.code, buzzer.count, elapsedMs);
    if (!left) {
        text += "until stopped";
    } else {
        text += std::to_string(*left) + (*left == 1 ? " time left" : " times left");
    }
    return text;
}

}  // namespace qv::tower
