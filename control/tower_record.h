// What this program last told the tower, unit by unit and for the buzzer, with
// when, through which front door and for whom. The tower cannot be asked what
// it shows, so this is what a front door can tell its users.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "control/commands.h"
#include "control/run_commands.h"

namespace qv::control {

// Who asked for a change, and when it was made.
struct ChangeOrigin {
    std::chrono::system_clock::time_point at;
    std::string source;  // the front door: "http", "mqtt", ...
    std::string peer;    // the peer's address as its socket gives it
    friend bool operator==(const ChangeOrigin&, const ChangeOrigin&) = default;
};

struct LightRecord {
    LightCode pattern = LightCode::Off;
    std::optional<ChangeOrigin> changed;  // none before the first change
    friend bool operator==(const LightRecord&, const LightRecord&) = default;
};

struct BuzzerRecord {
    BuzzerCommand setting{BuzzerCode::Stop};
    std::optional<ChangeOrigin> changed;
    friend bool operator==(const BuzzerRecord&, const BuzzerRecord&) = default;
};

class TowerRecord {
  public:
    // Takes in the commands of a run that the device accepted; those after a
    // failure never reached the tower and change nothing.
    void Apply(const std::vector<Command>& commands, const RunReport& report,
               const ChangeOrigin& origin);

    const std::array<LightRecord, kColorCount>& Lights() const { return lights_; }
    const BuzzerRecord& Buzzer() const { return buzzer_; }

    friend bool operator==(const TowerRecord&, const TowerRecord&) = default;

  private:
    void Apply(const Command& command, const ChangeOrigin& origin);

    std::array<LightRecord, kColorCount> lights_{};
    BuzzerRecord buzzer_{};
};

}  // namespace qv::control
