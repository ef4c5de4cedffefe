/*
 * Checks the blinking tower picture in the main window by moving a simulated clock and looking at
 * which bitmap each position shows. Switching on the first blinking unit starts a cycle of 1000 ms
 * that the blinking units share, so a unit that joins later falls in step with the others.
 * Switching off the last one stops the cycle timer, after which the remaining timers end by
 * themselves. Static units need no timers, and the animation sends nothing to the device.
 */
#include <gtest/gtest.h>

#include "res/main_dialog_ids.h"
#include "res/resource_ids.h"
#include "support/blink_cycle_table.h"
#include "support/main_window_fixture.h"

namespace qv {
namespace {

using enum qv::ColorIndex;

using test::kLedPt1;
using test::kLedPt2;
using test::kLedPt3;
using test::kLedPt4;
using test::kStatic;

// Five units: red, yellow, green, blue, clear on slots 0..4, so the color of a
// slot's unit is its number.
class BlinkAnimationTest : public test::MainWindowTest {
  protected:
    void SetUp() override {
        WriteSettings(PanelSettings{{Red, Yellow, Green, Blue, Clear}, 59, 59, 1});
        Open();
    }
    // The radio button has to be checked before the press, because the pattern is read at that
    // moment. Use this for a unit that is off: a press on a lit one switches it off.
    void SwitchOn(int slot, ui::ControlId pattern) {
        CheckRadio(pattern);
        PressSlot(slot);
    }
    bool Lit(int slot) const {
        const auto color = static_cast<std::size_t>(slot);
        // Tower positions run one ahead of slots, so slot 0 is at position 1. The slot number also
        // serves as the color index here because of the settings above.
        return Tower(slot + 1).image.resource == kTierBitmaps[color].lit;
    }
};

TEST_F(BlinkAnimationTest, AllFourPatternsFollowTheCycleToTheMillisecond) {
    SwitchOn(0, kLedPt1);  // starts the cycle
    SwitchOn(1, kLedPt2);
    SwitchOn(2, kLedPt3);
    SwitchOn(3, kLedPt4);
    SwitchOn(4, kStatic);
    // Counts how often the picture has been set, which also reveals a redraw with the same image.
    const int staticSets = Tower(5).imageSets;
    for (int t = 0; t < 3000; ++t) {
        const int inCycle = t % 1000;
        const test::CycleRow& e = test::CycleRowAt(inCycle);
        for (int p = 0; p < 4; ++p) {
            ASSERT_EQ(Lit(p), e.lit[static_cast<std::size_t>(p)])
                << "LED pt" << p + 1 << " at " << t << " ms";
        }
        ASSERT_TRUE(Lit(4));
        // The clock moves after the checks, so the first round sees time 0, before any timer has
        // ticked, and the loop covers three full cycles.
        backend_.Advance(1);
    }
    // The static unit was never touched by a timer.
    EXPECT_EQ(Tower(5).imageSets, staticSets);
    EXPECT_TRUE(window_->TimerRunning(kCycleTimer));
}

TEST_F(BlinkAnimationTest, FirstBlinkingUnitStartsAllFourTimers) {
    SwitchOn(1, kLedPt2);
    EXPECT_EQ(window_->TimerDueIn(kCycleTimer), 1000);
    EXPECT_EQ(window_->TimerDueIn(kStepTimer), 250);
    EXPECT_EQ(window_->TimerDueIn(kFlashTimer), 80);
    EXPECT_EQ(window_->TimerDueIn(kShortFlashTimer), 100);
    EXPECT_TRUE(dlg_->LightTimerOn());
    EXPECT_TRUE(Lit(1));
    // Pattern pt2 is lit for the first half of the cycle and goes dark at 500 ms.
    backend_.Advance(500);
    EXPECT_FALSE(Lit(1));
}

TEST_F(BlinkAnimationTest, StaticAloneStartsNoTimer) {
    SwitchOn(2, kStatic);
    EXPECT_TRUE(Lit(2));
    EXPECT_FALSE(dlg_->LightTimerOn());
    for (int t : kBlinkTimers) {
        EXPECT_FALSE(window_->TimerRunning(t));
    }
}

TEST_F(BlinkAnimationTest, AUnitJoiningARunningCycleFollowsItsPatternInStep) {
    SwitchOn(1, kLedPt2);
    // At 600 ms the shared cycle is in the dark half of pt2, so the new unit must start dark and
    // not begin a cycle of its own.
    backend_.Advance(600);
    SwitchOn(3, kLedPt2);
    EXPECT_FALSE(Lit(3)) << "LED pt2 is unlit 600 ms into the cycle";
    for (int t = 600; t < 3000; ++t) {
        ASSERT_EQ(Lit(3), Lit(1)) << "at " << t << " ms";
        backend_.Advance(1);
    }
}

TEST_F(BlinkAnimationTest, JoiningLitAtTheNextCycleStart) {
    SwitchOn(1, kLedPt2);
    backend_.Advance(600);
    SwitchOn(3, kLedPt2);
    // 600 + 399 = 999 ms, the last millisecond before the next cycle start.
    backend_.Advance(399);
    EXPECT_FALSE(Lit(3));
    backend_.Advance(1);
    EXPECT_TRUE(Lit(3));
}

TEST_F(BlinkAnimationTest, SwitchingOffOneOfTwoKeepsTheCycleGoing) {
    SwitchOn(0, kLedPt1);
    SwitchOn(1, kLedPt1);
    // Both units are in the dark quarter of pt1, from 250 to 500 ms, when the first is switched
    // off.
    backend_.Advance(300);
    PressSlot(0);
    EXPECT_FALSE(Lit(0));
    EXPECT_EQ(SlotButton(0).image.resource, res::kSwitchOnBitmap);
    EXPECT_TRUE(window_->TimerRunning(kCycleTimer));
    backend_.Advance(200);  // 500 ms: pt1 lit again
    EXPECT_TRUE(Lit(1));
    EXPECT_FALSE(Lit(0));
}

TEST_F(BlinkAnimationTest, SwitchingOffTheLastBlinkingUnitFreezesThePicture) {
    SwitchOn(0, kLedPt3);
    SwitchOn(4, kStatic);
    // Pattern pt3 has gone dark at 80 ms and would light again at 250 ms. With the unit switched
    // off, that flash must not show.
    backend_.Advance(90);
    PressSlot(0);
    // Just the cycle timer is stopped at once. The others finish their steps, the latest at 750
    // ms, and nothing starts them again.
    EXPECT_FALSE(window_->TimerRunning(kCycleTimer));
    EXPECT_FALSE(dlg_->LightTimerOn());
    EXPECT_FALSE(Lit(0));
    std::array<int, 7> sets{};
    for (int p = 0; p < 7; ++p) {
        sets[static_cast<std::size_t>(p)] = Tower(p).imageSets;
    }
    backend_.Advance(5000);  // timers 2 to 4 run out unseen
    for (int p = 0; p < 7; ++p) {
        EXPECT_EQ(Tower(p).imageSets, sets[static_cast<std::size_t>(p)]) << "position " << p;
    }
    for (int t : kBlinkTimers) {
        EXPECT_FALSE(window_->TimerRunning(t));
    }
    EXPECT_TRUE(Lit(4));
}

TEST_F(BlinkAnimationTest, ChangingTheRadioWhileBlinkingChangesNothing) {
    SwitchOn(2, kLedPt4);
    CheckRadio(kStatic);
    backend_.Advance(100);
    // The state keeps code 5 of pt4 from the moment of the press, so the picture still goes dark
    // at 100 ms.
    EXPECT_EQ(dlg_->LedState(Green), 5);
    EXPECT_FALSE(Lit(2));
}

TEST_F(BlinkAnimationTest, UnknownTimerIdChangesNothing) {
    SwitchOn(0, kLedPt1);
    backend_.Advance(260);
    const int sets = Tower(1).imageSets;
    std::array<std::int64_t, 4> due{};
    for (int t : kBlinkTimers) {
        // Timer ids start at 1, array indexes at 0.
        due[static_cast<std::size_t>(t - 1)] = window_->TimerDueIn(t);
    }
    dlg_->OnTimer(7);
    EXPECT_EQ(Tower(1).imageSets, sets);
    for (int t : kBlinkTimers) {
        // An equal remaining time shows that the timer was neither stopped nor started afresh.
        EXPECT_EQ(window_->TimerDueIn(t), due[static_cast<std::size_t>(t - 1)]) << "timer " << t;
    }
    // The cycle carries on where it was: LED pt1 lit again at 500 ms.
    EXPECT_FALSE(Lit(0));
    backend_.Advance(240);
    EXPECT_TRUE(Lit(0));
}

TEST_F(BlinkAnimationTest, AnimationNeverCallsTheDevice) {
    SwitchOn(0, kLedPt1);
    SwitchOn(1, kLedPt4);
    // Drops the two calls that switched the units on, so a call recorded after this comes from the
    // animation.
    device_.ClearCalls();
    backend_.Advance(10000);
    EXPECT_TRUE(device_.Calls().empty());
}

}  // namespace
}  // namespace qv
