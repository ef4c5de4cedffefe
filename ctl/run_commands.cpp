/*
 * Runs a list of checked commands over one device connection and prints each result as it happens.
 * RunCommands opens the device, then passes each command other than status to Send, which makes
 * the call through CallWithReconnect. The connection state lives in one local variable that Send
 * shares by reference, so later commands and the failure text see its latest value. The first
 * failure leaves the loop, and the device is closed after it if the first open succeeded.
 */
#include "ctl/run_commands.h"

#include <string>

namespace qv::ctl {

namespace {

// A failed result in words a user understands.
std::string Reason(int result) {
    switch (result) {
        case device_status::kUndetected:
            return "no tower found (" + std::string(StatusWord(result)) + ")";
        case device_status::kBusy:
            return "the tower is in use by another program (" + std::string(StatusWord(result)) +
                   ")";
        default:
            return "device error " + std::to_string(result);
    }
}

// The position is used as an index without a check, so only codes that have a row in kPitchTable
// may come here.
std::string PitchLabel(std::uint8_t code) {
    return std::string(kPitchTable[static_cast<std::size_t>(PitchCodeToPosition(code))].label);
}

// The command as it was asked for, to say which one failed.
struct Describe {
    std::string operator()(const StatusCommand&) const { return "status"; }
    std::string operator()(const ResetCommand&) const { return "reset"; }
    std::string operator()(const LightCommand& c) const {
        // The color indexes the table directly and must be below kColorCount; nothing here checks
        // it.
        return "light " + std::string(kColorWords[c.color]) + " " +
               std::string(PatternName(kLightPatterns, c.light));
    }
    // Names only what differs from the defaults: continuous with pitch A changed gives "buzzer
    // continuous --pitch-a" and that pitch's label.
    std::string operator()(const BuzzerCommand& c) const {
        std::string text = "buzzer " + std::string(PatternName(kBuzzerPatterns, c.code));
        if (c.count != 0) {
            text += " --count " + std::to_string(c.count);
        }
        if (c.pitchA != kDefaultPitchCode) {
            text += " --pitch-a " + PitchLabel(c.pitchA);
        }
        if (c.pitchB != kDefaultPitchCode) {
            text += " --pitch-b " + PitchLabel(c.pitchB);
        }
        return text;
    }
};

// The short line that says what a command did.
struct Done {
    // Not reached from RunCommands, which deals with status itself; the overload is there because
    // std::visit must cover every alternative.
    std::string operator()(const StatusCommand&) const { return {}; }
    std::string operator()(const ResetCommand&) const { return "reset: all off"; }
    std::string operator()(const LightCommand& c) const {
        return std::string(kColorWords[c.color]) + ": " +
               std::string(PatternName(kLightPatterns, c.light));
    }
    std::string operator()(const BuzzerCommand& c) const {
        std::string text = "buzzer: " + std::string(PatternName(kBuzzerPatterns, c.code));
        if (c.code != BuzzerCode::Stop && c.count != 0) {
            text += ", " + std::to_string(c.count) + (c.count == 1 ? " time" : " times");
        }
        // Pitches are shown as a pair when either differs from the default, and not at all for
        // Stop.
        if (c.code != BuzzerCode::Stop &&
            (c.pitchA != kDefaultPitchCode || c.pitchB != kDefaultPitchCode)) {
            text += ", pitches " + PitchLabel(c.pitchA) + " / " + PitchLabel(c.pitchB);
        }
        return text;
    }
};

// The one device call a command makes; status makes none.
struct Send {
    TowerDevice& device;
    // Refers to the local `status` in RunCommands, so a change made during a call is seen there
    // afterwards. A Send must not outlive that variable.
    int& status;

    int operator()(const StatusCommand&) const { return status; }
    int operator()(const ResetCommand&) const {
        return CallWithReconnect(device, status, [](TowerDevice& d) { return d.Reset(); });
    }
    int operator()(const LightCommand& c) const {
        // The tables turn the command into device numbers: color 2 (green) becomes unit 12, and
        // pt2 becomes light code 3.
        const auto unit = kUnitCode[c.color];
        const auto light = static_cast<std::uint8_t>(c.light);
        return CallWithReconnect(device, status,
                                 [unit, light](TowerDevice& d) { return d.SetLight(unit, light); });
    }
    int operator()(const BuzzerCommand& c) const {
        // The call is handed over as a function that takes the device, so CallWithReconnect
        // decides when it runs and can run it again. The command is captured by value.
        return CallWithReconnect(device, status, [c](TowerDevice& d) {
            return d.SetBuzEx(static_cast<std::uint8_t>(c.code), c.count, c.pitchA, c.pitchB);
        });
    }
};

void Line(std::FILE* stream, const std::string& text) {
    std::fputs(text.c_str(), stream);
    std::fputc('\n', stream);
}

}  // namespace

ExitStatus RunCommands(TowerDevice& device, const std::vector<Command>& commands,
                       const Output& output) {
    int status = device.Open();
    // Keeps the result of the first open, because `status` can change during later calls. It
    // decides both whether commands are sent and whether the device is closed at the end.
    const bool opened = status == device_status::kOnline;
    ExitStatus exit = ExitStatus::Done;
    for (const Command& command : commands) {
        if (std::holds_alternative<StatusCommand>(command)) {
            // The word is the answer; a word other than Online ends the run.
            if (!output.quiet || status != device_status::kOnline) {
                Line(output.out, std::string(StatusWord(status)));
            }
            if (status != device_status::kOnline) {
                exit = ExitStatus::DeviceFailed;
                break;
            }
            // Status needs no device call, so it also gives its answer when the open failed, ahead
            // of the check below.
            continue;
        }
        // Without a connection the first command that needs one ends the run: if Open gave -1,
        // "reset" prints "qvusb-ctl: reset: no tower found (Undetected)".
        if (!opened) {
            Line(output.err,
                 "qvusb-ctl: " + std::visit(Describe{}, command) + ": " + Reason(status));
            exit = ExitStatus::DeviceFailed;
            break;
        }
        const int result = std::visit(Send{device, status}, command);
        // Only negative results count as failure; zero and positive ones go on to the success
        // line.
        if (result < 0) {
            // After a failed reopen, the connection says more than the repeat.
            const int why = status != device_status::kOnline ? status : result;
            Line(output.err, "qvusb-ctl: " + std::visit(Describe{}, command) + ": " + Reason(why));
            exit = ExitStatus::DeviceFailed;
            break;
        }
        if (!output.quiet) {
            Line(output.out, std::visit(Done{}, command));
        }
    }
    // The failures above use break, not return, so that they all pass through here and the device
    // is closed. This holds even if `status` is no longer Online by then.
    if (opened) {
        device.Close();
    }
    // Stays Done when no command failed, which includes an empty list: the device is then just
    // opened and closed.
    return exit;
}

}  // namespace qv::ctl
