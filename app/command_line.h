// What the program is asked to do by its command line, read before any window
// system is touched, so that --help and --version work without a display. The
// program has no options of its own besides those two: its configuration comes
// from the settings file and the configuration dialog. Qt's standard options
// (-platform, -style and the like) pass through to Qt.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/qt_options.h"

namespace qv {

inline constexpr std::string_view kProgramName = "qvusb-demo";
inline constexpr std::string_view kProgramVersion = "1.0.0";

enum class StartAction {
    Run,
    ShowHelp,
    ShowVersion,
    Refuse,  // a usage error; `error` says which
};

struct StartRequest {
    StartAction action = StartAction::Run;
    std::string error;     // one line, without the program's name
    std::string platform;  // the platform asked for with -platform, if any
};

// `args` without the program's own name.
StartRequest ReadCommandLine(std::span<const std::string_view> args);

std::string HelpText();
std::string VersionLine();

}  // namespace qv
