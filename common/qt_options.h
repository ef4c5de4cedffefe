// What the programs know of Qt's own command line before Qt starts: its
// standard options, which QApplication takes out of the command line itself,
// and whether the window system it would pick can be there at all. No Qt, so
// --help, --version and usage errors are answered without a display.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qv {

// How one of Qt's options takes its value: as the next argument, after "=",
// or either way.
enum class QtOptionValue { None, Next, Equals, Either };

struct QtOption {
    std::string_view name;  // without its leading dashes
    QtOptionValue value;
};

// One of QGuiApplication's and QApplication's options (X11 ones included),
// named without its one or two leading dashes and without "=value"; null for
// any other name.
const QtOption* FindQtOption(std::string_view name);

// Reads one environment variable; empty when unset.
using EnvironmentReader = std::function<std::string(const char*)>;
// This process's environment.
std::string ProcessEnvironment(const char* name);

// True when the window system Qt would pick cannot be there because nothing
// names it: no DISPLAY and no WAYLAND_DISPLAY for the default choice, no
// DISPLAY when only X11 is asked for. Other platforms (offscreen, vnc, a
// Wayland socket found by its default name) are left to Qt to try.
bool LacksDisplay(std::string_view platformArgument, const EnvironmentReader& getenv);

inline constexpr std::string_view kNoDisplayMessage =
    "cannot open a display (set DISPLAY or WAYLAND_DISPLAY)";

}  // namespace qv
