#include "common/display_check.h"

#include <cstdlib>
#include <string>

namespace qv {

namespace {

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Platforms that draw on a display server; every other one (offscreen,
// minimal, vnc, eglfs, linuxfb, ...) works without.
bool needsDisplay(std::string_view platform) {
    const std::string_view name = platform.substr(0, platform.find(':'));
    return name.empty() || name == "xcb" || name.starts_with("wayland");
}

// The platform named on the command line (-platform x, --platform=x), or
// empty.
std::string_view platformArgument(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--")) {
            arg.remove_prefix(1);
        }
        if (arg == "-platform" && i + 1 < argc) {
            return argv[i + 1];
        }
        if (arg.starts_with("-platform=")) {
            return arg.substr(10);
        }
    }
    return {};
}

}  // namespace

bool DisplayAvailable(int argc, const char* const* argv) {
    std::string_view platforms = platformArgument(argc, argv);
    if (platforms.empty() && set("QT_QPA_PLATFORM")) {
        platforms = std::getenv("QT_QPA_PLATFORM");
    }
    // A list such as "wayland;xcb" is tried in order; one without a display
    // server always works.
    while (!platforms.empty()) {
        const std::size_t end = platforms.find(';');
        if (!needsDisplay(platforms.substr(0, end))) {
            return true;
        }
        platforms = end == std::string_view::npos ? std::string_view{} : platforms.substr(end + 1);
    }
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace qv
