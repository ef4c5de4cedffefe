/*
 * Sends requests to a tower state object and checks what it then holds, and checks the functions
 * that turn a code and a time into light, repeats, text or the next change. Two small builders lay
 * out the argument bytes without validating them, so that refused requests can be built as easily
 * as accepted ones. Nothing here waits: an elapsed time is passed in as a plain number of
 * milliseconds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "tower/model/pattern_words.h"
#include "tower/model/patterns.h"
#include "tower/model/tower_state.h"

namespace qv::tower {
namespace {

using namespace qv::link;

Request Light(std::uint8_t unit, std::uint8_t code) {
    return {Opcode::SetLight, {unit, code, 0, 0}};
}
Request Buzzer(std::uint8_t code, std::uint8_t count, std::uint8_t a, std::uint8_t b) {
    return {Opcode::SetBuzzer, {code, count, a, b}};
}

TEST(TowerState, AppliesEveryValidCode) {
    TowerState state;
    for (std::uint8_t unit = 10; unit <= 14; ++unit) {
        for (std::uint8_t code = 0; code <= 5; ++code) {
            ASSERT_EQ(state.Apply(Light(unit, code)), Status::Ok);
            // Unit codes start at 10 while the lights are indexed from 0, so unit 12 is read back
            // at index 2.
            EXPECT_EQ(state.Lights()[unit - 10u], code);
        }
    }
    for (const std::uint8_t pitch : std::array<std::uint8_t, 5>{20, 21, 27, 33, 59}) {
        ASSERT_EQ(state.Apply(Buzzer(5, 3, pitch, pitch)), Status::Ok) << int(pitch);
        EXPECT_EQ(state.Buzzer(), (BuzzerSetting{5, 3, pitch, pitch}));
    }
    // Reset needs something to clear: this light is on, and the buzzer still holds {5, 3, 59, 59}
    // from the loop's last pass.
    ASSERT_EQ(state.Apply(Light(12, 4)), Status::Ok);
    ASSERT_EQ(state.Apply(Request{Opcode::Reset, {}}), Status::Ok);
    EXPECT_EQ(state.Lights(), (std::array<std::uint8_t, kUnitCount>{}));
    EXPECT_EQ(state.Buzzer(), BuzzerSetting{});
}

TEST(TowerState, OutOfRangeCodesChangeNothing) {
    const std::vector<Request> bad{
        Light(9, 1),     Light(15, 1),         Light(10, 6),           Light(0, 0),
        Light(255, 255), Buzzer(6, 0, 59, 59), Buzzer(255, 1, 21, 21),
    };
    TowerState state;
    // Non-zero settings come first, so a refused request that cleared or half wrote the state
    // would differ from the copy taken below.
    state.Apply(Light(11, 2));
    state.Apply(Buzzer(2, 4, 25, 20));
    const TowerState before = state;
    for (const Request& r : bad) {
        EXPECT_EQ(state.Apply(r), Status::BadArgs) << LogLine(r);
        EXPECT_EQ(state.Lights(), before.Lights());
        EXPECT_EQ(state.Buzzer(), before.Buzzer());
    }
}

TEST(TowerState, LogLinesNameEveryArgument) {
    EXPECT_EQ(LogLine(Light(10, 3)), "light unit=10 code=3");
    EXPECT_EQ(LogLine(Buzzer(2, 3, 59, 20)), "buzzer code=2 count=3 pitchA=59 pitchB=20");
    EXPECT_EQ(LogLine(Request{Opcode::Reset, {}}), "reset");
    EXPECT_EQ(LogLine(Request{Opcode::Hello, {}}), "");
}

TEST(Patterns, EveryLightCodeLooksDifferent) {
    // Sampled over a few seconds, no two codes may blink alike.
    std::set<std::vector<bool>> seen;
    for (std::uint8_t code = 0; code <= kMaxLightCode; ++code) {
        std::vector<bool> trace;
        // One sample every 20 ms gives 180 per code; insert reports false when an equal trace is
        // already in the set.
        for (long long t = 0; t < 3600; t += 20) {
            trace.push_back(LightIsOn(code, t));
        }
        EXPECT_TRUE(seen.insert(trace).second) << "code " << int(code);
    }
}

TEST(Patterns, CountedBuzzerRunsOutAfterItsRepeats) {
    // The table starts at code 1, so code 2 is entry 1. A repeat is used up only when its whole
    // cycle has passed: 3 left up to period - 1, 2 at period, 0 at three periods.
    const int period = kBuzzerPatterns[2 - 1].periodMs;
    EXPECT_EQ(BuzzerRepeatsLeft(2, 3, 0), 3);
    EXPECT_EQ(BuzzerRepeatsLeft(2, 3, period - 1), 3);
    EXPECT_EQ(BuzzerRepeatsLeft(2, 3, period), 2);
    EXPECT_EQ(BuzzerRepeatsLeft(2, 3, 3LL * period), 0);
    // Neither an endless buzz (count 0) nor a stopped one (code 0) has repeats to count, which is
    // distinct from having 0 left.
    EXPECT_EQ(BuzzerRepeatsLeft(2, 0, 100000), std::nullopt);
    EXPECT_EQ(BuzzerRepeatsLeft(0, 3, 0), std::nullopt);
}

TEST(Describe, BuzzerTextShowsPatternPitchesAndRepeats) {
    EXPECT_EQ(DescribeBuzzer(BuzzerSetting{}, 0), "Buzzer: off");
    EXPECT_EQ(DescribeBuzzer(BuzzerSetting{3, 3, 26, 20}, 0),
              "Buzzer: pt2, A 2349.3 Hz / B OFF, 3 times left");
    EXPECT_EQ(DescribeBuzzer(BuzzerSetting{1, 0, 59, 33}, 5000),
              "Buzzer: continuous, A default 2489.0 Hz / B 3520.0 Hz, until stopped");
    // Pitch codes 200 and 19 get the same text as the default code 59.
    EXPECT_EQ(DescribeBuzzer(BuzzerSetting{1, 0, 200, 19}, 0),
              "Buzzer: continuous, A default 2489.0 Hz / B default 2489.0 Hz, until stopped");
    EXPECT_EQ(DescribeLight(0), "off");
    EXPECT_EQ(DescribeLight(1), "steady");
    EXPECT_EQ(DescribeLight(5), "LED pt4");
}

}  // namespace
}  // namespace qv::tower

namespace qv::tower {
namespace {

// The window sleeps until the next edge of what it shows: each case is a
// pattern, a time into it, and how long until its output next changes.
TEST(Patterns, NextEdgeIsWhereThePictureNextChanges) {
    struct Case {
        const Pattern& pattern;
        long long elapsedMs;
        long long toEdgeMs;
    };
    // What counts is the place within the cycle: 1740 ms is three 500 ms cycles plus 240, so the
    // edge at 250 is 10 ms away.
    const std::vector<Case> cases{
        {kLightPatterns[1], 0, 250},     // 2 Hz blink: lit until 250
        {kLightPatterns[1], 249, 1},     //
        {kLightPatterns[1], 250, 250},   // dark until the cycle restarts
        {kLightPatterns[1], 1740, 10},   // several cycles in
        {kLightPatterns[3], 130, 120},   // double flash: dark 80..250
        {kLightPatterns[3], 360, 640},   // the long pause after it
        {kBuzzerPatterns[4], 240, 10},   // warble: A until 250, then B
        {kBuzzerPatterns[4], 999, 1},    //
        {kBuzzerPatterns[3], 1499, 1},   // three beeps, the cycle's last ms
        {kBuzzerPatterns[0], 300, 700},  // continuous: only the cycle's end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MsToNextEdge(c.pattern, c.elapsedMs), c.toEdgeMs)
            << c.pattern.name << " at " << c.elapsedMs;
    }
    // Walking from edge to edge visits every change of the output and no
    // moment without one.
    for (const Pattern& pattern : kBuzzerPatterns) {
        long long at = 0;
        while (at < 3 * pattern.periodMs) {
            const long long next = at + MsToNextEdge(pattern, at);
            // Every millisecond strictly between two edges must show the same pulse as the start
            // of the stretch, so an edge that was stepped over fails here.
            for (long long ms = at + 1; ms < next; ++ms) {
                ASSERT_EQ(ActivePulse(pattern, ms), ActivePulse(pattern, at)) << pattern.name;
            }
            at = next;
        }
    }
}

}  // namespace
}  // namespace qv::tower
