// The tower's timeline on a virtual clock: what is lit and what sounds at
// each moment, when the next edge comes, and when a counted buzz ends, to the
// millisecond and without waiting.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "device/device_codes.h"
#include "device/pitch_table.h"
#include "link/tower_protocol.h"
#include "tower/model/tower_timeline.h"

namespace qv::tower {
namespace {

using link::Opcode;
using link::Request;
using link::Status;

// The unit is an index counted from the top, and kUnitCode turns it into the unit code sent in the
// request.
Request Light(std::size_t unit, LightCode code) {
    return {Opcode::SetLight, {ByteOf(kUnitCode[unit]), static_cast<std::uint8_t>(code), 0, 0}};
}
// Pitch A is the default in each request; only pitch B can be chosen, which lets a script mute one
// pulse and keep the other. Count 0 means without end.
Request Buzzer(BuzzerCode code, std::uint8_t count = 0, std::uint8_t pitchB = kDefaultPitchCode) {
    return {Opcode::SetBuzzer, {static_cast<std::uint8_t>(code), count, kDefaultPitchCode, pitchB}};
}
const Request kReset{Opcode::Reset, {}};

struct Command {
    // Commands and probes both have to be listed in time order, since the test walks each list
    // once, forwards.
    long long atMs;
    Request request;
};

// What the tower shows at `atMs`; `lit` marks each unit from the top, 'x'
// lit and '.' dark.
struct Probe {
    long long atMs;
    std::string lit;
    bool sounding;
    // Tells which pitch the pulse uses, not whether it is heard: with pitch B set to OFF, toneB is
    // true while sounding is false.
    bool toneB;
    // Empty when nothing will change without another command.
    std::optional<long long> msToNextEdge;
};

struct Script {
    const char* name;
    std::vector<Command> commands;
    std::vector<Probe> probes;
};

// Buzzer pattern 1 has a 1000 ms cycle that sounds for its first 500: restarted at 700, it is 100
// ms in at 800 and falls silent 400 ms later, where the old cycle would have been silent until
// 1000.
const std::vector<Script> kScripts{
    {"a pattern joins the running cycle and starts afresh alone",
     {{0, Light(0, LightCode::Pattern2)},
      {300, Light(1, LightCode::Pattern3)},
      {400, Light(0, LightCode::Steady)},
      {400, Light(1, LightCode::Off)},
      {400, Light(2, LightCode::Pattern1)},
      {700, Light(2, LightCode::Pattern4)}},
     {// The second unit's cycle is the first one's: 340 ms in, between flashes.
      {340, "x....", false, false, 160},
      // Nothing else blinked: the cycle began at 400, its light is off at 260.
      {660, "x....", false, false, 240},
      // The only blinking unit's new pattern starts afresh too.
      {750, "x.x..", false, false, 50}}},
    {"each pulse sounds its own pitch, and a pitch of OFF is silence",
     {{0, Buzzer(BuzzerCode::Pattern2, 0, kPitchOffCode)}},
     {{50, ".....", true, false, 50},
      {150, ".....", false, false, 50},
      {250, ".....", false, true, 50},
      {1050, ".....", true, false, 50}}},
    {"the same buzzer command again starts its pattern afresh",
     {{0, Buzzer(BuzzerCode::Pattern1)}, {700, Buzzer(BuzzerCode::Pattern1)}},
     {{650, ".....", false, false, 350}, {800, ".....", true, false, 400}}},
    {"a counted pattern falls silent after its last cycle",
     {{0, Buzzer(BuzzerCode::Pattern1, 2)}},
     {{1499, ".....", true, false, 1}, {2000, ".....", false, false, std::nullopt}}},
    {"steady lights and a steady tone have no edges",
     {{0, Light(4, LightCode::Steady)}, {0, Buzzer(BuzzerCode::Continuous)}},
     {{5000, "....x", true, false, std::nullopt}}},
    {"a reset darkens and silences everything",
     {{0, Light(0, LightCode::Pattern1)}, {0, Buzzer(BuzzerCode::Pattern4)}, {300, kReset}},
     {{100, "x....", true, false, 150}, {300, ".....", false, false, std::nullopt}}},
};

std::string LitUnits(const TowerLook& look) {
    std::string lit;
    for (const bool on : look.lit) {
        lit += on ? 'x' : '.';
    }
    return lit;
}

TEST(TowerTimeline, AnswersWhatIsShownAndWhenItNextChanges) {
    for (const Script& script : kScripts) {
        SCOPED_TRACE(script.name);
        TowerTimeline timeline;
        auto next = script.commands.begin();
        for (const Probe& probe : script.probes) {
            // The iterator lives outside the probe loop, so each command is applied once. The
            // comparison includes equal times: the reset at 300 is in force when the probe at 300
            // looks.
            for (; next != script.commands.end() && next->atMs <= probe.atMs; ++next) {
                ASSERT_EQ(timeline.Apply(next->request, next->atMs), Status::Ok);
            }
            // As the server's timer would have on the way here.
            timeline.EndRunOutBuzzer(probe.atMs);
            SCOPED_TRACE("at " + std::to_string(probe.atMs) + " ms");
            const TowerLook look = timeline.LookAt(probe.atMs);
            EXPECT_EQ(LitUnits(look), probe.lit);
            EXPECT_EQ(look.sounding, probe.sounding);
            EXPECT_EQ(look.toneB, probe.toneB);
            EXPECT_EQ(timeline.MsToNextEdge(probe.atMs), probe.msToNextEdge);
        }
    }
}

TEST(TowerTimeline, ACountedBuzzEndsExactlyAfterItsLastCycle) {
    // The command is applied at 0 and the questions are put at atMs, with a fresh timeline for
    // each case.
    struct Case {
        Request command;
        long long atMs;
        // Negative when the end is already past: one 1500 ms cycle asked about at 1600 gives -100.
        // Empty when there is no end, as with count 0 or a stopped buzzer.
        std::optional<long long> msToEnd;
        bool ends;
    };
    const std::vector<Case> cases{
        {Buzzer(BuzzerCode::Pattern2, 3), 0, 3000, false},
        {Buzzer(BuzzerCode::Pattern2, 3), 2999, 1, false},
        {Buzzer(BuzzerCode::Pattern2, 3), 3000, 0, true},
        // One counted cycle of the first pattern ends after one second.
        {Buzzer(BuzzerCode::Pattern1, 1), 999, 1, false},
        {Buzzer(BuzzerCode::Pattern1, 1), 1000, 0, true},
        {Buzzer(BuzzerCode::Pattern3, 1), 100, 1400, false},
        {Buzzer(BuzzerCode::Pattern3, 1), 1600, -100, true},
        {Buzzer(BuzzerCode::Pattern1, 0), 1'000'000, std::nullopt, false},
        {Buzzer(BuzzerCode::Stop, 2), 5000, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.command.args[0]) + " count " +
                     std::to_string(c.command.args[1]) + " at " + std::to_string(c.atMs));
        TowerTimeline timeline;
        ASSERT_EQ(timeline.Apply(c.command, 0), Status::Ok);
        // Asked before EndRunOutBuzzer, which puts the buzzer back to its stopped setting once the
        // end is reached, at exactly 0 ms left as well.
        EXPECT_EQ(timeline.MsToBuzzerEnd(c.atMs), c.msToEnd);
        const BuzzerSetting before = timeline.State().Buzzer();
        // Hands back the setting it ended, and nothing when the buzz goes on, so the caller can
        // tell what ran out.
        const std::optional<BuzzerSetting> ended = timeline.EndRunOutBuzzer(c.atMs);
        EXPECT_EQ(ended.has_value(), c.ends);
        EXPECT_EQ(timeline.State().Buzzer(), c.ends ? BuzzerSetting{} : before);
        if (ended) {
            EXPECT_EQ(*ended, before);
        }
    }
}

TEST(TowerTimeline, ARefusedCommandMovesNoClock) {
    TowerTimeline timeline;
    ASSERT_EQ(timeline.Apply(Light(0, LightCode::Pattern2), 0), Status::Ok);
    ASSERT_EQ(timeline.Apply(Buzzer(BuzzerCode::Pattern1), 0), Status::Ok);
    // Code 9 is past the last valid code in both requests, and the light request names another
    // unit than the blinking one.
    const Request badLight{Opcode::SetLight, {ByteOf(kUnitCode[1]), 9, 0, 0}};
    const Request badBuzzer{Opcode::SetBuzzer, {9, 0, kDefaultPitchCode, kDefaultPitchCode}};
    EXPECT_EQ(timeline.Apply(badLight, 300), Status::BadArgs);
    EXPECT_EQ(timeline.Apply(badBuzzer, 300), Status::BadArgs);
    // Both clocks still count from 0. Had a refusal at 300 restarted one, it would read 100 here.
    EXPECT_EQ(timeline.LightElapsedMs(400), 400);
    EXPECT_EQ(timeline.BuzzerElapsedMs(400), 400);
}

}  // namespace
}  // namespace qv::tower
