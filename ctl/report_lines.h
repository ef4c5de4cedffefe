// The lines qvusb-ctl prints for a run, made from the run's report once the
// device is closed again.
#pragma once

#include <cstdio>
#include <vector>

#include "control/run_commands.h"

namespace qv::ctl {

enum class ExitStatus : int { Done = 0, DeviceFailed = 1, UsageError = 2 };

struct Output {
    std::FILE* out;  // status words and, unless quiet, one line per command
    std::FILE* err;  // what failed and why
    bool quiet = false;
};

ExitStatus PrintReport(const std::vector<control::Command>& commands,
                       const control::RunReport& report, const Output& output);

}  // namespace qv::ctl
