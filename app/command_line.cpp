/*
 * Checks the arguments from left to right and stops at the first one that settles the outcome, be
 * it help, version or a usage error. Options that FindQtOption knows are only checked for form,
 * and of their values just the platform is kept. The action stays at Run when the loop gets to the
 * end.
 */
#include "app/command_line.h"

#include <array>

namespace qv {

namespace {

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
        // A lone "-" is refused here too, so the name cut out below starts within the text.
        if (arg.size() < 2 || arg[0] != '-') {
            return Refuse("unexpected argument '" + std::string(arg) +
                          "': the program takes no files (see --help)");
        }
        // One dash or two give the same name: "-platform=xcb" and "--platform=xcb" both split into
        // "platform" and "xcb".
        std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
        std::string_view value;
        bool hasValue = false;
        if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        const QtOption* option = FindQtOption(name);
        // The null test covers the later reads of option as well, since a null option never gets
        // past the refusal below.
        const bool fits =
            option != nullptr && (hasValue ? option->value == QtOptionValue::Equals ||
                                                 option->value == QtOptionValue::Either
                                           : option->value != QtOptionValue::Equals);
        if (!fits) {
            return Refuse("unknown option '" + std::string(arg) + "' (see --help)");
        }
        if (!hasValue && option->value != QtOptionValue::None) {
            if (i + 1 >= args.size()) {
                return Refuse("option '" + std::string(arg) + "' needs a value");
            }
            // Stepping i here keeps the value from being read as an option itself, even when it
            // starts with a dash.
            value = args[++i];
        }
        // A later -platform replaces an earlier one.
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

}  // namespace qv
