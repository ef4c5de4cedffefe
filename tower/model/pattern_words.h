// Words for codes, as the tower window shows them.
#pragma once

#include <cstdint>
#include <string>

#include "tower/model/tower_state.h"

namespace qv::tower {

// "off", "steady", "LED pt1".."LED pt4".
std::string DescribeLight(std::uint8_t code);
// "OFF", "default 2489.0 Hz", or the frequency such as "2349.3 Hz".
std::string DescribePitch(std::uint8_t code);
// "Buzzer: off", or the pattern, both pitches and how often it still plays,
// e.g. "Buzzer: pt2, A 2349.3 Hz / B OFF, 3 times left".
std::string DescribeBuzzer(const BuzzerSetting& buzzer, long long elapsedMs);

}  // namespace qv::tower
