#include "app/command_line.h"

#include <array>

namespace qv {

namespace {

// How an option of Qt's takes its value: as the next argument, after "=", or
// either way.
enum class Value { None, Next, Equals, Either };

struct QtOption {
    std::string_view name;  // without its leading dashes
    Value value;
};

// The options QGuiApplication and QApplication read and take out of the
// command line themselves (X11 ones included); they may start with one dash or
// two.
constexpr std::array kQtOptions{
    QtOption{"platform", Value::Next},
    QtOption{"platformpluginpath", Value::Next},
    QtOption{"platformtheme", Value::Next},
    QtOption{"plugin", Value::Next},
    QtOption{"qwindowgeometry", Value::Next},
    QtOption{"qwindowtitle", Value::Next},
    QtOption{"qwindowicon", Value::Next},
    QtOption{"style", Value::Either},
    QtOption{"stylesheet", Value::Either},
    QtOption{"session", Value::Next},
    QtOption{"display", Value::Next},
    QtOption{"geometry", Value::Next},
    QtOption{"title", Value::Next},
    QtOption{"name", Value::Next},
    QtOption{"visual", Value::Next},
    QtOption{"ncols", Value::Next},
    QtOption{"qmljsdebugger", Value::Equals},
    QtOption{"reverse", Value::None},
    QtOption{"widgetcount", Value::None},
    QtOption{"nograb", Value::None},
    QtOption{"dograb", Value::None},
    QtOption{"sync", Value::None},
    QtOption{"cmap", Value::None},
    QtOption{"testability", Value::None},
};

const QtOption* FindQtOption(std::string_view name) {
    for (const QtOption& option : kQtOptions) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

StartRequest Refuse(std::string error) {
    return StartRequest{StartAction::Refuse, std::move(error), {}};
}

}  // namespace

StartRequest ReadCommandLine(std::span<const std::string_view> args) {
    StartRequest request;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            return StartRequest{StartAction::ShowHelp, {}, {}};
        }
        if (arg == "--version" || arg == "-v") {
            return StartRequest{StartAction::ShowVersion, {}, {}};
        }
        if (arg.size() < 2 || arg[0] != '-') {
            return Refuse("unexpected argument '" + std::string(arg) +
                          "': the program takes no files (see --help)");
        }
        std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
        std::string_view value;
        bool hasValue = false;
        if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        const QtOption* option = FindQtOption(name);
        const bool fits = option != nullptr && (hasValue ? option->value == Value::Equals ||
                                                               option->value == Value::Either
                                                         : option->value != Value::Equals);
        if (!fits) {
            return Refuse("unknown option '" + std::string(arg) + "' (see --help)");
        }
        if (!hasValue && option->value != Value::None) {
            if (i + 1 >= args.size()) {
                return Refuse("option '" + std::string(arg) + "' needs a value");
            }
            value = args[++i];
        }
        if (name == "platform") {
            request.platform = std::string(value);
        }
    }
    return request;
}

std::string HelpText() {
    return "Usage: qvusb-demo [OPTION]\n"
           "A panel that demonstrates and tests a USB signal tower through its device\n"
           "library libUSB_ZEM_Tower.so. Its settings live in\n"
           "$XDG_CONFIG_HOME/KORVANE/QVUSB_DEMO/initdata.bin and are changed with the\n"
           "configuration dialog (the cfg button).\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "  -v, --version  show the version and exit\n"
           "\n"
           "Qt's standard options work too, for example -platform wayland or -style Fusion.\n"
           "Only one copy runs per user session; a second one ends at once.\n";
}

std::string VersionLine() {
    return std::string(kProgramName) + " " + std::string(kProgramVersion) + "\n";
}

bool LacksDisplay(std::string_view platformArgument, const EnvironmentReader& getenv) {
    std::string platform(platformArgument);
    if (platform.empty()) {
        platform = getenv("QT_QPA_PLATFORM");
    }
    const bool x11 = !getenv("DISPLAY").empty();
    const bool wayland = !getenv("WAYLAND_DISPLAY").empty();
    if (platform.empty()) {
        return !x11 && !wayland;
    }
    // Only X11 asked for (a list like "xcb;wayland" gives Qt a second choice).
    const std::string_view name = std::string_view(platform).substr(0, platform.find(':'));
    return name == "xcb" && !x11;
}

}  // namespace qv
