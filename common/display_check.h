// Whether a Qt GUI program can expect a display before it tries to open one:
// Qt aborts the process when its platform plugin finds no display, so a
// program asks first and can fail with a plain message instead.
#pragma once

#include <string_view>

namespace qv {

inline constexpr std::string_view kNoDisplayMessage =
    "cannot open a display (set DISPLAY or WAYLAND_DISPLAY)";

// True when the platform chosen by `-platform` in argv (or QT_QPA_PLATFORM)
// needs no display server, such as offscreen, or when DISPLAY or
// WAYLAND_DISPLAY names one.
bool DisplayAvailable(int argc, const char* const* argv);

}  // namespace qv
