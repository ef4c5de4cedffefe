/*
 * Turns the outcome of a finished run into lines of text and an exit status, without calling the
 * device. PrintReport pairs commands and outcomes by position and sends each pair down one of
 * three paths: a status word, a failure line or a success line. The visitors Describe and Done
 * word the command for failure and success, and Reason words the result code. Quiet drops success
 * lines and an Online status word, but no failure.
 */
#include "ctl/report_lines.h"

#include <string>

#include "device/pattern_words.h"
#include "device/result_codes.h"

namespace qv::ctl {

namespace {

using namespace control;

// A failed result in words a user understands.
std::string Reason(int result) {
    switch (result) {
        case device_status::kUndetected:
            return "no tower found (" + std::string(StatusWord(result)) + ")";
        case device_status::kBusy:
            return "the tower is in use by another program (" + std::string(StatusWord(result)) +
                   ")";
        // An empty meaning leaves just the number, as in "device error -7"; otherwise the meaning
        // follows in parentheses.
        default: {
            const std::string_view meaning = ResultMeaning(result);
            return "device error " + std::to_string(result) +
                   (meaning.empty() ? "" : " (" + std::string(meaning) + ")");
        }
    }
}

// The table is indexed without a check, so the code must be one that PitchCodeToPosition maps to a
// row of kPitchTable.
std::string PitchLabel(std::uint8_t code) {
    return std::string(kPitchTable[static_cast<std::size_t>(PitchCodeToPosition(code))].label);
}

// The command as it was asked for, to say which one failed.
struct Describe {
    std::string operator()(const StatusCommand&) const { return "status"; }
    std::string operator()(const ResetCommand&) const { return "reset"; }
    std::string operator()(const LightCommand& c) const {
        return "light " + std::string(ColorWord(c.color)) + " " +
               std::string(PatternName(kLightPatterns, c.light));
    }
    // Options at their default are left out, even if the user typed them: pt1 with count 3 and
    // default pitches reads "buzzer pt1 --count 3".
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
    // PrintReport handles status before it visits Done, but std::visit needs an overload for every
    // alternative of Command.
    std::string operator()(const StatusCommand&) const { return {}; }
    std::string operator()(const ResetCommand&) const { return "reset: all off"; }
    std::string operator()(const LightCommand& c) const {
        return std::string(ColorWord(c.color)) + ": " +
               std::string(PatternName(kLightPatterns, c.light));
    }
    // Stop shows neither count nor pitches, whatever the command carries: "buzzer: off". A count
    // of 0 is left out too, and 1 reads "buzzer: pt1, 1 time".
    std::string operator()(const BuzzerCommand& c) const {
        std::string text = "buzzer: " + std::string(PatternName(kBuzzerPatterns, c.code));
        if (c.code != BuzzerCode::Stop && c.count != 0) {
            text += ", " + std::to_string(c.count) + (c.count == 1 ? " time" : " times");
        }
        // One changed pitch is enough to show both, so the reader can tell which is A and which is
        // B.
        if (c.code != BuzzerCode::Stop &&
            (c.pitchA != kDefaultPitchCode || c.pitchB != kDefaultPitchCode)) {
            text += ", pitches " + PitchLabel(c.pitchA) + " / " + PitchLabel(c.pitchB);
        }
        return text;
    }
};

void Line(std::FILE* stream, const std::string& text) {
    std::fputs(text.c_str(), stream);
    std::fputc('\n', stream);
}

}  // namespace

ExitStatus PrintReport(const std::vector<Command>& commands, const RunReport& report,
                       const Output& output) {
    // The outcomes may be fewer than the commands, so the loop stops at the shorter list; a
    // command without an outcome gets no line.
    for (std::size_t i = 0; i < report.outcomes.size() && i < commands.size(); ++i) {
        const Command& command = commands[i];
        const CommandOutcome& outcome = report.outcomes[i];
        if (std::holds_alternative<StatusCommand>(command)) {
            // The word is the answer; a word other than Online ends the run,
            // and says why on stderr too, where a script that throws away
            // stdout still shows it.
            if (!output.quiet || !outcome.Done()) {
                Line(output.out, std::string(StatusWord(outcome.result)));
            }
            if (!outcome.Done()) {
                Line(output.err, "qvusb-ctl: status: " + Reason(outcome.result));
            }
        } else if (!outcome.Done()) {
            Line(output.err,
                 "qvusb-ctl: " + std::visit(Describe{}, command) + ": " + Reason(outcome.Reason()));
        } else if (!output.quiet) {
            Line(output.out, std::visit(Done{}, command));
        }
    }
    // The check is given the number of commands asked for, not the number of lines printed or
    // outcomes present.
    return report.AllDone(commands.size()) ? ExitStatus::Done : ExitStatus::DeviceFailed;
}

}  // namespace qv::ctl
