// The command line of qvusb-ctl:
//   qvusb-ctl [--help] [--version] [--quiet] COMMAND [COMMAND ...]
// checked as a whole, so that a mistake anywhere stops the program before the
// device is touched.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "control/commands.h"

namespace qv::ctl {

using control::BuzzerCommand;
using control::Command;
using control::LightCommand;
using control::ResetCommand;
using control::StatusCommand;

struct RunRequest {
    bool quiet = false;
    std::vector<Command> commands;  // never empty
};
struct ShowText {
    std::string text;  // the help or the version, for stdout
};
struct UsageError {
    std::string message;  // one line, naming the bad word and what was expected
};

using ParsedCommandLine = std::variant<RunRequest, ShowText, UsageError>;

// `args` without the program's name.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace qv::ctl
