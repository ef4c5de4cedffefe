/*
 * Parses the arguments of the command-line tool into a run request, a text to show or a usage
 * error, without touching the device. A first CLI11 parse takes the program's own options and
 * leaves everything from the first command on. That rest is cut at each command word, and every
 * piece gets its own CommandParser, which checks the values against the shared word rules. The
 * first piece that asks for help or does not fit ends the parse, so a request holds either all the
 * commands of the line or is not made.
 */
#include "ctl/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "control/command_words.h"
#include "device/pattern_words.h"

namespace qv::ctl {

namespace {

// CLI11 runs each subcommand at most once per command line, and this one takes
// "light red pt1 light green steady": so the command words split the line into
// one short CLI11 parse per command, and CLI11 does the rest (options, values,
// help). No value of any command is itself a command word.
constexpr std::array<std::string_view, 4> kCommandWords{"status", "light", "buzzer", "reset"};
// Written out by hand, so it has to change together with kCommandWords.
constexpr std::string_view kExpectedCommand = "expected status, light, buzzer or reset";

// The patterns, units and limits here are fixed text, not built from the tables the rules use; a
// new word in a table has to be added here as well.
constexpr std::string_view kCommandsHelp =
    R"(Commands (run in order, on one connection to the tower):
  status                     print the device status: Online, Undetected, Busy or ERROR
  light UNIT PATTERN         UNIT: red yellow green blue clear (or r y g b c)
                             PATTERN: off steady pt1 pt2 pt3 pt4
  buzzer PATTERN [--count N] [--pitch-a P] [--pitch-b P]
                             PATTERN: off continuous pt1 pt2 pt3 pt4
                             N: 0..15 (0, the default, sounds until stopped)
                             P: a frequency of the pitch table (e.g. 2349.3 or 2349.3Hz),
                                off, or default (the default when omitted)
  reset                      every unit and the buzzer off

The tower keeps what it was told after the program ends.
Exit status: 0 done (status: Online), 1 the device or its library failed,
2 the command line is wrong (nothing was sent).)";

std::string Quoted(std::string_view word) {
    return "'" + std::string(word) + "'";
}

using control::CountForText;
using ValueRule = control::WordRule;
using control::BuzzerPatternRule;
using control::CountRule;
using control::LightPatternRule;
using control::PitchRule;
using control::UnitRule;

// CLI11 takes an empty string from a validator as success and any other text as the error message.
// The rule is captured by reference, so it must outlive the parser; the shared rules are static
// and do.
CLI::Validator Checked(const ValueRule& rule) {
    return CLI::Validator(
        [&rule](std::string& value) {
            return rule.accepts(value) ? std::string() : control::Rejection(rule, value);
        },
        "", "");
}

// The help's first line names the whole grammar, not CLI11's "[OPTIONS]".
class UsageFormatter final : public CLI::Formatter {
  public:
    explicit UsageFormatter(std::string usage) : usage_(std::move(usage)) {}
    std::string make_usage(const CLI::App*, std::string) const override { return usage_ + "\n"; }

  private:
    std::string usage_;
};

// --help is left out on purpose of this test's use: each command's parser has its own, so "light
// --help" shows the help of light.
bool IsProgramOption(std::string_view word) {
    return word == "-q" || word == "--quiet" || word == "--version";
}

// One command's CLI11 parser: its positional values in order, with their rules.
class CommandParser {
  public:
    CommandParser(std::string_view word, std::string_view usage, std::string_view description)
        : word_(word), app_(std::string(description), "qvusb-ctl " + std::string(word)) {
        // Words CLI11 cannot place are kept instead of raising its own error, so that Parse can
        // word the complaint.
        app_.allow_extras();
        app_.formatter(std::make_shared<UsageFormatter>("Usage: qvusb-ctl " + std::string(usage)));
    }

    std::string& Positional(const std::string& name, const ValueRule& rule,
                            const std::string& help) {
        // CLI11 writes into this string through a reference, and the caller reads it after Parse.
        // Each string has its own allocation, so it stays in place when values_ grows.
        values_.push_back(std::make_unique<std::string>());
        CLI::Option* option =
            app_.add_option(name, *values_.back(), help)->required()->type_name("");
        option->check(Checked(rule));
        positionals_.push_back({option, &rule});
        return *values_.back();
    }

    // The returned string stays empty when the option is not given, which is how ParseCommand
    // tells that a default applies.
    std::string& Option(const std::string& name, const std::string& typeName, const ValueRule& rule,
                        const std::string& help) {
        values_.push_back(std::make_unique<std::string>());
        // As usual on command lines, a later value overrides an earlier one.
        CLI::Option* option = app_.add_option(name, *values_.back(), help)
                                  ->type_name(typeName)
                                  ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
                                  ->check(Checked(rule));
        options_.push_back({option, &rule});
        return *values_.back();
    }

    // Empty when the words fit; otherwise help to show or a usage error.
    std::optional<ParsedCommandLine> Parse(std::vector<std::string> words) {
        // CLI11 reads a vector of arguments from the back, so "red steady" has to be handed over
        // as "steady", "red" for red to become the UNIT. The words come in by value, so the
        // caller's order is untouched.
        std::reverse(words.begin(), words.end());
        try {
            app_.parse(words);
        } catch (const CLI::CallForHelp&) {
            // The handlers run from special to general: help, a missing value and a mismatch are
            // all kinds of ParseError, so a ParseError handler placed first would swallow them.
            return ShowText{app_.help()};
        } catch (const CLI::RequiredError&) {
            for (const auto& [option, rule] : positionals_) {
                // The first positional without a value is the one to name: "light red" has its
                // UNIT, so the message asks for PATTERN and lists the light patterns.
                if (option->count() == 0) {
                    return Error(option->get_name() + " missing; expected " + rule->what);
                }
            }
            return Error("a value is missing");
        } catch (const CLI::ArgumentMismatch& error) {
            // An option at the end of the line, without its value.
            for (const auto& [option, rule] : options_) {
                // The exception does not say which option it concerns except in its text, so the
                // option is found by the name the text starts with. If no name matches, CLI11's
                // own message is shown.
                if (std::string_view(error.what()).starts_with(option->get_name() + ":")) {
                    return Error(option->get_name() + ": value missing; expected " + rule->what);
                }
            }
            return Error(error.what());
        } catch (const CLI::ParseError& error) {
            return Error(error.what());
        }
        // Only the first word left over is reported. It is either a program option in the wrong
        // place, an option this command does not know, or a plain word too many.
        const std::vector<std::string> extra = app_.remaining();
        if (extra.empty()) {
            return std::nullopt;
        }
        if (IsProgramOption(extra.front())) {
            return UsageError{Quoted(extra.front()) + " goes before the first command"};
        }
        if (extra.front().starts_with("-")) {
            std::string names;
            for (const auto& [option, rule] : options_) {
                names += (names.empty() ? "" : ", ") + option->get_name();
            }
            return Error(
                "unknown option " + Quoted(extra.front()) + "; " +
                (names.empty() ? std::string(word_) + " takes no options" : "expected " + names));
        }
        // The line was already cut at the next command word, so a plain word left here cannot
        // start a command: in "light red steady purple", purple is reported. The command's name is
        // not put in front, as the word need not belong to it.
        return UsageError{Quoted(extra.front()) + " is not a command; " +
                          std::string(kExpectedCommand)};
    }

  private:
    UsageError Error(const std::string& text) const {
        return UsageError{std::string(word_) + ": " + text};
    }

    // A view, so the text passed as the word must outlive the parser.
    std::string_view word_;
    CLI::App app_;
    std::vector<std::unique_ptr<std::string>> values_;
    // The options belong to app_ and the rules are static; both lists hold plain pointers, used to
    // name the option and its rule in error messages.
    std::vector<std::pair<CLI::Option*, const ValueRule*>> positionals_;
    std::vector<std::pair<CLI::Option*, const ValueRule*>> options_;
};

using CommandOrText = std::variant<Command, ParsedCommandLine>;

// Expects one of kCommandWords: anything other than light, buzzer or status falls through to the
// end and becomes a reset. A new command word therefore needs its own branch here.
CommandOrText ParseCommand(std::string_view word, const std::vector<std::string>& words) {
    if (word == "light") {
        CommandParser parser("light", "light UNIT PATTERN", "Switch one unit.");
        const std::string& unit =
            parser.Positional("UNIT", UnitRule(), "red yellow green blue clear (or r y g b c)");
        const std::string& pattern =
            parser.Positional("PATTERN", LightPatternRule(), "off steady pt1 pt2 pt3 pt4");
        if (auto stop = parser.Parse(words)) {
            return *stop;
        }
        // Parse returned nothing to show, so both values are present and passed their rules, and
        // the lookups cannot come back empty.
        return LightCommand{*ColorForWord(unit), *PatternForWord(kLightPatterns, pattern)};
    }
    if (word == "buzzer") {
        CommandParser parser("buzzer", "buzzer PATTERN [--count N] [--pitch-a P] [--pitch-b P]",
                             "Start or stop the buzzer.");
        const std::string& pattern =
            parser.Positional("PATTERN", BuzzerPatternRule(), "off continuous pt1 pt2 pt3 pt4");
        const std::string& count = parser.Option(
            "--count", "N", CountRule(), "Times it sounds, 0..15 (0, the default, until stopped)");
        const std::string& pitchA = parser.Option(
            "--pitch-a", "P", PitchRule(), "First pitch: a frequency of the table, off or default");
        const std::string& pitchB =
            parser.Option("--pitch-b", "P", PitchRule(), "Second pitch, the same way");
        if (auto stop = parser.Parse(words)) {
            return *stop;
        }
        BuzzerCommand command{*PatternForWord(kBuzzerPatterns, pattern)};
        // Empty means the option was not given, and the command keeps its default: count 0 or the
        // default pitch.
        if (!count.empty()) {
            command.count = *CountForText(count);
        }
        if (!pitchA.empty()) {
            command.pitchA = *PitchCodeForText(pitchA);
        }
        if (!pitchB.empty()) {
            command.pitchB = *PitchCodeForText(pitchB);
        }
        return command;
    }
    const bool status = word == "status";
    // No values or options are registered for these two, so any word that follows, apart from a
    // help flag, is left over and refused.
    CommandParser parser(word, word,
                         status ? "Print the device status." : "Every unit and the buzzer off.");
    if (auto stop = parser.Parse(words)) {
        return *stop;
    }
    return status ? Command{StatusCommand{}} : Command{ResetCommand{}};
}

bool IsCommandWord(std::string_view word) {
    return std::find(kCommandWords.begin(), kCommandWords.end(), word) != kCommandWords.end();
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CLI::App top("Drive the USB signal tower from a shell.", "qvusb-ctl");
    top.formatter(std::make_shared<UsageFormatter>(
        "Usage: qvusb-ctl [--help] [--version] [--quiet] COMMAND [COMMAND ...]"));
    top.footer(std::string(kCommandsHelp));
    bool quiet = false;
    bool version = false;
    top.add_flag("-q,--quiet", quiet, "Print nothing on success");
    top.add_flag("--version", version, "Print the version and exit");
    // Everything from the first command on is left for the commands.
    top.prefix_command();

    // Reversed for the same reason as in CommandParser::Parse.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        top.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        return ShowText{top.help()};
    } catch (const CLI::ParseError& error) {
        return UsageError{error.what()};
    }
    // Tested before looking for a command, so --version works alone, and with commands after it
    // the version is shown and none of them is run.
    if (version) {
        return ShowText{std::string("qvusb-ctl ") + QV_VERSION + "\n"};
    }

    const std::vector<std::string> rest = top.remaining();
    if (rest.empty()) {
        return UsageError{"no command given; " + std::string(kExpectedCommand)};
    }
    // The first word must be a command before the loop may start. The match is exact, so "Light"
    // is refused.
    if (!IsCommandWord(rest.front())) {
        if (rest.front().starts_with("-")) {
            return UsageError{"unknown option " + Quoted(rest.front()) +
                              "; expected --help, --version, --quiet or a command"};
        }
        return UsageError{Quoted(rest.front()) + " is not a command; " +
                          std::string(kExpectedCommand)};
    }

    RunRequest request{quiet, {}};
    for (auto start = rest.begin(); start != rest.end();) {
        // The search starts one past the current command word, so each round moves forward and
        // `end` is either the next command word or the end of the line. "light red pt1 light green
        // steady" is cut into words 0 to 2 and 3 to 5.
        const auto end = std::find_if(start + 1, rest.end(), IsCommandWord);
        CommandOrText parsed = ParseCommand(*start, std::vector<std::string>(start + 1, end));
        if (auto* stop = std::get_if<ParsedCommandLine>(&parsed)) {
            // Commands already parsed are dropped with the request, so a mistake in the last
            // command keeps the earlier ones from running too.
            return std::move(*stop);
        }
        request.commands.push_back(std::get<Command>(parsed));
        start = end;
    }
    return request;
}

}  // namespace qv::ctl
