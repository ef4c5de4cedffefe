/*
 * Answers questions about Qt's options and display from a fixed table and environment values.
 * LacksDisplay takes its environment through a callable, so it can run on supplied values as well
 * as on ProcessEnvironment.
 */
#include "common/qt_options.h"

#include <array>
#include <cstdlib>

namespace qv {

namespace {

using V = QtOptionValue;

constexpr std::array kQtOptions{
    QtOption{"platform", V::Next},
    QtOption{"platformpluginpath", V::Next},
    QtOption{"platformtheme", V::Next},
    QtOption{"plugin", V::Next},
    QtOption{"qwindowgeometry", V::Next},
    QtOption{"qwindowtitle", V::Next},
    QtOption{"qwindowicon", V::Next},
    QtOption{"style", V::Either},
    QtOption{"stylesheet", V::Either},
    QtOption{"session", V::Next},
    QtOption{"display", V::Next},
    QtOption{"geometry", V::Next},
    QtOption{"title", V::Next},
    QtOption{"name", V::Next},
    QtOption{"visual", V::Next},
    QtOption{"ncols", V::Next},
    QtOption{"qmljsdebugger", V::Equals},
    QtOption{"reverse", V::None},
    QtOption{"widgetcount", V::None},
    QtOption{"nograb", V::None},
    QtOption{"dograb", V::None},
    QtOption{"sync", V::None},
    QtOption{"cmap", V::None},
    QtOption{"testability", V::None},
};

}  // namespace

// Matches the whole name, case included; the pointer refers to the static table, so it stays valid
// and must not be freed.
const QtOption* FindQtOption(std::string_view name) {
    for (const QtOption& option : kQtOptions) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

std::string ProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

bool LacksDisplay(std::string_view platformArgument, const EnvironmentReader& getenv) {
    std::string platform(platformArgument);
    // The command line wins; the variable is consulted only when no platform was given there.
    if (platform.empty()) {
        platform = getenv("QT_QPA_PLATFORM");
    }
    const bool x11 = !getenv("DISPLAY").empty();
    const bool wayland = !getenv("WAYLAND_DISPLAY").empty();
    // With no platform named, either display variable is enough.
    if (platform.empty()) {
        return !x11 && !wayland;
    }
    // Only X11 asked for (a list like "xcb;wayland" gives Qt a second choice).
    const std::string_view name = std::string_view(platform).substr(0, platform.find(':'));
    // Options after a colon are cut off first, so "xcb:x" still counts as xcb, while "xcb;wayland"
    // stays whole, differs from "xcb" and gives false.
    return name == "xcb" && !x11;
}

}  // namespace qv
