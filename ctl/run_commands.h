// Running checked commands on the tower: one connection, the commands in
// order, the first failure ends the run.
#pragma once

#include <cstdio>
#include <vector>

#include "ctl/commands.h"
#include "device/tower_device.h"

namespace qv::ctl {

enum class ExitStatus : int { Done = 0, DeviceFailed = 1, UsageError = 2 };

struct Output {
    std::FILE* out;  // status words and, unless quiet, one line per command
    std::FILE* err;  // what failed and why
    bool quiet = false;
};

ExitStatus RunCommands(TowerDevice& device, const std::vector<Command>& commands,
                       const Output& output);

}  // namespace qv::ctl
