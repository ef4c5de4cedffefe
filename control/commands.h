// A command for the tower as a value, checked and turned into device codes
// before anything is sent. Every front door (the command line, HTTP, MQTT)
// makes these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>

#include "device/device_codes.h"
#include "device/pitch_table.h"

namespace qv::control {

struct StatusCommand {
    friend bool operator==(const StatusCommand&, const StatusCommand&) = default;
};
struct LightCommand {
    ColorIndex color;
    LightCode light;
    friend bool operator==(const LightCommand&, const LightCommand&) = default;
};
struct BuzzerCommand {
    BuzzerCode code;
    std::uint8_t count = 0;
    std::uint8_t pitchA = kDefaultPitchCode;
    std::uint8_t pitchB = kDefaultPitchCode;
    friend bool operator==(const BuzzerCommand&, const BuzzerCommand&) = default;
};
struct ResetCommand {
    friend bool operator==(const ResetCommand&, const ResetCommand&) = default;
};

using Command = std::variant<StatusCommand, LightCommand, BuzzerCommand, ResetCommand>;

}  // namespace qv::control
