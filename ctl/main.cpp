// qvusb-ctl: drives the signal tower from a shell, through the same device
// library, codes and reconnect rule as the panel.
#include <cstdio>
#include <string>
#include <vector>

#include "control/run_commands.h"
#include "ctl/command_line.h"
#include "ctl/report_lines.h"
#include "device/library_device.h"

int main(int argc, char* argv[]) {
    using namespace qv::ctl;
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The whole line is checked before the library is even loaded, so help,
    // version and mistakes need neither a library nor a device.
    const ParsedCommandLine parsed = ParseCommandLine(args);
    if (const auto* text = std::get_if<ShowText>(&parsed)) {
        std::fputs(text->text.c_str(), stdout);
        return static_cast<int>(ExitStatus::Done);
    }
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::fprintf(stderr, "qvusb-ctl: %s\n", error->message.c_str());
        return static_cast<int>(ExitStatus::UsageError);
    }
    const auto& request = std::get<RunRequest>(parsed);

    auto bound = qv::LibraryDevice::Bind();
    if (!bound.device) {
        std::fprintf(stderr, "qvusb-ctl: %s\n", bound.error.c_str());
        return static_cast<int>(ExitStatus::DeviceFailed);
    }
    // The device is closed before the first line is written: a reader that
    // is slow to take the output must not hold the tower for everyone else.
    const qv::control::RunReport report = qv::control::RunCommands(*bound.device, request.commands);
    const ExitStatus status =
        PrintReport(request.commands, report, Output{stdout, stderr, request.quiet});
    // A full disk or a closed pipe must not pass for success.
    if (std::fflush(stdout) != 0 && status == ExitStatus::Done) {
        std::perror("qvusb-ctl: stdout");
        return static_cast<int>(ExitStatus::DeviceFailed);
    }
    return static_cast<int>(status);
}
