/*
 * Checks how the command line is sorted into run, show help, show version or refuse, and when the
 * program can tell beforehand that no display is there. Both parts are driven by tables: each row
 * holds the input and the full expected answer, so a new rule is covered by adding a row. The
 * display check takes its environment through a function, which lets the rows supply variables
 * without touching those of the test process.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qv {
namespace {

// The views point at string literals, which outlive the argument vector copied for the call.
StartRequest Read(std::vector<std::string_view> args) {
    return ReadCommandLine(args);
}

TEST(CommandLine, ReadsHelpVersionAndQtsOwnOptions) {
    struct Case {
        std::vector<std::string_view> args;
        StartAction action;
        std::string platform;
    };
    // Each of these rows must also leave the error empty. The platform column shows that the value
    // is picked up both with one dash and with two, and from any place among the other options.
    const std::vector<Case> cases{
        {{}, StartAction::Run, ""},
        {{"--help"}, StartAction::ShowHelp, ""},
        {{"-h"}, StartAction::ShowHelp, ""},
        {{"--version"}, StartAction::ShowVersion, ""},
        // Whatever follows, the first of help and version wins.
        {{"--version", "--bogus"}, StartAction::ShowVersion, ""},
        {{"-platform", "wayland"}, StartAction::Run, "wayland"},
        {{"--platform", "offscreen", "-reverse"}, StartAction::Run, "offscreen"},
        {{"-style=Fusion", "-platform", "xcb"}, StartAction::Run, "xcb"},
        {{"-qmljsdebugger=port:5555"}, StartAction::Run, ""},
        {{"-style", "Fusion", "-qwindowtitle", "a title with spaces"}, StartAction::Run, ""},
        // A Qt option's value is never read as an option of its own.
        {{"-qwindowtitle", "--help"}, StartAction::Run, ""},
    };
    for (const Case& c : cases) {
        const StartRequest r = Read(c.args);
        EXPECT_EQ(r.action, c.action) << testing::PrintToString(c.args);
        EXPECT_EQ(r.platform, c.platform) << testing::PrintToString(c.args);
        EXPECT_TRUE(r.error.empty()) << r.error;
    }
}

TEST(CommandLine, RefusesWhatItDoesNotKnowInOneLine) {
    struct Case {
        std::vector<std::string_view> args;
        std::string error;
    };
    // The texts are compared whole, so a change of wording must be made here too. They differ by
    // kind: a leading dash with more after it is an unknown option, a lone "-" or a plain word is
    // an unexpected argument, and a known option at the end of the line lacks its value.
    const std::vector<Case> cases{
        {{"--bogus"}, "unknown option '--bogus' (see --help)"},
        {{"-platform", "xcb", "-x"}, "unknown option '-x' (see --help)"},
        {{"-reverse=yes"}, "unknown option '-reverse=yes' (see --help)"},
        // Qt reads -platform's value only from the next argument.
        {{"-platform=xcb"}, "unknown option '-platform=xcb' (see --help)"},
        {{"-"}, "unexpected argument '-': the program takes no files (see --help)"},
        {{"settings.bin"},
         "unexpected argument 'settings.bin': the program takes no files (see --help)"},
        {{"-platform"}, "option '-platform' needs a value"},
    };
    for (const Case& c : cases) {
        const StartRequest r = Read(c.args);
        EXPECT_EQ(r.action, StartAction::Refuse) << testing::PrintToString(c.args);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

TEST(CommandLine, VersionAndHelpName) {
    EXPECT_EQ(VersionLine(), "qvusb-demo 1.0.0\n");
    EXPECT_TRUE(HelpText().starts_with("Usage: qvusb-demo"));
}

TEST(CommandLine, KnowsWhenNoDisplayCanBeThere) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        std::string platformArgument;
        Env env;
        bool lacks;
    };
    // With xcb chosen, only DISPLAY counts: a Wayland display alone does not help it. With no
    // platform chosen, either variable is enough, and one that is set but empty counts as missing.
    const std::vector<Case> cases{
        {"", {}, true},
        {"", {{"DISPLAY", ":1"}}, false},
        {"", {{"WAYLAND_DISPLAY", "wayland-1"}}, false},
        {"", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, true},
        {"xcb", {{"WAYLAND_DISPLAY", "wayland-1"}}, true},
        {"", {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-1"}}, true},
        {"xcb", {{"DISPLAY", ":1"}}, false},
        // The argument wins over the environment, as in Qt.
        {"offscreen", {{"QT_QPA_PLATFORM", "xcb"}}, false},
        {"", {{"QT_QPA_PLATFORM", "offscreen"}}, false},
        // Qt tries these itself and fails in order if it must.
        {"wayland", {}, false},
        {"", {{"QT_QPA_PLATFORM", "xcb;wayland"}}, false},
    };
    for (const Case& c : cases) {
        // Gives an empty string for a variable that is not in the row, so LacksDisplay sees unset
        // and empty alike.
        const auto getenv = [&](const char* name) {
            const auto it = c.env.find(name);
            return it == c.env.end() ? std::string() : it->second;
        };
        EXPECT_EQ(LacksDisplay(c.platformArgument, getenv), c.lacks)
            << "platform '" << c.platformArgument << "', " << c.env.size() << " variables";
    }
}

}  // namespace
}  // namespace qv
