// Running checked commands on the tower: one connection, the commands in
// order, the first failure ends the run. Nothing is printed here: the caller
// reports once the device is closed, so a slow reader of the report never
// holds the tower.
#pragma once

#include <vector>

#include "control/commands.h"
#include "device/tower_device.h"

namespace qv::control {

// What became of one command.
struct CommandOutcome {
    int result;  // the device's answer; for status, the connection status
    int status;  // the connection status after the command (a reopen may change it)
    // Whether the command did what it asked. A status command is done only
    // when the tower is Online: any other word ends the run.
    bool Done() const { return result >= 0; }
    // The result that says best why a command failed: after a failed reopen,
    // the connection says more than the repeated call.
    int Reason() const { return status != device_status::kOnline ? status : result; }
};

struct RunReport {
    int openStatus;  // what opening the device answered
    // One per command tried, in order; the run stops after the first that is
    // not done, so later commands have none.
    std::vector<CommandOutcome> outcomes;

    bool AllDone(std::size_t commandCount) const {
        return outcomes.size() == commandCount && (outcomes.empty() || outcomes.back().Done());
    }
};

// Opens the device, runs `commands` with the reconnect-and-retry rule, and
// closes the device again when it was opened.
RunReport RunCommands(TowerDevice& device, const std::vector<Command>& commands);

}  // namespace qv::control
