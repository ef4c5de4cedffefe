/*
 * Checks the blinking of the tower picture against a table of one 1000 ms cycle, on a clock that
 * the tests move by hand. The fixture opens the main window with five units, so slot n is drawn at
 * tower position n + 1. A test checks a pattern's radio button, presses a slot, advances the clock
 * and compares pictures, counters and timers. Blinking units share one cycle, which the first of
 * them starts and the last one switched off ends.
 */
#include <gtest/gtest.h>

#include "support/main_window_fixture.h"

namespace qv {
namespace {

constexpr ui::ControlId kStatic = 1007;
constexpr ui::ControlId kLedPt1 = 1008;
constexpr ui::ControlId kLedPt2 = 1009;
constexpr ui::ControlId kLedPt3 = 1010;
constexpr ui::ControlId kLedPt4 = 1011;

// One row per event of the one-second cycle: the picture every unit of each
// pattern shows from then on, and the counters after the event.
struct CycleEvent {
    int at;
    std::array<bool, 4> lit;  // LED pt1..pt4
    std::array<std::uint8_t, 4> counters;
};
// Rows must stay in ascending order of time, as EventAt relies on it. LED pt1 changes every 250 ms
// and pt2 every 500 ms; pt3 and pt4 flash briefly after each of their starts, 80 ms for pt3 and
// 100 ms for pt4. A counter goes up by one whenever its own pattern changes.
constexpr std::array<CycleEvent, 8> kCycle{{
    {0, {true, true, true, true}, {0, 0, 0, 0}},
    {80, {true, true, false, true}, {0, 0, 1, 0}},
    {100, {true, true, false, false}, {0, 0, 1, 1}},
    {250, {false, true, true, false}, {1, 0, 2, 1}},
    {330, {false, true, false, false}, {1, 0, 3, 1}},
    {500, {true, false, false, true}, {2, 1, 3, 2}},
    {600, {true, false, false, false}, {2, 1, 3, 3}},
    {750, {false, false, false, false}, {3, 1, 3, 3}},
}};

// Returns the last row whose time has been reached: 260 gives the row of 250, and 999 the row of
// 750. The row at 0 covers the start, so there is a match for any time in the cycle.
const CycleEvent& EventAt(int msIntoCycle) {
    const CycleEvent* current = &kCycle[0];
    for (const CycleEvent& e : kCycle) {
        if (e.at <= msIntoCycle) {
            current = &e;
        }
    }
    return *current;
}

// Five units: red, yellow, green, blue, clear on slots 0..4.
class BlinkAnimationTest : public test::MainWindowTest {
  protected:
    void SetUp() override {
        // The settings must be on disk before the window opens, since they decide which units it
        // shows.
        WriteSettings(InitData{{0, 1, 2, 3, 4}, 59, 59, 1});
        Open();
    }
    void SwitchOn(int slot, ui::ControlId pattern) {
        CheckRadio(pattern);
        PressSlot(slot);
    }
    bool Lit(int slot) const {
        // The role of a unit's slot is its color plus one, so taking one off gives the index into
        // kTierBitmaps.
        const std::uint8_t color = dlg->SlotRole(slot) - 1;
        return Tower(slot + 1).image.resource == kTierBitmaps[color].lit;
    }
};

TEST_F(BlinkAnimationTest, AllFourPatternsFollowTheCycleToTheMillisecond) {
    // The clock stands still between these presses, so all the units begin at 0 ms of the same
    // cycle.
    SwitchOn(0, kLedPt1);  // starts the cycle
    SwitchOn(1, kLedPt2);
    SwitchOn(2, kLedPt3);
    SwitchOn(3, kLedPt4);
    SwitchOn(4, kStatic);
    const int staticSets = Tower(5).imageSets;
    for (int t = 0; t < 3000; ++t) {
        const int inCycle = t % 1000;
        const CycleEvent& e = EventAt(inCycle);
        for (int p = 0; p < 4; ++p) {
            ASSERT_EQ(Lit(p), e.lit[static_cast<std::size_t>(p)])
                << "LED pt" << p + 1 << " at " << t << " ms";
        }
        // Counters are compared at the moment of each event, pictures at every millisecond.
        if (inCycle == e.at) {
            ASSERT_EQ(dlg->BlinkCounters(), e.counters) << "at " << t << " ms";
        }
        ASSERT_TRUE(Lit(4));
        backend.Advance(1);
    }
    // The static unit was never touched by a timer.
    EXPECT_EQ(Tower(5).imageSets, staticSets);
    EXPECT_TRUE(window->TimerRunning(1));
}

TEST_F(BlinkAnimationTest, FirstBlinkingUnitStartsAllFourTimers) {
    SwitchOn(1, kLedPt2);
    // A pt2 unit alone starts the timers of the other patterns too, so a unit with another pattern
    // can join later without starting anything.
    EXPECT_EQ(window->TimerDueIn(1), 1000);
    EXPECT_EQ(window->TimerDueIn(2), 250);
    EXPECT_EQ(window->TimerDueIn(3), 80);
    EXPECT_EQ(window->TimerDueIn(4), 100);
    EXPECT_TRUE(dlg->LightTimerOn());
    EXPECT_TRUE(Lit(1));
    backend.Advance(500);
    EXPECT_FALSE(Lit(1));
}

TEST_F(BlinkAnimationTest, StaticAloneStartsNoTimer) {
    SwitchOn(2, kStatic);
    EXPECT_TRUE(Lit(2));
    EXPECT_FALSE(dlg->LightTimerOn());
    for (int t = 1; t <= 4; ++t) {
        EXPECT_FALSE(window->TimerRunning(t));
    }
}

TEST_F(BlinkAnimationTest, AUnitJoiningARunningCycleFollowsItsPatternInStep) {
    SwitchOn(1, kLedPt2);
    backend.Advance(600);
    SwitchOn(3, kLedPt2);
    // Pressing a slot does not light the unit at once: it takes the picture its pattern has at
    // this point, and pt2 is dark from 500 to 1000 ms.
    EXPECT_FALSE(Lit(3)) << "LED pt2 is unlit 600 ms into the cycle";
    for (int t = 600; t < 3000; ++t) {
        ASSERT_EQ(Lit(3), Lit(1)) << "at " << t << " ms";
        backend.Advance(1);
    }
}

TEST_F(BlinkAnimationTest, JoiningLitAtTheNextCycleStart) {
    SwitchOn(1, kLedPt2);
    backend.Advance(600);
    SwitchOn(3, kLedPt2);
    // 600 + 399 is 999 ms, the last dark millisecond; one more starts the next cycle.
    backend.Advance(399);
    EXPECT_FALSE(Lit(3));
    backend.Advance(1);
    EXPECT_TRUE(Lit(3));
}

TEST_F(BlinkAnimationTest, SwitchingOffOneOfTwoKeepsTheCycleGoing) {
    SwitchOn(0, kLedPt1);
    SwitchOn(1, kLedPt1);
    backend.Advance(300);
    PressSlot(0);
    EXPECT_FALSE(Lit(0));
    EXPECT_EQ(SlotButton(0).image.resource, 130);
    EXPECT_TRUE(window->TimerRunning(1));
    backend.Advance(200);  // 500 ms: pt1 lit again
    EXPECT_TRUE(Lit(1));
    EXPECT_FALSE(Lit(0));
}

TEST_F(BlinkAnimationTest, SwitchingOffTheLastBlinkingUnitFreezesThePicture) {
    SwitchOn(0, kLedPt3);
    SwitchOn(4, kStatic);
    // At 90 ms pt3 has been dark for 10 ms, and its next change would come at 250.
    backend.Advance(90);
    PressSlot(0);
    EXPECT_FALSE(window->TimerRunning(1));
    EXPECT_FALSE(dlg->LightTimerOn());
    EXPECT_FALSE(Lit(0));
    // Counting how often each position was given a picture also catches a redraw with the same
    // picture, which comparing the pictures would miss.
    std::array<int, 7> sets{};
    for (int p = 0; p < 7; ++p) {
        sets[static_cast<std::size_t>(p)] = Tower(p).imageSets;
    }
    backend.Advance(5000);  // timers 2 to 4 run out unseen
    for (int p = 0; p < 7; ++p) {
        EXPECT_EQ(Tower(p).imageSets, sets[static_cast<std::size_t>(p)]) << "position " << p;
    }
    for (int t = 1; t <= 4; ++t) {
        EXPECT_FALSE(window->TimerRunning(t));
    }
    EXPECT_TRUE(Lit(4));
}

TEST_F(BlinkAnimationTest, ChangingTheRadioWhileBlinkingChangesNothing) {
    SwitchOn(2, kLedPt4);
    CheckRadio(kStatic);
    // The unit goes dark at 100 ms as pt4 does, so it keeps the pattern that was checked when it
    // was pressed.
    backend.Advance(100);
    EXPECT_EQ(dlg->LedState(2), 5);
    EXPECT_FALSE(Lit(2));
}

TEST_F(BlinkAnimationTest, UnknownTimerIdChangesNothing) {
    SwitchOn(0, kLedPt1);
    const auto counters = dlg->BlinkCounters();
    const int sets = Tower(1).imageSets;
    // The cycle uses timers 1 to 4, so 7 belongs to none of them.
    dlg->OnTimer(7);
    EXPECT_EQ(dlg->BlinkCounters(), counters);
    EXPECT_EQ(Tower(1).imageSets, sets);
}

TEST_F(BlinkAnimationTest, AnimationNeverCallsTheDevice) {
    SwitchOn(0, kLedPt1);
    SwitchOn(1, kLedPt4);
    // Forgets the calls made while switching on, so that whatever is recorded after this comes
    // from the ten cycles that follow.
    device.ClearCalls();
    backend.Advance(10000);
    EXPECT_TRUE(device.Calls().empty());
}

}  // namespace
}  // namespace qv
