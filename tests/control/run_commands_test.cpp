// Running a list of commands: the calls made, the report, and the record that
// keeps only what the tower accepted.
#include "control/run_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/tower_record.h"
#include "support/recording_device.h"

namespace qv::control {
namespace {

using enum qv::ColorIndex;

// One command of each kind. StatusCommand makes no device call, so a full run gives four outcomes
// but only three calls between open and close.
const std::vector<Command> kBatch{LightCommand{Red, LightCode::Pattern1},
                                  BuzzerCommand{BuzzerCode::Pattern2, 3, 26, 20}, StatusCommand{},
                                  ResetCommand{}};

TEST(RunCommands, ReportsEachCommandAndStopsAtTheFirstFailure) {
    struct Case {
        std::string name;
        // Results the device hands back, in order, for each function; with an empty list the calls
        // here return 0.
        std::vector<int> open, light, buzzer;
        std::vector<std::string> calls;
        // Each outcome is the command's own result, then the connection status after it.
        std::vector<CommandOutcome> outcomes;
    };
    const std::string open = "SLT_Open()", close = "SLT_Close()", light = "SLT_SetLight(10, 2)",
                      buzzer = "SLT_SetBuzEx(3, 3, 26, 20)", reset = "SLT_Reset()";
    // A failed call leads to one reopen and one more try, and only the last result is reported:
    // light gives -5, open 0, light 0, so the outcome is {0, 0}. When the reopen fails, the buzzer
    // is still tried again and gives {-5, -2}; reset is then never sent, yet the device is closed
    // because the first open worked. A failed first open gives a single outcome carrying its
    // status twice, and no close.
    const std::vector<Case> cases{
        {"all done",
         {0},
         {},
         {},
         {open, light, buzzer, reset, close},
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"busy: nothing sent, nothing to close", {-2}, {}, {}, {open}, {{-2, -2}}},
        {"no tower", {-1}, {}, {}, {open}, {{-1, -1}}},
        {"a retry that works",
         {0, 0},
         {-5, 0},
         {},
         {open, light, open, light, buzzer, reset, close},
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"a reopen that fails ends the run",
         {0, -2},
         {},
         {-5, -5},
         {open, light, buzzer, open, buzzer, close},
         {{0, 0}, {-5, -2}}},
    };
    for (const Case& c : cases) {
        test::RecordingDevice device;
        device.Queue("Open", c.open);
        device.Queue("SetLight", c.light);
        device.Queue("SetBuzEx", c.buzzer);
        const RunReport report = RunCommands(device, kBatch);
        EXPECT_EQ(device.Calls(), c.calls) << c.name;
        // The first open's status, so it stays 0 even where a later reopen returns -2.
        EXPECT_EQ(report.openStatus, c.open.front()) << c.name;
        // Must stop the test on a mismatch, because the loop below indexes the report by the
        // expected size.
        ASSERT_EQ(report.outcomes.size(), c.outcomes.size()) << c.name;
        for (std::size_t i = 0; i < c.outcomes.size(); ++i) {
            EXPECT_EQ(report.outcomes[i].result, c.outcomes[i].result) << c.name << " " << i;
            EXPECT_EQ(report.outcomes[i].status, c.outcomes[i].status) << c.name << " " << i;
        }
        EXPECT_EQ(report.AllDone(kBatch.size()), c.outcomes.size() == kBatch.size()) << c.name;
    }
}

// A nonzero connection status takes precedence over the command's result; with status 0 the result
// itself is the reason.
TEST(RunCommands, AFailedReopenNamesTheConnection) {
    EXPECT_EQ((CommandOutcome{-5, -2}).Reason(), -2);
    EXPECT_EQ((CommandOutcome{-5, 0}).Reason(), -5);
}

TEST(TowerRecord, KeepsOnlyWhatTheTowerAccepted) {
    // The two origins differ in time, channel and address, so a comparison shows which Apply wrote
    // a record.
    const ChangeOrigin first{std::chrono::system_clock::time_point{std::chrono::seconds{1}}, "http",
                             "127.0.0.1"};
    const ChangeOrigin second{std::chrono::system_clock::time_point{std::chrono::seconds{2}},
                              "mqtt", "::1"};
    TowerRecord record;
    const std::vector<Command> lights{LightCommand{Yellow, LightCode::Steady},
                                      LightCommand{Green, LightCode::Pattern3}};
    // Outcomes pair with commands by position. Yellow lands at index 1 and Green at 2, while Red,
    // which no command touched, keeps its default record at 0.
    record.Apply(lights, RunReport{0, {{0, 0}, {0, 0}}}, first);
    EXPECT_EQ(record.Lights()[1], (LightRecord{LightCode::Steady, first}));
    EXPECT_EQ(record.Lights()[2], (LightRecord{LightCode::Pattern3, first}));
    EXPECT_EQ(record.Lights()[0], LightRecord{});

    // The second light failed: only the buzzer before it counts.
    const std::vector<Command> mixed{BuzzerCommand{BuzzerCode::Pattern1, 2},
                                     LightCommand{Yellow, LightCode::Off}};
    record.Apply(mixed, RunReport{0, {{0, 0}, {-5, -1}}}, second);
    EXPECT_EQ(record.Buzzer(), (BuzzerRecord{BuzzerCommand{BuzzerCode::Pattern1, 2}, second}));
    // Yellow keeps both its old code and its old origin, since the refused Off must not leave a
    // trace.
    EXPECT_EQ(record.Lights()[1], (LightRecord{LightCode::Steady, first}));

    // A reset is recorded as a change to every light and the buzzer, so each carries the reset's
    // origin instead of returning to a default record.
    record.Apply({ResetCommand{}}, RunReport{0, {{0, 0}}}, second);
    for (const LightRecord& light : record.Lights()) {
        EXPECT_EQ(light, (LightRecord{LightCode::Off, second}));
    }
    EXPECT_EQ(record.Buzzer(), (BuzzerRecord{BuzzerCommand{BuzzerCode::Stop}, second}));
}

}  // namespace
}  // namespace qv::control
